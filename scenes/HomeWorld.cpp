#include "scenes/HomeWorld.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "opponent/AIPlayer2.h"
#include "pieces/Product.h"
#include "pieces/RewardText.h"
#include "presentation/DriftingCloud.h"
#include "presentation/ParticleEffect.h"
#include "scenes/PieceCatalogue.h"
#include "scenes/SceneKit.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

// Layer for scene objects that only measure (the drag bounds): it collides with nothing.
constexpr int MEASURE_LAYER = 2;
// Where a new piece first shows, before it moves to the spawn point.
constexpr Vec3 PIECE_ENTRY{0, 4.1f, 0};
constexpr Vec3 SPAWN_POINT{0, 2.9f, 0};
// The side parts of the loss zone: from just outside the bin's walls far out, from below the rim
// down to just above y = -15.
constexpr float LOSS_SIDE_INNER_X = 1.05f;
constexpr float LOSS_SIDE_WIDTH = 40.0f;
constexpr float LOSS_SIDE_TOP = 0.4f;
constexpr float LOSS_SIDE_BOTTOM = -14.0f;
constexpr float LOSS_SIDE_HEIGHT = LOSS_SIDE_TOP - LOSS_SIDE_BOTTOM;
constexpr float LOSS_SIDE_CENTER_Y = (LOSS_SIDE_TOP + LOSS_SIDE_BOTTOM) / 2;
// The praise over a placed piece: above the screens of play (10), under the pause screen (30)
// and every dialog after it, which stop the match and must not show it going on over them.
constexpr int REWARD_TEXT_CANVAS_ORDER = 20;

GameObject& SpriteObject(World& world, const std::string& name, const nlohmann::json& art, const std::string& layer,
                         int order = 0) {
  GameObject& object = world.CreateObject(name);
  auto& renderer = object.AddComponent<SpriteRenderer>();
  renderer.sprite = kit::ArtSprite(world, art);
  renderer.sortingLayerName = layer;
  renderer.sortingOrder = order;
  if (art.contains("position"))
    object.transform().SetPosition({art["position"][0].get<float>(), art["position"][1].get<float>(), 0});
  return object;
}

GameObject& Zone(World& world, const std::string& name, Vec2 center, Vec2 size) {
  GameObject& zone = world.CreateObject(name);
  zone.transform().SetPosition({center.x, center.y, 0});
  auto& box = zone.AddComponent<BoxCollider2D>(size);
  box.SetTrigger(true);
  return zone;
}

GameObject& RewardTextTemplate(World& world) {
  GameObject& root = world.CreateTemplate("RewardText");
  root.AddComponent<RectTransform>();
  root.AddComponent<Canvas>().sortingOrder = REWARD_TEXT_CANVAS_ORDER;
  GameObject& labelObject = world.CreateObject("RewardLabel", &root.transform());
  auto& rect = labelObject.AddComponent<RectTransform>();
  rect.Place({0, 0}, {260, 50});
  TextLook look = ui::Look(30, true);
  look.outline = TextOutline{ui::TextColor(), 3};
  Text& label = ui::Label(labelObject, "", look, ui::HighlightColor());
  auto& reward = root.AddComponent<RewardText>();
  reward.text = Ref<Text>(&label);
  reward.localizationTable = ui::TABLE;
  reward.rewardTexts = {"REWARD_NICE", "REWARD_GREAT", "REWARD_STEADY", "REWARD_WOW", "REWARD_CLEAN"};
  return root;
}

}  // namespace

void SetSceneSortingLayers(World& world) {
  if (auto* graphics = world.TryGet<Graphics>()) {
    graphics->SetSortingLayers({"Background", "BinBack", "Default", "Pieces", "BinFront", "Effects", "Foreground"});
  }
}

GameObject& BuildCamera(World& world) {
  GameObject& camera = world.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetPosition({0, 0, -10});
  auto& lens = camera.AddComponent<Camera>();
  lens.orthographicSize = 5;
  lens.backgroundColor = Color::Rgb(0xa9, 0xd8, 0xef);
  return camera;
}

