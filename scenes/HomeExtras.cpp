#include "scenes/HomeExtras.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/camera/CameraRig.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "pieces/BoxCol2WithEqualCamSize.h"
#include "pieces/DontGoThuroughThings2D.h"
#include "pieces/IgnoreUiRaycastWhenInactive.h"
#include "pieces/ObjectDragger.h"
#include "presentation/CameraManager.h"
#include "presentation/FlutteringButterfly.h"
#include "presentation/Share.h"
#include "presentation/UiManager.h"
#include "scenes/HomeWorld.h"
#include "scenes/PieceCatalogue.h"
#include "scenes/SceneKit.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

// The layer of the scene's measuring objects (the drag bounds), which collides with nothing.
constexpr int MEASURE_LAYER = 2;
// The loss zones lie on the default layer: the pieces' ray step looks for them only.
constexpr int LOSS_ZONE_MASK = 1 << 0;
// The band of lawn and fence the decorations stand in: below the bin's rim, above the home
// screen's round buttons.
constexpr Vec2 DECOR_BOUNDS_CENTER{0, -1.75f};
constexpr Vec2 DECOR_BOUNDS_SIZE{5.6f, 2.3f};
// Decorations may not stand over the bin: they slide down out of it.
constexpr Vec2 BIN_ZONE_CENTER{0, -0.33f};
constexpr Vec2 BIN_ZONE_SIZE{2.2f, 2.56f};
constexpr float DECOR_ZOOM = 1.12f;
constexpr int DECOR_DRAG_ORDER = 20;
constexpr int SHARE_CANVAS_ORDER = 60;

// Decorations are arranged on the home screen only: during a match a finger that goes down on one
// is the player's finger on the piece.
class HomeScreenOnlyDragging : public ComponentOf<HomeScreenOnlyDragging> {
 public:
  void Update() override {
    UiManager* ui = world().TryGet<UiManager>();
    GameObject* home = ui ? ui->homeScreen.Get() : nullptr;
    bool onHome = home != nullptr && home->activeInHierarchy();
    for (PointerEvents* events : gameObject().GetComponents<PointerEvents>()) {
      if (events->enabled() != onHome) events->SetEnabled(onHome);
    }
  }
};

void BuildCameraRig(World& world, const HomeWorld& home) {
  GameObject& anchor = world.CreateObject("CameraAnchor");
  GameObject& rigObject = world.CreateObject(ObjectDragger::CAMERA_RIG_NAME);
  auto& rig = rigObject.AddComponent<VirtualCamera>();
  if (home.camera) {
    rigObject.transform().SetPosition(home.camera->transform().position());
    if (auto* lens = home.camera->GetComponent<Camera>()) rig.lens.orthographicSize = lens->orthographicSize;
    home.camera->AddComponent<CameraBrain>();
  }
  // The starting view: the rig keeps the anchor (the world's origin) in the middle of the screen.
  anchor.transform().SetPosition({rigObject.transform().position().x, rigObject.transform().position().y, 0});
  rig.follow = Ref<GameObject>(&anchor);
  rig.lookAt = Ref<GameObject>(&anchor);
  rig.InstallFramingStage<ScreenFraming>();

  auto& manager = world.CreateObject("CameraManager").AddComponent<CameraManager>();
  manager.vCam = Ref<VirtualCamera>(&rig);
  manager.anchorPos = Ref<GameObject>(&anchor);
}

void FitLossZonesAndPieces(World& world, const HomeWorld& home) {
  // The floor of the loss zone spans the whole visible width, whatever the screen's shape.
  GameObject* floor = nullptr;
  for (GameObject* object : world.Objects()) {
    if (object->name() != "DeathZone") continue;
    if (!floor || object->transform().position().y < floor->transform().position().y) floor = object;
  }
  if (floor) floor->AddComponent<BoxCol2WithEqualCamSize>();

  // A piece flung fast enough to cross a loss zone between two physics steps still counts.
  for (const ItemStruct& entry : home.catalogue) {
    GameObject* piece = entry.item.Get();
    if (!piece) continue;
    auto& step = piece->AddComponent<DontGoThuroughThings2D>();
    step.hitLayers = LOSS_ZONE_MASK;
    step.triggerTarget = TriggerTarget::Self;
  }
}

GameObject& MeasureBox(World& world, const std::string& name, Vec2 center, Vec2 size, int layer) {
  GameObject& object = world.CreateObject(name);
  object.SetLayer(layer);
  object.transform().SetPosition({center.x, center.y, 0});
  object.AddComponent<BoxCollider2D>(size).SetTrigger(true);
  return object;
}

