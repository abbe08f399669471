#include "scenes/OnlineMatchScene.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextSprite.h"
#include "engine/ui/UiImage.h"
#include "online/NetworkView.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineProduct.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "pieces/Product.h"
#include "presentation/ParticleEffect.h"
#include "scenes/HomeScene.h"
#include "scenes/HomeWorld.h"
#include "scenes/LobbyScene.h"
#include "scenes/NextPieceHud.h"
#include "scenes/SceneKit.h"
#include "scenes/TurnClockHud.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

using ui::ButtonStyle;

// The top zone: the air above the bin's rim where a new piece hangs. A piece that has left it and
// comes back, or has not left it half a second after its first contact, overflows the bin.
constexpr Vec2 TOP_ZONE_CENTER{0, 3.6f};
constexpr Vec2 TOP_ZONE_SIZE{6, 3.8f};

// The appear effect as a template, cloned as a child of each networked piece; it plays once and
// removes itself.
GameObject* AppearTemplate(World& world) {
  nlohmann::json art = kit::ReadData("art.json");
  if (art.is_discarded() || !art.contains("appear")) return nullptr;
  GameObject& effect = kit::Effect(world, "OnlineAppearEffect", art["appear"], true);
  effect.transform().SetLocalScale({2.2f, 2.2f, 1});
  return &effect;
}

// The local piece templates become networked ones: their Product is taken over by an
// OnlineProduct with the same settings, and a view that accepts the two remote calls is added.
void MakeNetworked(World& world, RoomSession& session, std::vector<ItemStruct>& catalogue, GameObject* appearEffect) {
  for (ItemStruct& entry : catalogue) {
    GameObject* prefab = entry.item.Get();
    if (!prefab) continue;
    if (Product* local = prefab->GetComponent<Product>()) {
      auto& online = prefab->AddComponent<OnlineProduct>(*local);
      online.appearEffect = Ref<GameObject>(appearEffect);
      // A destroyed component is neither found nor cloned.
      world.Destroy(*local);
    }
    auto& view = prefab->AddComponent<NetworkView>();
    view.remoteMethods = {OnlineProduct::ONLINE_PRODUCT_COLLIDED, OnlineProduct::ONLINE_TRIGGER_ENTER};
    session.RegisterTemplate(*prefab);
  }
}

// The readiness marks: a disc with a question mark (not ready) or a hook (ready).
std::shared_ptr<Texture> MarkTexture(bool ready) {
  constexpr int SIZE = 96;
  struct Segment {
    Vec2 a;
    Vec2 b;
  };
  std::vector<Segment> strokes;
  std::vector<Vec2> dots;
  if (ready) {
    strokes = {{{-0.46f, 0.02f}, {-0.13f, -0.32f}}, {{-0.13f, -0.32f}, {0.48f, 0.36f}}};
  } else {
    std::vector<Vec2> arc;
    for (float degrees : {150.0f, 120.0f, 90.0f, 60.0f, 30.0f, 0.0f, -30.0f, -60.0f, -80.0f}) {
      float radians = degrees * 3.14159265f / 180.0f;
      arc.push_back({0.27f * std::cos(radians), 0.24f + 0.27f * std::sin(radians)});
    }
    for (std::size_t index = 1; index < arc.size(); ++index) strokes.push_back({arc[index - 1], arc[index]});
    strokes.push_back({arc.back(), {0.0f, -0.14f}});
    dots.push_back({0.0f, -0.44f});
  }
  Color fill = ready ? ui::AccentAltColor() : ui::AccentColor();
  Color ring = ui::TextColor();
  Image image(SIZE, SIZE, 4);
  auto clamp01 = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      Vec2 point{(x + 0.5f) / SIZE * 2 - 1, 1 - (y + 0.5f) / SIZE * 2};
      float radius = std::sqrt(point.x * point.x + point.y * point.y);
      float distance = 10;
      for (const Segment& segment : strokes) {
        Vec2 along = segment.b - segment.a;
        float t = std::clamp(((point.x - segment.a.x) * along.x + (point.y - segment.a.y) * along.y) /
                                 std::max(1e-6f, along.x * along.x + along.y * along.y),
                             0.0f, 1.0f);
        Vec2 nearest = segment.a + along * t;
        distance = std::min(distance, std::hypot(point.x - nearest.x, point.y - nearest.y));
      }
      for (Vec2 dot : dots) distance = std::min(distance, std::hypot(point.x - dot.x, point.y - dot.y) - 0.03f);
      float pixel = 2.0f / SIZE;
      float disc = clamp01((0.97f - radius) / pixel);
      float stroke = clamp01((0.11f - distance) / pixel);
      float outline = clamp01((radius - 0.86f) / pixel);
      Color colour{fill.r + (1 - fill.r) * stroke, fill.g + (1 - fill.g) * stroke, fill.b + (1 - fill.b) * stroke, 1};
      colour = {colour.r + (ring.r - colour.r) * outline, colour.g + (ring.g - colour.g) * outline,
                colour.b + (ring.b - colour.b) * outline, 1};
      std::uint8_t* out = image.Pixel(x, y);
      out[0] = static_cast<std::uint8_t>(std::lround(colour.r * 255));
      out[1] = static_cast<std::uint8_t>(std::lround(colour.g * 255));
      out[2] = static_cast<std::uint8_t>(std::lround(colour.b * 255));
      out[3] = static_cast<std::uint8_t>(std::lround(disc * 255));
    }
  }
  return std::make_shared<Texture>(std::move(image), ready ? "online-hook" : "online-questmark");
}

