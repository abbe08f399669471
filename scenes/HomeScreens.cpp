#include "scenes/HomeScreens.h"

#include <fmt/format.h>

#include "core/GameManager.h"
#include "core/MatchPause.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "presentation/AccessibilitySettings.h"
#include "presentation/ComputerLevelChoice.h"
#include "presentation/FallShare.h"
#include "presentation/GameTexts.h"
#include "presentation/QuitPrompt.h"
#include "presentation/ReplayList.h"
#include "presentation/ScreenToggle.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "scenes/NextPieceHud.h"
#include "scenes/TurnClockHud.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

using ui::ButtonStyle;

// Above the screens of play (10), below the share overlay (60) and the share sheet (80).
constexpr int PAUSE_CANVAS_ORDER = 30;
// The question before quitting stands over the pause screen (a back press in a match pauses it
// and asks).
constexpr int QUIT_CANVAS_ORDER = 40;

// A screen over the whole canvas; hidden unless `shown`.
GameObject& Screen(World& world, const char* name, Transform& canvas, bool shown) {
  GameObject& screen = ui::Stretched(world, name, canvas);
  screen.SetActive(shown);
  return screen;
}

// A dialog: a shade over the game that takes the pointer, and a panel with a title.
GameObject& Dialog(World& world, GameObject& screen, const char* titleKey, Vec2 size, float centerY = 0.52f) {
  ui::Shade(screen);
  GameObject& panel = ui::Node(world, std::string(screen.name()) + "Panel", screen.transform(), {0.5f, centerY}, size);
  ui::Panel(panel);
  GameObject& title =
      ui::Node(world, std::string(screen.name()) + "Title", panel.transform(), {0.5f, 1}, {size.x - 60, 60}, {0, -52});
  ui::LocalizedLabel(title, titleKey, ui::Look(34, true), ui::TextColor());
  return panel;
}

// The localized text's named values come from the screens controller's public fields.
void BindToUiManager(Text& label) {
  if (auto* binding = label.gameObject().GetComponent<LocalizedString>()) {
    binding->arguments = [world = &label.world()] {
      LocalizedArguments values;
      if (UiManager* ui = world->TryGet<UiManager>()) {
        // The fields hold the fixed names; the texts show them in the player's language.
        values["winningPlayer"] = ShownPlayerName(ui->world(), NameUse::Winner, ui->winningPlayer);
        values["player1Score"] = ui->player1Score;
        values["player2Score"] = ui->player2Score;
        values["currentPlayer"] = ShownPlayerName(ui->world(), NameUse::Turn, ui->currentPlayer);
      }
      return values;
    };
  }
}

// A block of prose between `top` and `bottom` (panel units from its centre), shrunk to fit when a
// language needs more room.
Text& Paragraph(World& world, GameObject& panel, const char* name, const char* key, float width, float top,
                float bottom) {
  GameObject& node =
      ui::Node(world, name, panel.transform(), {0.5f, 0.5f}, {width, top - bottom}, {0, (top + bottom) / 2});
  TextLook look = ui::Look(24, false, TextAnchor::UpperLeft);
  look.lineSpacing = 1.15f;
  look.autoSize = true;
  look.fontSizeMin = 15;
  return ui::LocalizedLabel(node, key, look, ui::TextColor());
}

// A game-over result: a few lines, each kept whole (a score line never breaks), shrunk to fit.
Text& ResultLabel(World& world, GameObject& panel, const char* name, const char* key, float y) {
  GameObject& node = ui::Node(world, name, panel.transform(), {0.5f, 0.5f}, {390, 120}, {0, y});
  TextLook look = ui::Look(26, true);
  look.lineSpacing = 1.15f;
  look.wordWrap = false;
  look.autoSize = true;
  look.fontSizeMin = 14;
  Text& label = ui::LocalizedLabel(node, key, look, ui::TextColor());
  BindToUiManager(label);
  return label;
}