void BuildBinAndZones(World& world) {
  nlohmann::json art = kit::ReadData("art.json");
  nlohmann::json bin = kit::ReadData("bin.json");
  if (art.contains("background")) SpriteObject(world, "BackgroundImage", art["background"], "Background");
  // The clouds drift across the sky in front of the backdrop, behind everything else.
  int cloudOrder = 1;
  for (const auto& cloud : art.value("clouds", nlohmann::json::array())) {
    GameObject& object = SpriteObject(world, "Cloud", cloud, "Background", cloudOrder++);
    auto& drift = object.AddComponent<DriftingCloud>();
    drift.speed = cloud.value("speed", drift.speed);
    if (cloud.contains("size")) drift.halfWidth = cloud["size"][0].get<float>() / 2;
  }
  if (bin.contains("back")) SpriteObject(world, "BinBack", bin["back"], "BinBack");
  if (bin.contains("front")) SpriteObject(world, "Bin", bin["front"], "BinFront");
  // The walls, floor and rims block the computer's search too, so they sit on the pieces' layer.
  for (const auto& part : bin.value("colliders", nlohmann::json::array())) {
    GameObject& wall = world.CreateObject(part.value("name", "BinPart"));
    wall.SetLayer(PIECES_LAYER);
    wall.transform().SetPosition({part["center"][0].get<float>(), part["center"][1].get<float>(), 0});
    wall.transform().SetRotation(part.value("angle", 0.0f));
    auto& box = wall.AddComponent<BoxCollider2D>(Vec2{part["size"][0].get<float>(), part["size"][1].get<float>()});
    box.SetFriction(0.7f);
  }
  // The loss zone: beside the bin below its rim, far out past the screen's edges and down to just
  // above the height where fallen objects go, and under the bin. A piece resting across the rim
  // does not touch it; one that falls past the walls, near or far, does.
  Zone(world, "DeathZone", {-(LOSS_SIDE_INNER_X + LOSS_SIDE_WIDTH / 2), LOSS_SIDE_CENTER_Y},
       {LOSS_SIDE_WIDTH, LOSS_SIDE_HEIGHT});
  Zone(world, "DeathZone", {LOSS_SIDE_INNER_X + LOSS_SIDE_WIDTH / 2, LOSS_SIDE_CENTER_Y},
       {LOSS_SIDE_WIDTH, LOSS_SIDE_HEIGHT});
  Zone(world, "DeathZone", {0, -5.6f}, {12, 2.0f});
  // Inside the bin, between its walls and up to the top of the drag area: a piece at rest here is
  // praised. It only measures.
  GameObject& inside = world.CreateObject(Product::BIN_INSIDE);
  inside.SetLayer(MEASURE_LAYER);
  inside.transform().SetPosition({0, 1.5f, 0});
  inside.AddComponent<BoxCollider2D>(Vec2{1.94f, 6.0f}).SetTrigger(true);

  // The drag bounds: the open air above the bin, below the HUD.
  GameObject& bounds = world.CreateObject("ProductBounds");
  bounds.SetLayer(MEASURE_LAYER);
  bounds.transform().SetPosition({0, 1.55f, 0});
  bounds.AddComponent<BoxCollider2D>(Vec2{5.3f, 6.1f}).SetTrigger(true);
  if (auto* physics = world.TryGet<PhysicsWorld>()) {
    for (int layer = 0; layer < 32; ++layer) physics->IgnoreLayerCollision(MEASURE_LAYER, layer, true);
  }
}

HomeWorld BuildHomeWorld(World& world) {
  HomeWorld home;
  SetSceneSortingLayers(world);
  home.camera = &BuildCamera(world);
  BuildBinAndZones(world);

  nlohmann::json art = kit::ReadData("art.json");
  home.spawnPoint = &world.CreateObject("SpawnPoint");
  home.spawnPoint->transform().SetPosition(SPAWN_POINT);
  if (art.contains("appear")) {
    home.appearEffect = &kit::Effect(world, "AppearEffect", art["appear"], false);
    home.appearEffect->transform().SetPosition(SPAWN_POINT);
    home.appearEffect->transform().SetLocalScale({2.2f, 2.2f, 1});
  }
  if (art.contains("explode")) {
    home.explodeTemplate = &kit::Effect(world, "ItemExplodeAnim", art["explode"], true);
    home.explodeTemplate->transform().SetLocalScale({1.6f, 1.6f, 1});
  }
  if (art.contains("testMarker")) {
    GameObject& marker = SpriteObject(world, "test", art["testMarker"], "Foreground");
    marker.transform().SetPosition({-0.85f, -1.24f, 0});
  }
  home.aiTemplate = &world.CreateTemplate("AIPlayer");
  home.aiTemplate->AddComponent<AIPlayer2>();
  home.rewardTextTemplate = &RewardTextTemplate(world);

  auto pieces = LoadPieceCatalogue((GameDataFolder() / "pieces.json").string());
  if (!pieces) {
    Log::Error(pieces.ErrorMessage());
  } else {
    home.catalogue = BuildPieceTemplates(world, pieces.Value(), {home.rewardTextTemplate, PIECE_ENTRY});
  }
  return home;
}

}  // namespace bq