void BuildScreens(World& world, OnlineGameManager& match, OnlineUIManager& screens) {
  GameObject& canvas = ui::Canvas(world, "OnlineCanvas", 10);
  Transform& root = canvas.transform();

  // Play: the HUD with both name plates; the tap-if-ready screen lives inside it, so that the
  // game-over screen never has it on top.
  GameObject& play = ui::Stretched(world, "playScreen", root);
  ui::NamePlate one = ui::MakeNamePlate(world, "Player1", play.transform(), 0.26f, "tmpPlayer1", "scorePlayer1");
  ui::NamePlate two = ui::MakeNamePlate(world, "Player2", play.transform(), 0.74f, "tmpPlayer2", "scorePlayer2");
  BuildTurnClockHud(world, match.gameObject(), play.transform(), nullptr);
  BuildNextPiecePreview(world, play.transform());

  GameObject& tap = ui::Stretched(world, "btnTapIfReady", play.transform());
  auto& shade = tap.AddComponent<UiImage>();
  shade.color = Color::Rgb(0x26, 0x26, 0x3a, 0x40);
  auto& tapButton = tap.AddComponent<Button>();
  tapButton.targetGraphic = Ref<Graphic>(&shade);
  tapButton.transition = SelectableTransition::None;
  tapButton.BindClick(Ref<Component>(&match), "ContineuNextPlayer");
  // Below the leave button.
  GameObject& tapPanel =
      ui::Node(world, "TapIfReadyPanel", tap.transform(), {0.5f, 0.75f}, HAND_OVER_PANEL_SIZE, HAND_OVER_PANEL_SHIFT);
  ui::Panel(tapPanel).raycastTarget = false;
  GameObject& tapTextObject = ui::Stretched(world, "tmpTapIfReady", tapPanel.transform(), 26);
  // The nicknames in these texts are whole on one line (never broken at their spaces) and, were one
  // too wide even at the smallest size, cut short with an ellipsis.
  TextLook tapLook = ui::Look(28, true);
  tapLook.autoSize = true;
  tapLook.ellipsis = true;
  Text& tapText = ui::Label(tapTextObject, "", tapLook, ui::TextColor());
  Ref<OnlineUIManager> screensRef(&screens);
  auto nickname = [screensRef] {
    LocalizedArguments values;
    if (OnlineUIManager* owner = screensRef.Get()) values["playerNickname"] = WithoutBreaks(owner->playerNickname);
    return values;
  };
  screens.tmpOLTapIfReadyLocal = AddTextBinding(tapText, "ONLINE_TAP_IF_READY_YOU", nickname);
  screens.tmpOLTapIfReadyRemote = AddTextBinding(tapText, "ONLINE_TAP_IF_READY_OTHER", nickname);
  tap.SetActive(false);
  // Leaving gives the match up (the other player wins by forfeit); under the first name plate.
  ui::MakeButton(world, "BtnLeaveMatch", play.transform(), {0, 1}, {124, 52}, {72, -120}, ButtonStyle::Secondary,
                 "ONLINE_LEAVE_MATCH", &match, "LeaveMatch");

  // Game over: the result, who is in the room, both readiness marks, rematch and lobby.
  GameObject& over = ui::Stretched(world, "gameoverScreen", root);
  ui::Shade(over);
  GameObject& panel = ui::Node(world, "GameOverPanel", over.transform(), {0.5f, 0.52f}, {450, 700});
  ui::Panel(panel);
  GameObject& title = ui::Node(world, "GameOverTitle", panel.transform(), {0.5f, 1}, {390, 60}, {0, -52});
  ui::LocalizedLabel(title, "GAME_OVER", ui::Look(34, true), ui::TextColor());
  GameObject& result = ui::Node(world, "winnerInfo", panel.transform(), {0.5f, 0.5f}, {390, 190}, {0, 158});
  TextLook resultLook = ui::Look(26, true);
  resultLook.autoSize = true;
  resultLook.fontSizeMin = 14;
  resultLook.ellipsis = true;
  Text& winnerInfo = ui::Label(result, "", resultLook, ui::TextColor());
  // The room's players, one a line, each with its readiness mark beside it.
  constexpr float LINE_HEIGHT = 36;
  constexpr float LIST_TOP = 56;
  GameObject& inRoom = ui::Node(world, "playerInRoomGameOverScreen", panel.transform(), {0.5f, 0.5f},
                                {290, 3 * LINE_HEIGHT}, {-25, LIST_TOP - 1.5f * LINE_HEIGHT});
  TextLook inRoomLook = ui::Look(22, false, TextAnchor::UpperLeft);
  inRoomLook.lineSpacing = 1.4f;
  inRoomLook.wordWrap = false;
  inRoomLook.ellipsis = true;
  Text& playersText = ui::Label(inRoom, "", inRoomLook, ui::TextColor());
  std::shared_ptr<Texture> questmark = MarkTexture(false);
  std::shared_ptr<Texture> hook = MarkTexture(true);
  auto mark = [&](const char* name, int line) -> UiImage& {
    GameObject& node = ui::Node(world, name, panel.transform(), {0.5f, 0.5f}, {30, 30},
                                {150, LIST_TOP + 4 - (line + 0.5f) * LINE_HEIGHT});
    auto& image = node.AddComponent<UiImage>();
    image.sprite = questmark;
    image.preserveAspect = true;
    image.raycastTarget = false;
    return image;
  };
  // Beside the two names of the list (the master client first).
  UiImage& player1Ready = mark("player1Ready", 1);
  UiImage& player2Ready = mark("player2Ready", 2);
  Button& revenge = ui::MakeButton(world, "btnRevenge", panel.transform(), {0.5f, 0.5f}, {330, 76}, {0, -110},
                                   ButtonStyle::Primary, "", &match, "RestartGameOnlineMode");
  GameObject& revengeCaption = ui::Stretched(world, "tmpRevenge", revenge.transform(), 10);
  TextLook captionLook = ui::Look(28, true);
  captionLook.wordWrap = false;
  captionLook.autoSize = true;
  captionLook.fontSizeMin = 14;
  captionLook.shadow = TextShadow{Color{0, 0, 0, 0.25f}, {0, -2}};
  Text& revengeText = ui::Label(revengeCaption, "", captionLook, ui::TextOnButtonColor());
  revenge.contentGraphic = Ref<Graphic>(&revengeText);
  ui::MakeButton(world, "BtnGotoLobby", panel.transform(), {0.5f, 0}, {260, 68}, {0, 70}, ButtonStyle::Secondary,
                 "ONLINE_BACK_TO_LOBBY", &match, "GotoLobby");
  over.SetActive(false);

  // A dropped connection: a strip between the game-over panel and the banner, over every screen,
  // that catches no pointer (the lobby and leave buttons stay usable under it).
  GameObject& notice = ui::Node(world, "connectionNotice", root, {0.5f, 0}, {500, 62}, {0, 114});
  ui::Panel(notice).raycastTarget = false;
  GameObject& noticeTextObject = ui::Stretched(world, "tmpConnectionNotice", notice.transform(), 8);
  TextLook noticeLook = ui::Look(20, true);
  noticeLook.autoSize = true;
  noticeLook.fontSizeMin = 12;
  noticeLook.ellipsis = true;
  Text& noticeText = ui::Label(noticeTextObject, "", noticeLook, ui::TextColor());
  screens.connectionNoticeText = AddTextBinding(noticeText, "ONLINE_RECONNECTING", [screensRef] {
    LocalizedArguments values;
    if (OnlineUIManager* owner = screensRef.Get()) values["playerNickname"] = WithoutBreaks(owner->noticeNickname);
    return values;
  });
  notice.SetActive(false);
  screens.connectionNotice = Ref<GameObject>(&notice);
  screens.tmpConnectionNotice = Ref<Text>(&noticeText);

  screens.playScreen = Ref<GameObject>(&play);
  screens.tmpPlayer1 = Ref<Text>(one.name);
  screens.player1 = Ref<GameObject>(one.plate);
  screens.scorePlayer1 = Ref<Text>(one.score);
  screens.tmpPlayer2 = Ref<Text>(two.name);
  screens.player2 = Ref<GameObject>(two.plate);
  screens.scorePlayer2 = Ref<Text>(two.score);
  screens.btnTapIfReady = Ref<Button>(&tapButton);
  screens.tmpTapIfReady = Ref<Text>(&tapText);
  screens.gameoverScreen = Ref<GameObject>(&over);
  screens.winnerInfo = Ref<Text>(&winnerInfo);
  screens.tmpRevenge = Ref<Text>(&revengeText);
  screens.btnRevenge = Ref<Button>(&revenge);
  screens.playerInRoomGameOverScreen = Ref<Text>(&playersText);
  screens.player1Ready = Ref<UiImage>(&player1Ready);
  screens.player2Ready = Ref<UiImage>(&player2Ready);
  screens.questmark = questmark;
  screens.hook = hook;
}

}  // namespace