void BuildDecorations(World& world) {
  nlohmann::json decor = kit::ReadData("decor.json");
  if (!decor.is_object() || !decor.contains("items")) return;
  GameObject& bounds = MeasureBox(world, "DecorBounds", DECOR_BOUNDS_CENTER, DECOR_BOUNDS_SIZE, MEASURE_LAYER);
  GameObject& binZone = MeasureBox(world, ObjectDragger::NOT_STAY_ZONE, BIN_ZONE_CENTER, BIN_ZONE_SIZE,
                                   ObjectDragger::NOT_STAY_ZONE_LAYER);
  binZone.SetTag(ObjectDragger::NOT_STAY_ZONE);
  if (auto* physics = world.TryGet<PhysicsWorld>()) {
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
      physics->IgnoreLayerCollision(ObjectDragger::NOT_STAY_ZONE_LAYER, layer, true);
    }
  }

  int order = 0;
  for (const auto& item : decor["items"]) {
    std::string name = item.value("name", "");
    if (name.empty()) continue;
    GameObject& object = world.CreateObject(name);
    const auto& place = item["position"];
    object.transform().SetPosition({place[0].get<float>(), place[1].get<float>(), 0});
    auto& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite = kit::LoadSprite(world, item.value("sprite", ""), item.value("pixelsPerUnit", 256.0f));
    Vec2 size{item["size"][0].get<float>(), item["size"][1].get<float>()};

    if (!item.value("draggable", false)) {
      // The butterfly: over the fence beside the bin, wandering about its place (never as far as
      // the bin). It is drawn behind the bin and the pieces, so it never hides them.
      renderer.sortingLayerName = "Background";
      renderer.sortingOrder = 5;
      auto& flutter = object.AddComponent<FlutteringButterfly>();
      if (item.contains("reach")) flutter.reach = {item["reach"][0].get<float>(), item["reach"][1].get<float>()};
      continue;
    }
    renderer.sortingLayerName = "Default";
    renderer.sortingOrder = order++;
    object.SetLayer(MEASURE_LAYER);
    object.AddComponent<BoxCollider2D>(size).SetTrigger(true);
    auto& dragger = object.AddComponent<ObjectDragger>();
    dragger.objectBounder = Ref<GameObject>(&bounds);
    dragger.UseObjectSaver = SaveObject::yes;
    dragger.draggingZoomFactor = DECOR_ZOOM;
    dragger.moveToForeground = true;
    dragger.sortingOrder = DECOR_DRAG_ORDER;
    dragger.useNotStayZones = true;
    // The upward probe runs from the feet to the top: no part of the middle may stand over the bin.
    dragger.Yoffset = -size.y * 0.5f;
    dragger.rayYsize = size.y;
    dragger.XYoffset = -size.y * 0.5f;
    object.AddComponent<HomeScreenOnlyDragging>();
  }
}

SpriteBorder SkinBorder(const std::string& imageName) {
  nlohmann::json skin = kit::ReadData("ui.json");
  SpriteBorder border;
  if (skin.is_object() && skin.contains("images") && skin["images"].contains(imageName)) {
    const auto& entry = skin["images"][imageName];
    if (entry.contains("border")) {
      const auto& b = entry["border"];
      border = {b.value("left", 0), b.value("right", 0), b.value("top", 0), b.value("bottom", 0)};
    }
  }
  return border;
}

void BuildSharing(World& world) {
  UiManager* ui = world.TryGet<UiManager>();
  GameObject* home = ui ? ui->homeScreen.Get() : nullptr;
  if (!home) {
    Log::Error("scene: no home screen for the share button");
    return;
  }

  // The overlay: a star frame around the part of the screen that is shared, up for one frame.
  GameObject& overlay = ui::Canvas(world, "ShareCanvas", SHARE_CANVAS_ORDER);
  GameObject& frameObject = ui::Node(world, "ShareFrame", overlay.transform(), {0.5f, 0.5f}, {500, 760}, {0, 80});
  UiImage& frame = ui::Picture(frameObject, "share-frame", false);
  frame.border = SkinBorder("share-frame");
  frame.spriteScale = 0.5f;
  // While it is up it swallows presses (no second share during a capture); hidden, never.
  frame.raycastTarget = true;
  frameObject.AddComponent<IgnoreUiRaycastWhenInactive>();
  overlay.SetActive(false);

  // The last shared picture, small, to the right of the bin; shown once there is one.
  GameObject& previewObject = ui::Node(world, "SharePreview", home->transform(), {1, 0}, {96, 146}, {-60, 450});
  auto& preview = previewObject.AddComponent<UiImage>();
  preview.preserveAspect = true;
  preview.raycastTarget = false;
  previewObject.SetActive(false);

  auto& share = world.CreateObject("Share").AddComponent<Share>();
  share.canvas = Ref<GameObject>(&overlay);
  share.img = Ref<UiImage>(&preview);
  share.rectT = Ref<RectTransform>(frameObject.GetComponent<RectTransform>());

  // The free slot among the home screen's round buttons.
  Button& button = ui::MakeButton(world, "btnShare", home->transform(), {0.6f, 0}, {88, 94}, {0, 150},
                                  ui::ButtonStyle::Icon, "icon-share", &share, "ShareTo");
  ui->btnShare = Ref<GameObject>(&button.gameObject());

  // During a match the pause screen shares the pile as it stands: the pause screen itself steps
  // aside for the picture.
  if (GameObject* pause = ui->pauseScreen.Get()) {
    share.hiddenWhileTaking.emplace_back(pause);
    if (Transform* panel = pause->transform().Find("pauseScreenPanel")) {
      ui::MakeButton(world, "BtnShareFromPause", *panel, {0.5f, 0.5f}, {330, 68}, {0, -66}, ui::ButtonStyle::Secondary,
                     "PAUSE_SHARE", &share, "ShareTo");
    }
  }
}

}  // namespace

void BuildHomeExtras(World& world, const HomeWorld& home) {
  BuildCameraRig(world, home);
  FitLossZonesAndPieces(world, home);
  BuildDecorations(world);
  BuildSharing(world);
}

}  // namespace bq
