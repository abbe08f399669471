/*
 * Builds the online lobby in code: a backdrop without the bin, and one panel of text fields,
 * buttons, a toggle and a region list. LobbyUIManager receives references to the controls and text
 * bindings, while button clicks, region changes and the edited server address go to LobbyManager.
 * Both components are created before the controls, because the controls are bound to them. A label
 * with several possible messages carries one binding per message, each disabled when made. The
 * starting state is set last, once the references are filled in.
 */
#include "scenes/LobbyScene.h"

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "online/LobbyManager.h"
#include "online/LobbyTexts.h"
#include "online/LobbyUIManager.h"
#include "online/RoomSession.h"
#include "roomservice/protocol/Limits.h"
#include "scenes/HomeScene.h"
#include "scenes/HomeWorld.h"
#include "scenes/SceneKit.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

using ui::ButtonStyle;

// These count characters, while Field also takes a limit in bytes. In UTF-8 the two differ: a
// nickname of 20 three-byte characters is 60 bytes long, so one limit cannot stand in for the
// other.
constexpr int NICKNAME_LIMIT = 20;
constexpr int ROOM_NAME_LIMIT = 12;
// HOST:PORT: a host name of up to 253 characters, a colon and five digits.
constexpr int SERVER_ADDRESS_LIMIT = 259;

// Leaves out the clouds and bin that BuildBinAndZones adds. If the art data did not parse or has
// no background entry, no object is made and the camera's background colour stays in view.
void Background(World& world) {
  nlohmann::json art = kit::ReadData("art.json");
  if (art.is_discarded() || !art.contains("background")) return;
  GameObject& object = world.CreateObject("BackgroundImage");
  auto& renderer = object.AddComponent<SpriteRenderer>();
  renderer.sprite = kit::ArtSprite(world, art["background"], 192.0f);
  // The name has to be one of those in SetSceneSortingLayers, where it stands first and so
  // furthest back.
  renderer.sortingLayerName = "Background";
}

// A caption over a button whose text comes from several localized bindings.
Text& Caption(World& world, Button& button, const std::string& name) {
  GameObject& caption = ui::Stretched(world, name, button.transform(), 10);
  TextLook look = ui::Look(26, true);
  // With wrapping off and auto size on, a long translation stays on one line and shrinks from 26
  // towards 14.
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 14;
  look.shadow = TextShadow{Color{0, 0, 0, 0.25f}, {0, -2}};
  Text& text = ui::Label(caption, "", look, ui::TextOnButtonColor());
  button.contentGraphic = Ref<Graphic>(&text);
  return text;
}

// A one-line text field in the flat style, with a localized placeholder.
InputField& Field(World& world, const std::string& name, Transform& parent, Vec2 position,
                  const std::string& placeholderKey, int characterLimit, std::size_t byteLimit) {
  GameObject& object = ui::Node(world, name, parent, {0.5f, 0.5f}, {360, 60}, position);
  auto& face = object.AddComponent<UiImage>();
  face.color = Color::White();
  face.cornerRadius = 14;
  face.outlineWidth = 2.5f;
  face.outlineColor = ui::TextColor();
  auto& field = object.AddComponent<InputField>();
  field.targetGraphic = Ref<Graphic>(&face);
  field.characterLimit = characterLimit;
  field.byteLimit = static_cast<int>(byteLimit);
  GameObject& textObject = ui::Stretched(world, name + "Text", object.transform(), 16);
  Text& text = ui::Label(textObject, "", ui::Look(26, false, TextAnchor::MiddleLeft), ui::TextColor());
  // A single unwrapped line can outgrow the 360-wide field, as a long server address does, so the
  // text is cut at its rectangle.
  text.clipToRect = true;
  text.look.wordWrap = false;
  field.textComponent = Ref<Text>(&text);
  // Same inset and alignment as the typed text, so the hint stands where the first character will
  // appear.
  GameObject& placeholderObject = ui::Stretched(world, name + "Placeholder", object.transform(), 16);
  Color hint = ui::TextColor();
  hint.a = 0.45f;
  Text& placeholder =
      ui::LocalizedLabel(placeholderObject, placeholderKey, ui::Look(24, false, TextAnchor::MiddleLeft), hint);
  field.placeholder = Ref<Text>(&placeholder);
  return field;
}