void BuildOnlineMatchScene(World& world) {
  BuildKeptObjects(world);
  RoomSession& session = RoomSession::Ensure(world);
  HomeWorld home = BuildHomeWorld(world);
  // Online the pieces bring their own appear effect; the controller's is not played.
  if (home.appearEffect) home.appearEffect->SetActive(false);
  GameObject& topZone = world.CreateObject(OnlineProduct::DEATH_ZONE_TOP);
  topZone.transform().SetPosition({TOP_ZONE_CENTER.x, TOP_ZONE_CENTER.y, 0});
  topZone.AddComponent<BoxCollider2D>(TOP_ZONE_SIZE).SetTrigger(true);

  MakeNetworked(world, session, home.catalogue, AppearTemplate(world));
  if (home.explodeTemplate) {
    home.explodeTemplate->AddComponent<NetworkView>();
    session.RegisterTemplate(*home.explodeTemplate);
  }

  GameObject& screensObject = world.CreateObject("OnlineUIManager");
  OnlineUIManager& screens = screensObject.AddComponent<OnlineUIManager>();
  GameObject& controller = world.CreateObject("OnlineGameManager");
  OnlineGameManager& match = controller.AddComponent<OnlineGameManager>();
  match.itemList = home.catalogue;
  if (home.spawnPoint) match.itemInPath.push_back(Ref<GameObject>(home.spawnPoint));
  match.itemExplodeAnim = Ref<GameObject>(home.explodeTemplate);
  BuildScreens(world, match, screens);
}

}  // namespace bq