// The pause button and the pause screen, on a canvas of their own above the screens of play, so
// that the button stays at hand during the hand-over too. The pause lives beside the match
// controller.
void BuildPauseScreen(World& world, GameManager& match, UiManager& ui) {
  MatchPause& pause = match.gameObject().AddComponent<MatchPause>();
  GameObject& canvas = ui::Canvas(world, "PauseCanvas", PAUSE_CANVAS_ORDER);
  Transform& root = canvas.transform();

  // Bottom right on the lawn, above the banner strip: clear of the bin, of the spawn point and of
  // the hand-over panel, where no piece is ever dragged.
  Button& button = ui::MakeButton(world, "btnPause", root, {1, 0}, {76, 80}, {-52, 140}, ButtonStyle::Icon,
                                  "icon-pause", &pause, "PauseGame");
  button.gameObject().SetActive(false);
  // Keys and pads pause with Esc / Start; confirm during play belongs to the piece.
  button.navigable = false;

  GameObject& screen = Screen(world, "pauseScreen", root, false);
  GameObject& panel = Dialog(world, screen, "PAUSE_TITLE", {450, 500});
  Button& resume = ui::MakeButton(world, "BtnResume", panel.transform(), {0.5f, 0.5f}, {330, 76}, {0, 110},
                                  ButtonStyle::Primary, "PAUSE_RESUME", &pause, "ResumeGame");
  resume.focusFirst = true;
  resume.backsOut = true;
  ui::MakeButton(world, "BtnRestartFromPause", panel.transform(), {0.5f, 0.5f}, {330, 68}, {0, 22},
                 ButtonStyle::Secondary, "PAUSE_RESTART", &pause, "RestartFromPause");
  ui::MakeButton(world, "BtnHomeFromPause", panel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-home", &pause, "HomeFromPause");

  ui.btnPause = Ref<GameObject>(&button.gameObject());
  ui.pauseScreen = Ref<GameObject>(&screen);
}

// The question before the game closes, on a canvas of its own over the pause screen.
void BuildQuitScreen(World& world, GameObject& controller) {
  QuitPrompt& prompt = controller.AddComponent<QuitPrompt>();
  GameObject& canvas = ui::Canvas(world, "QuitCanvas", QUIT_CANVAS_ORDER);
  GameObject& screen = Screen(world, "quitScreen", canvas.transform(), false);
  GameObject& panel = Dialog(world, screen, "QUIT_TITLE", {450, 330});
  ui::MakeButton(world, "BtnQuitGame", panel.transform(), {0.5f, 0.5f}, {330, 76}, {0, 10}, ButtonStyle::Primary,
                 "QUIT_CONFIRM", &prompt, "QuitGame");
  // The safe answer has the focus first: a second back press, or a stray confirm, keeps playing.
  Button& stay = ui::MakeButton(world, "BtnKeepPlaying", panel.transform(), {0.5f, 0.5f}, {330, 68}, {0, -80},
                                ButtonStyle::Secondary, "QUIT_STAY", &prompt, "KeepPlaying");
  stay.focusFirst = true;
  stay.backsOut = true;
  prompt.quitScreen = Ref<GameObject>(&screen);
}

// How well the computer plays, under the one-player button: its label and a dropdown of the
// levels, as wide together as the button.
void BuildComputerLevelChoice(World& world, GameObject& home, GameManager& match, float y) {
  GameObject& label = ui::Node(world, "ComputerLevelLabel", home.transform(), {0.5f, 0.5f}, {130, 52}, {-90, y});
  ui::RowLabel(label, "LEVEL_LABEL", 24);
  Dropdown& levels = ui::MakeDropdown(world, "computerLevel", home.transform(), {0.5f, 0.5f}, {180, 52}, {65, y}, {});
  auto& choice = home.AddComponent<ComputerLevelChoice>();
  choice.dropdown = Ref<Dropdown>(&levels);
  choice.opponentTemplate = match.aiPlayer;
}

// The replay screen: a page of kept replays, each row a button, the page buttons under them.
void BuildReplayScreen(World& world, Transform& root, GameObject& controller, GameObject& home) {
  ReplayList& list = controller.AddComponent<ReplayList>();
  GameObject& screen = Screen(world, "replaysScreen", root, false);
  GameObject& panel = Dialog(world, screen, "REPLAYS_TITLE", {480, 700});
  constexpr float FIRST_ROW_Y = 200;
  constexpr float ROW_STEP = 78;
  for (int row = 0; row < ReplayList::ROWS; ++row) {
    const std::string name = fmt::format("BtnReplayRow{}", row);
    Button& button =
        ui::MakeButton(world, name, panel.transform(), {0.5f, 0.5f}, {440, 70}, {0, FIRST_ROW_Y - row * ROW_STEP},
                       ButtonStyle::Secondary, "", &list, fmt::format("PlayReplay{}", row));
    if (row == 0) button.focusFirst = true;
    // Two lines: the date, then the mode and the result.
    GameObject& caption = ui::Stretched(world, name + "Caption", button.transform(), 8);
    TextLook look = ui::Look(19, true);
    look.wordWrap = false;
    look.autoSize = true;
    look.fontSizeMin = 12;
    Text& text = ui::Label(caption, "", look, ui::TextOnButtonColor());
    button.contentGraphic = Ref<Graphic>(&text);
    button.gameObject().SetActive(false);
    list.rows.push_back(Ref<Button>(&button));
    list.rowTexts.push_back(Ref<Text>(&text));
  }
  GameObject& empty = ui::Node(world, "ReplaysEmpty", panel.transform(), {0.5f, 0.5f}, {400, 120}, {0, 120});
  TextLook emptyLook = ui::Look(24, false);
  emptyLook.autoSize = true;
  emptyLook.fontSizeMin = 14;
  ui::LocalizedLabel(empty, "REPLAYS_NONE", emptyLook, ui::TextColor());
  // Shown in the rows' place when there are none (the list decides when it opens).
  empty.SetActive(false);
  const float pageY = FIRST_ROW_Y - ReplayList::ROWS * ROW_STEP - 6;
  Button& newer = ui::MakeButton(world, "BtnReplaysNewer", panel.transform(), {0.5f, 0.5f}, {190, 60}, {-105, pageY},
                                 ButtonStyle::Secondary, "REPLAYS_NEWER", &list, "NewerReplays");
  Button& older = ui::MakeButton(world, "BtnReplaysOlder", panel.transform(), {0.5f, 0.5f}, {190, 60}, {105, pageY},
                                 ButtonStyle::Secondary, "REPLAYS_OLDER", &list, "OlderReplays");
  ui::MakeButton(world, "BtnCloseReplays", panel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &list, "CloseReplays")
      .backsOut = true;
  list.screen = Ref<GameObject>(&screen);
  list.emptyText = Ref<Text>(empty.GetComponent<Text>());
  list.newer = Ref<Button>(&newer);
  list.older = Ref<Button>(&older);
  ui::MakeButton(world, "BtnReplays", home.transform(), {0.5f, 0.5f}, {240, 66}, {0, -52}, ButtonStyle::Secondary,
                 "REPLAYS", &list, "OpenReplays");
}

// "Share the fall" on a game-over panel. A browser build has no clip maker, and shows none.
void AddFallShareButton(World& world, GameObject& panel, FallShare& share, float y) {
#ifndef __EMSCRIPTEN__
  Button& button = ui::MakeButton(world, std::string(panel.name()) + "BtnShareFall", panel.transform(), {0.5f, 0.5f},
                                  {330, 68}, {0, y}, ButtonStyle::Secondary, "SHARE_FALL", &share, "ShareTheFall");
  share.buttons.push_back(Ref<Button>(&button));
#else
  (void)world, (void)panel, (void)share, (void)y;
#endif
}

// A settings row of one switch: its name at the left, the switch at the right. The name may take
// two lines (the longer languages' names of these settings do, in large text).
Toggle& BuildSettingsSwitchRow(World& world, GameObject& panel, const std::string& name, const char* key, float y) {
  GameObject& label = ui::Node(world, name + "Label", panel.transform(), {0, 0.5f}, {270, 68}, {165, y});
  TextLook look = ui::Look(26, true, TextAnchor::MiddleLeft);
  look.autoSize = true;
  look.fontSizeMin = 16;
  ui::LocalizedLabel(label, key, look, ui::TextColor());
  return ui::MakeToggle(world, name, panel.transform(), {1, 0.5f}, {-90, y});
}

}  // namespace