// Starts empty, for text that is written later; a long message shrinks from fontSize down to 14 to
// fit the given size.
Text& Line(World& world, const std::string& name, Transform& parent, Vec2 position, Vec2 size, float fontSize,
           bool bold) {
  GameObject& node = ui::Node(world, name, parent, {0.5f, 0.5f}, size, position);
  TextLook look = ui::Look(fontSize, bold);
  look.autoSize = true;
  look.fontSizeMin = 14;
  return ui::Label(node, "", look, ui::TextColor());
}

}  // namespace

// Puts the binding on the label's own object and returns a reference for switching it on later.
// Several can share one label, as the join button's three do; they write the same text, so no more
// than one should be enabled at a time.
Ref<LocalizedString> AddTextBinding(Text& label, const std::string& key,
                                    std::function<LocalizedArguments()> arguments) {
  auto& binding = label.gameObject().AddComponent<LocalizedString>();
  // Disabled before it names its entry, so that it does not write the label now.
  binding.SetEnabled(false);
  // The callback holds a Ref and checks it at each call, so a text change after the label is gone
  // does nothing.
  Ref<Text> target(&label);
  binding.onStringChanged = [target](const std::string& text) {
    if (Text* shown = target.Get()) shown->SetText(text);
  };
  binding.arguments = std::move(arguments);
  // Named last, when the callback and arguments are already in place. The key has to match its
  // entry in the table letter for letter.
  binding.SetEntry(ui::TABLE, key);
  return Ref<LocalizedString>(&binding);
}