HomeScreens BuildHomeScreens(World& world, GameManager& match) {
  HomeScreens built;
  GameObject& canvas = ui::Canvas(world, "HomeCanvas", 10);
  Transform& root = canvas.transform();
  GameObject& controller = world.CreateObject("UiManager");
  UiManager& ui = controller.AddComponent<UiManager>();
  built.ui = &ui;
  built.canvas = &canvas;

  // Home.
  GameObject& home = Screen(world, "homeScreen", root, true);
  GameObject& logo = ui::Node(world, "Logo", home.transform(), {0.5f, 1}, {470, 138}, {0, -100});
  ui::Picture(logo, "logo");
  ui::MakeButton(world, "BtnOnePlayer", home.transform(), {0.5f, 0.5f}, {310, 76}, {0, 270}, ButtonStyle::Primary,
                 "HOME_ONE_PLAYER", &match, "PrepareGame1PlayerMode")
      .focusFirst = true;
  BuildComputerLevelChoice(world, home, match, 196);
  ui::MakeButton(world, "BtnTwoPlayers", home.transform(), {0.5f, 0.5f}, {310, 76}, {0, 116}, ButtonStyle::Primary,
                 "HOME_TWO_PLAYERS", &match, "PrepareGame2PlayerMode");
  ui::MakeButton(world, "BtnOnline", home.transform(), {0.5f, 0.5f}, {310, 76}, {0, 32}, ButtonStyle::Secondary,
                 "HOME_ONLINE", &match, "PlayOnline");

  // Play: the HUD with both name plates.
  GameObject& play = Screen(world, "playScreen", root, false);
  ui::NamePlate one = ui::MakeNamePlate(world, "Player1", play.transform(), 0.26f, "tmpPlayer1", "tmpScorePlayer1");
  ui::NamePlate two = ui::MakeNamePlate(world, "Player2", play.transform(), 0.74f, "tmpPlayer2", "tmpScorePlayer2");
  BuildNextPiecePreview(world, play.transform());

  // Tap-if-ready: the whole screen is the button, its text names who moves next.
  GameObject& tap = Screen(world, "btnTapIfReady", root, false);
  auto& tapShade = tap.AddComponent<UiImage>();
  tapShade.color = Color::Rgb(0x26, 0x26, 0x3a, 0x40);
  auto& tapButton = tap.AddComponent<Button>();
  tapButton.targetGraphic = Ref<Graphic>(&tapShade);
  tapButton.transition = SelectableTransition::None;
  tapButton.BindClick(Ref<Component>(&match), "ContineuNextPlayer");
  tapButton.focusFirst = true;
  GameObject& tapPanel =
      ui::Node(world, "TapIfReadyPanel", tap.transform(), {0.5f, 0.8f}, HAND_OVER_PANEL_SIZE, HAND_OVER_PANEL_SHIFT);
  ui::Panel(tapPanel).raycastTarget = false;
  GameObject& tapText = ui::Stretched(world, "tmpTapIfReady", tapPanel.transform(), 26);
  TextLook tapLook = ui::Look(28, true);
  tapLook.autoSize = true;
  Text& tapLabel = ui::LocalizedLabel(tapText, "TAP_IF_READY", tapLook, ui::TextColor());
  BindToUiManager(tapLabel);

  // One-player game over: from the top, title, result, the three ways on, and home.
  GameObject& overOne = Screen(world, "onePlayerGameOverScreen", root, false);
  FallShare& fallShare = controller.AddComponent<FallShare>();
  GameObject& overOnePanel = Dialog(world, overOne, "GAME_OVER", {450, 740});
  Text& winnerOne = ResultLabel(world, overOnePanel, "winnerInfoOnePlayerScreen", "ONE_PLAYER_RESULT", 180);
  Button& retrySupport =
      ui::MakeButton(world, "btnRetryWithSupport", overOnePanel.transform(), {0.5f, 0.5f}, {330, 76}, {0, 70},
                     ButtonStyle::Primary, "RETRY_WITH_SUPPORT", &match, "RestartGameOnePlayerWithSupport");
  ui::MakeButton(world, "BtnRetry", overOnePanel.transform(), {0.5f, 0.5f}, {330, 68}, {0, -16}, ButtonStyle::Secondary,
                 "RETRY", &match, "RestartGameOnePlayer");
  ui::MakeButton(world, "BtnRevive", overOnePanel.transform(), {0.5f, 0.5f}, {330, 68}, {0, -96},
                 ButtonStyle::Secondary, "REVIVE", &match, "ReviveGameOnePlayer");
  AddFallShareButton(world, overOnePanel, fallShare, -176);
  ui::MakeButton(world, "BtnHomeOnePlayer", overOnePanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-home", &match, "GoToHome")
      .backsOut = true;

  // Two-player game over.
  GameObject& overTwo = Screen(world, "twoPlayerGameOverScreen", root, false);
  // Under the result, room for the line that names a forfeit on the clock.
  GameObject& overTwoPanel = Dialog(world, overTwo, "GAME_OVER", {450, 600});
  Text& winnerTwo = ResultLabel(world, overTwoPanel, "winnerInfoTowPlayerScreen", "TWO_PLAYER_RESULT", 135);
  ui::MakeButton(world, "BtnRestartTwoPlayer", overTwoPanel.transform(), {0.5f, 0.5f}, {330, 76}, {0, -23},
                 ButtonStyle::Primary, "PLAY_AGAIN", &match, "RestartGameTwoPlayer")
      .focusFirst = true;
  AddFallShareButton(world, overTwoPanel, fallShare, -107);
  ui::MakeButton(world, "BtnHomeTwoPlayer", overTwoPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-home", &match, "GoToHome")
      .backsOut = true;

  // Settings: language, then music and sounds, each with its volume slider and its switch.
  GameObject& settings = Screen(world, "settingsScreen", root, false);
  GameObject& settingsPanel = Dialog(world, settings, "SETTINGS", {450, 830});
  auto row = [&](const char* name, const char* key, float y) {
    GameObject& label = ui::Node(world, name, settingsPanel.transform(), {0, 0.5f}, {200, 50}, {130, y});
    ui::RowLabel(label, key, 26);
  };
  row("LanguageLabel", "LANGUAGE", 275);
  std::vector<std::string> languageNames;
  Localization& localization = world.Get<Localization>();
  for (const std::string& code : Localization::SupportedLocales())
    languageNames.push_back(localization.LocaleName(code));
  Dropdown& language =
      ui::MakeDropdown(world, "language", settingsPanel.transform(), {1, 0.5f}, {190, 56}, {-125, 275}, languageNames);
  // Each sound: its name on a line, then its volume slider beside its switch.
  row("MusicLabel", "MUSIC", 205);
  Slider& musicVolume = ui::MakeSlider(world, "musicVolume", settingsPanel.transform(), {0, 0.5f}, 250, {165, 155});
  Toggle& music = ui::MakeToggle(world, "backgroundMusic", settingsPanel.transform(), {1, 0.5f}, {-90, 155});
  row("SfxLabel", "SOUND_EFFECTS", 85);
  Slider& effectsVolume = ui::MakeSlider(world, "sfxVolume", settingsPanel.transform(), {0, 0.5f}, 250, {165, 35});
  Toggle& effects = ui::MakeToggle(world, "sfx", settingsPanel.transform(), {1, 0.5f}, {-90, 35});
  auto& soundSettings = settings.AddComponent<SoundSettings>();
  soundSettings.backgroundMusic = Ref<Toggle>(&music);
  soundSettings.sfx = Ref<Toggle>(&effects);
  soundSettings.musicVolume = Ref<Slider>(&musicVolume);
  soundSettings.sfxVolume = Ref<Slider>(&effectsVolume);
  // Easier to follow: each switch on its row beside its name (the name takes the width the
  // switch leaves).
  Toggle& reduceMotion = BuildSettingsSwitchRow(world, settingsPanel, "reduceMotion", "REDUCE_MOTION", -55);
  Toggle& largeText = BuildSettingsSwitchRow(world, settingsPanel, "largeText", "LARGE_TEXT", -145);
  // On the screens controller's object, active from the start: the stored text size applies at once.
  auto& accessibility = controller.AddComponent<AccessibilitySettings>();
  accessibility.reduceMotion = Ref<Toggle>(&reduceMotion);
  accessibility.largeText = Ref<Toggle>(&largeText);
  // The clock for two players on one device.
  AddTurnClockSwitch(settingsPanel,
                     BuildSettingsSwitchRow(world, settingsPanel, "turnClock", "TURN_CLOCK_SETTING", -235));
  ui::MakeButton(world, "BtnCloseSettings", settingsPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &ui, "OpenCloseSettingsScreen")
      .backsOut = true;

  // Credits: who made the game and what it is made with. The art, sounds and music come from the
  // project's own scripts (scenes/assets-src); the voices are spoken by eSpeak NG, the texts are
  // drawn with DejaVu Sans, the physics is Box2D's.
  GameObject& credits = Screen(world, "creditsScreen", root, false);
  GameObject& creditsPanel = Dialog(world, credits, "CREDITS", {460, 780}, 0.5f);
  struct Link {
    const char* name;
    const char* key;
    const char* operation;
  };
  const Link links[] = {
      {"BtnStudio", "CREDITS_STUDIO", "OnQuorvantClicked"},  {"BtnTerms", "CREDITS_TERMS", "OnTermsOfUseClicked"},
      {"BtnOwnArt", "CREDITS_OWN_ART", "OnPixapayClick"},    {"BtnFont", "CREDITS_FONT", "OnVecteezyClick"},
      {"BtnVoices", "CREDITS_VOICES", "OnZapsplatClick"},    {"BtnPhysics", "CREDITS_PHYSICS", "OnVelkaroClicked"},
      {"BtnEngine", "CREDITS_ENGINE", "OnEngineSiteClicked"}};
  float linkY = 250;
  for (const Link& link : links) {
    ui::MakeButton(world, link.name, creditsPanel.transform(), {0.5f, 0.5f}, {360, 62}, {0, linkY},
                   ButtonStyle::Secondary, link.key, &ui, link.operation);
    linkY -= 74;
  }
  ui::MakeButton(world, "BtnCloseCredits", creditsPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &ui, "OpenCloseCreditsScreen")
      .backsOut = true;

  // How to play, for touch and for the mouse: the text fills the panel between the title and the
  // buttons under it.
  constexpr Vec2 HELP_PANEL{480, 780};
  constexpr float HELP_TEXT_WIDTH = 410;
  constexpr float HELP_TEXT_TOP = HELP_PANEL.y / 2 - 92;
  constexpr float CLOSE_TOP = -HELP_PANEL.y / 2 + 62 + 44;
  GameObject& howMobile = Screen(world, "howToPlayMobileScreen", root, false);
  GameObject& howMobilePanel = Dialog(world, howMobile, "HOW_TO_PLAY", HELP_PANEL);
  constexpr float MOUSE_BUTTON_Y = CLOSE_TOP + 16 + 31;
  Paragraph(world, howMobilePanel, "HowToPlayMobileText", "HOW_TO_PLAY_TOUCH", HELP_TEXT_WIDTH, HELP_TEXT_TOP,
            MOUSE_BUTTON_Y + 31 + 16);
  ui::MakeButton(world, "BtnShowPcHelp", howMobilePanel.transform(), {0.5f, 0.5f}, {330, 62}, {0, MOUSE_BUTTON_Y},
                 ButtonStyle::Secondary, "HOW_TO_PLAY_MOUSE_BUTTON", &ui, "OpenCloseHowToPlayPcScreen");
  ui::MakeButton(world, "BtnCloseHowToPlayMobile", howMobilePanel.transform(), {0.5f, 0}, {84, 88}, {0, 62},
                 ButtonStyle::Icon, "icon-close", &ui, "OpenCloseHowToPlayMobileScreen")
      .backsOut = true;
  GameObject& howPc = Screen(world, "howToPlayPcScreen", root, false);
  GameObject& howPcPanel = Dialog(world, howPc, "HOW_TO_PLAY", HELP_PANEL);
  // The mouse above, the keyboard and pad below.
  constexpr float KEYS_TEXT_TOP = CLOSE_TOP + 16 + 170;
  Paragraph(world, howPcPanel, "HowToPlayPcText", "HOW_TO_PLAY_MOUSE", HELP_TEXT_WIDTH, HELP_TEXT_TOP,
            KEYS_TEXT_TOP + 12);
  Paragraph(world, howPcPanel, "HowToPlayKeysText", "HOW_TO_PLAY_KEYS", HELP_TEXT_WIDTH, KEYS_TEXT_TOP, CLOSE_TOP + 16);
  ui::MakeButton(world, "BtnCloseHowToPlayPc", howPcPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &ui, "OpenCloseHowToPlayPcScreen")
      .backsOut = true;

  // The home screen's round buttons; made last so that their screens exist.
  ui::MakeButton(world, "BtnSettings", home.transform(), {0.2f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon,
                 "icon-settings", &ui, "OpenCloseSettingsScreen");
  ui::MakeButton(world, "BtnHowToPlay", home.transform(), {0.4f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon, "icon-help",
                 &ui, "OpenHowToPlayScreen");
  ui::MakeButton(world, "BtnCredits", home.transform(), {0.8f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon,
                 "icon-credits", &ui, "OpenCloseCreditsScreen");
  // Quitting is the desktop's business (a phone's system closes apps); this game runs on desktops.
  BuildQuitScreen(world, controller);
  ui::MakeButton(world, "BtnQuit", home.transform(), {0.5f, 0.5f}, {240, 66}, {0, -130}, ButtonStyle::Secondary, "QUIT",
                 controller.GetComponent<QuitPrompt>(), "AskToQuit");
  BuildReplayScreen(world, root, controller, home);

  ui.homeScreen = Ref<GameObject>(&home);
  ui.playScreen = Ref<GameObject>(&play);
  ui.tmpPlayer1 = Ref<Text>(one.name);
  ui.player1 = Ref<GameObject>(one.plate);
  ui.tmpPlayer2 = Ref<Text>(two.name);
  ui.player2 = Ref<GameObject>(two.plate);
  ui.tmpScorePlayer1 = Ref<Text>(one.score);
  ui.tmpScorePlayer2 = Ref<Text>(two.score);
  ui.btnTapIfReady = Ref<Button>(&tapButton);
  ui.tmpTapIfReady = Ref<Text>(&tapLabel);
  ui.onePlayerGameOverScreen = Ref<GameObject>(&overOne);
  ui.winnerInfoOnePlayerScreen = Ref<Text>(&winnerOne);
  ui.twoPlayerGameOverScreen = Ref<GameObject>(&overTwo);
  ui.winnerInfoTowPlayerScreen = Ref<Text>(&winnerTwo);
  ui.btnRetryWithSupport = Ref<GameObject>(&retrySupport.gameObject());
  ui.settingsScreen = Ref<GameObject>(&settings);
  ui.language = Ref<Dropdown>(&language);
  ui.howToPlayPcScreen = Ref<GameObject>(&howPc);
  ui.howToPlayMobileScreen = Ref<GameObject>(&howMobile);
  ui.creditsScreen = Ref<GameObject>(&credits);
  BuildPauseScreen(world, match, ui);
  BuildTurnClockHud(world, match.gameObject(), play.transform(), &overTwoPanel);
  return built;
}

}  // namespace bq