void BuildLobbyScene(World& world) {
  BuildKeptObjects(world);
  RoomSession& session = RoomSession::Ensure(world);
  SetSceneSortingLayers(world);
  BuildCamera(world);
  Background(world);

  GameObject& canvas = ui::Canvas(world, "LobbyCanvas", 10);
  GameObject& uiObject = world.CreateObject("LobbyUIManager");
  LobbyUIManager& screen = uiObject.AddComponent<LobbyUIManager>();
  GameObject& lobbyObject = world.CreateObject("LobbyManager");
  LobbyManager& lobby = lobbyObject.AddComponent<LobbyManager>();

  GameObject& lobbyScreen = ui::Stretched(world, "lobbyScreen", canvas.transform());
  // The panel stands above the ad banner's strip at the bottom of the screen; rows from the top.
  GameObject& panel = ui::Node(world, "LobbyPanel", lobbyScreen.transform(), {0.5f, 0.5f}, {480, 860}, {0, 40});
  ui::Panel(panel);
  // Positions are centres, measured from the anchor. The panel is 860 high, so its top edge is 430
  // above the middle: the title, 54 below that edge, is centred at 376 and covers 346 to 406, and
  // the status line covers 280 to 340. Several rows are just 2 units apart, so making one taller
  // means moving its neighbours.
  Transform& area = panel.transform();
  GameObject& title = ui::Node(world, "LobbyTitle", area, {0.5f, 1}, {420, 60}, {0, -54});
  ui::LocalizedLabel(title, "LOBBY_TITLE", ui::Look(34, true), ui::TextColor());

  // Two lines: a message that names its cause needs the room.
  Text& status = Line(world, "tmpConnectionStatus", area, {0, 310}, {420, 60}, 24, true);
  screen.tmpConnectionStatus = Ref<Text>(&status);
  screen.LS_tmpConnectionStatus_connectionReady = AddTextBinding(status, "readyCreateJoinRoom");
  LobbyUIManager* shownBy = &screen;
  // The lambdas that supply message values hold this Ref and read the controller when called, so
  // they pick up its current values; once it is gone they return none.
  Ref<LobbyUIManager> screenRef(shownBy);
  screen.LS_tmpConnectionStatus_waitForOpponent = AddTextBinding(status, "watingForOpponent", [screenRef] {
    LocalizedArguments values;
    if (LobbyUIManager* owner = screenRef.Get())
      values["connectionStatusParamenter1"] = owner->connectionStatusParamenter1;
    return values;
  });

  // The names go to the room service, which counts bytes: the fields keep to what it takes.
  GameObject& nicknameLabel = ui::Node(world, "NicknameLabel", area, {0.5f, 0.5f}, {360, 30}, {0, 262});
  ui::RowLabel(nicknameLabel, "LOBBY_NICKNAME", 22);
  screen.nickname = Ref<InputField>(&Field(world, "nickname", area, {0, 215}, "LOBBY_NICKNAME", NICKNAME_LIMIT,
                                           roomservice::protocol::DEFAULT_NICKNAME_BYTES));
  GameObject& roomLabel = ui::Node(world, "RoomNameLabel", area, {0.5f, 0.5f}, {360, 30}, {0, 168});
  ui::RowLabel(roomLabel, "LOBBY_ROOM_NAME", 22);
  InputField& roomName = Field(world, "roomName", area, {0, 121}, "LOBBY_ROOM_NAME_HINT", ROOM_NAME_LIMIT,
                               roomservice::protocol::DEFAULT_ROOM_NAME_BYTES);
  // The room name is reported at each change, the server address below when editing ends, so a
  // half-typed address is not passed on. Handlers are bound by name: renaming the method means
  // changing the string too.
  roomName.BindValueChanged(Ref<Component>(&screen), "OnRoomNameChanged");
  screen.roomName = Ref<InputField>(&roomName);
  GameObject& serverLabel = ui::Node(world, "ServerAddressLabel", area, {0.5f, 0.5f}, {360, 30}, {0, 74});
  ui::RowLabel(serverLabel, "LOBBY_SERVER_ADDRESS", 22);
  InputField& serverAddress = Field(world, "serverAddress", area, {0, 27}, "LOBBY_SERVER_ADDRESS_HINT",
                                    SERVER_ADDRESS_LIMIT, roomservice::protocol::MAX_HOST_BYTES);
  serverAddress.BindEndEdit(Ref<Component>(&lobby), "OnServerAddressEdited");
  // A server address is a host name or an IP address, with a port after a colon.
  serverAddress.keyboardCharacters = ".:-";
  screen.serverAddress = Ref<InputField>(&serverAddress);

  // One button serves for creating and joining, with the same handler under either caption.
  Button& create = ui::MakeButton(world, "btnCreateRoom", area, {0.5f, 0.5f}, {330, 66}, {0, -42}, ButtonStyle::Primary,
                                  "", &lobby, "JoinOrCreateRoom");
  Text& createCaption = Caption(world, create, "buttonJoinCreateText");
  screen.btnCreateRoom = Ref<Button>(&create);
  screen.buttonJoinCreateText = Ref<Text>(&createCaption);
  screen.LS_buttonJoinCreate_createRoom = AddTextBinding(createCaption, "LOBBY_CREATE_ROOM");
  screen.LS_buttonJoinCreate_joinRoom = AddTextBinding(createCaption, "LOBBY_JOIN_ROOM");

  // The click calls JoinRandomRoom under all three captions (join, leave, abort), so a change to
  // that handler must keep each case in mind.
  Button& join = ui::MakeButton(world, "btnJoinRoom", area, {0.5f, 0.5f}, {330, 66}, {0, -114}, ButtonStyle::Secondary,
                                "", &lobby, "JoinRandomRoom");
  Text& joinCaption = Caption(world, join, "buttonJoinRoomText");
  screen.btnJoinRoom = Ref<Button>(&join);
  screen.buttonJoinRoomText = Ref<Text>(&joinCaption);
  screen.LS_buttonJoinRandom_joinRandomText = AddTextBinding(joinCaption, "LOBBY_JOIN_RANDOM");
  screen.LS_buttonJoinRandom_leaveText = AddTextBinding(joinCaption, "LOBBY_LEAVE_ROOM");
  screen.LS_buttonJoinRandom_abortText = AddTextBinding(joinCaption, "LOBBY_ABORT_SEARCH");

  Text& failed = Line(world, "joinFailed", area, {0, -174}, {420, 48}, 20, false);
  failed.color = ui::AccentColor();
  screen.joinFailed = Ref<Text>(&failed);
  screen.LS_joinFailed_noMatchFound = AddTextBinding(failed, "LOBBY_NO_MATCH_FOUND");
  screen.LS_joinFailed_reason = AddTextBinding(failed, "LOBBY_ERR_REFUSED", [screenRef] {
    LobbyUIManager* owner = screenRef.Get();
    return owner ? owner->failureValues : LocalizedArguments{};
  });

  // In this row and the next, the label hangs from the left edge and the control from the right.
  // This label, 290 wide and centred at 185, starts at 40; the dropdown, 220 wide and centred 150
  // from the right, also ends 40 short of its edge.
  GameObject& beginLabel = ui::Node(world, "BeginLabel", area, {0, 0.5f}, {290, 50}, {185, -226});
  ui::RowLabel(beginLabel, "LOBBY_BEGIN", 22);
  // Laid out on: the room's creator begins unless the player chose otherwise before.
  Toggle& begin = ui::MakeToggle(world, "begin", area, {1, 0.5f}, {-88, -226});
  begin.SetIsOnWithoutNotify(true);
  screen.begin = Ref<Toggle>(&begin);

  GameObject& regionLabel = ui::Node(world, "RegionLabel", area, {0, 0.5f}, {170, 54}, {125, -282});
  ui::RowLabel(regionLabel, "LOBBY_REGION", 22);
  std::vector<std::string> regions;
  // The options are filled once, from the regions the client lists at this moment.
  for (const roomservice::RegionInfo& region : session.Client().Regions()) regions.push_back(region.code);
  Dropdown& region = ui::MakeDropdown(world, "region", area, {1, 0.5f}, {220, 54}, {-150, -282}, regions);
  // The options are the service's codes; the player reads the regions' names.
  region.optionText = [&world](const std::string& code) { return RegionName(world, code); };
  // The dropdown was made before optionText was set, so without this it could go on showing the
  // raw code.
  region.RefreshShownValue();
  region.BindValueChanged(Ref<Component>(&lobby), "OnDropdownValueChangedByUser");
  screen.region = Ref<Dropdown>(&region);
  Text& server = Line(world, "serverName", area, {0, -325}, {420, 26}, 20, false);
  server.look.wordWrap = false;
  screen.serverName = Ref<Text>(&server);

  // Centred 46 above the panel's bottom edge at -430 and 88 high, the button reaches up to -340,
  // just under the server name line, which ends at -338.
  ui::MakeButton(world, "BtnLobbyHome", area, {0.5f, 0}, {84, 88}, {0, 46}, ButtonStyle::Icon, "icon-home", &lobby,
                 "GoToHome")
      .backsOut = true;
  screen.lobbyScreen = Ref<GameObject>(&lobbyScreen);

  // Until the client reaches the master server the room controls wait.
  screen.SetBtnCreateJoinRoomInteractable(false);
  screen.SetBtnJoinRoomInteractable(false);
  // This button's bindings all start disabled, so its first caption has to be chosen here.
  screen.SetBtnJoinRoomText("joinRandom");
  // No edit has fired this handler yet, so it is run once by hand for the name the field starts
  // with.
  screen.OnRoomNameChanged();
}

}  // namespace bq
