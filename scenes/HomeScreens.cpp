#include "scenes/HomeScreens.h"

#include "core/GameManager.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "presentation/GameTexts.h"
#include "presentation/ScreenToggle.h"
#include "presentation/SoundManager.h"
#include "presentation/UiManager.h"
#include "scenes/UiKit.h"

namespace bq {
namespace {

using ui::ButtonStyle;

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
  GameObject& title = ui::Node(world, std::string(screen.name()) + "Title", panel.transform(), {0.5f, 1}, {size.x - 60, 60},
                               {0, -52});
  ui::LocalizedLabel(title, titleKey, ui::Look(34, true), ui::TextColor());
  return panel;
}

// The localized text's named values come from the screens controller's public fields.
void BindToUiManager(Text& label) {
  if (auto* binding = label.gameObject().GetComponent<LocalizedString>()) {
    binding->arguments = [] {
      LocalizedArguments values;
      if (UiManager* ui = UiManager::Instance.Get()) {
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

struct Plate {
  GameObject* plate = nullptr;
  Text* name = nullptr;
  Text* score = nullptr;
};

Plate NamePlate(World& world, const char* prefix, Transform& hud, float anchorX) {
  Plate result;
  GameObject& plate = ui::Node(world, std::string(prefix), hud, {anchorX, 1}, {236, 66}, {0, -50});
  auto& image = plate.AddComponent<UiImage>();
  image.cornerRadius = 20;
  image.outlineWidth = 3;
  image.outlineColor = ui::TextColor();
  image.color = Color{1, 1, 1, 1};
  image.raycastTarget = false;
  GameObject& fill = ui::Stretched(world, std::string(prefix) + "Fill", plate.transform(), 3);
  auto& inner = fill.AddComponent<UiImage>();
  inner.cornerRadius = 17;
  inner.color = ui::PanelColor();
  inner.raycastTarget = false;
  GameObject& name = ui::Node(world, std::string("tmp") + prefix, plate.transform(), {0.38f, 0.5f}, {150, 48});
  result.name = &ui::Label(name, "", ui::Look(24, true), ui::TextColor());
  GameObject& score = ui::Node(world, std::string("tmpScore") + prefix, plate.transform(), {0.84f, 0.5f}, {60, 48});
  TextLook scoreLook = ui::Look(30, true);
  scoreLook.outline = TextOutline{ui::TextColor(), 2};
  result.score = &ui::Label(score, "0", scoreLook, ui::HighlightColor());
  result.plate = &plate;
  return result;
}

Text& Paragraph(World& world, GameObject& panel, const char* name, const char* key, Vec2 size, float y) {
  GameObject& node = ui::Node(world, name, panel.transform(), {0.5f, 0.5f}, size, {0, y});
  TextLook look = ui::Look(24, false, TextAnchor::UpperLeft);
  look.lineSpacing = 1.15f;
  return ui::LocalizedLabel(node, key, look, ui::TextColor());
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
                 "HOME_ONE_PLAYER", &match, "PrepareGame1PlayerMode");
  ui::MakeButton(world, "BtnTwoPlayers", home.transform(), {0.5f, 0.5f}, {310, 76}, {0, 186}, ButtonStyle::Primary,
                 "HOME_TWO_PLAYERS", &match, "PrepareGame2PlayerMode");
  ui::MakeButton(world, "BtnOnline", home.transform(), {0.5f, 0.5f}, {310, 76}, {0, 102}, ButtonStyle::Secondary,
                 "HOME_ONLINE", &match, "PlayOnline");

  // Play: the HUD with both name plates.
  GameObject& play = Screen(world, "playScreen", root, false);
  Plate one = NamePlate(world, "Player1", play.transform(), 0.26f);
  Plate two = NamePlate(world, "Player2", play.transform(), 0.74f);

  // Tap-if-ready: the whole screen is the button, its text names who moves next.
  GameObject& tap = Screen(world, "btnTapIfReady", root, false);
  auto& tapShade = tap.AddComponent<UiImage>();
  tapShade.color = Color::Rgb(0x26, 0x26, 0x3a, 0x40);
  auto& tapButton = tap.AddComponent<Button>();
  tapButton.targetGraphic = Ref<Graphic>(&tapShade);
  tapButton.transition = SelectableTransition::None;
  tapButton.BindClick(Ref<Component>(&match), "ContineuNextPlayer");
  GameObject& tapPanel = ui::Node(world, "TapIfReadyPanel", tap.transform(), {0.5f, 0.8f}, {440, 170});
  ui::Panel(tapPanel).raycastTarget = false;
  GameObject& tapText = ui::Stretched(world, "tmpTapIfReady", tapPanel.transform(), 26);
  TextLook tapLook = ui::Look(28, true);
  tapLook.autoSize = true;
  Text& tapLabel = ui::LocalizedLabel(tapText, "TAP_IF_READY", tapLook, ui::TextColor());
  BindToUiManager(tapLabel);

  // One-player game over.
  GameObject& overOne = Screen(world, "onePlayerGameOverScreen", root, false);
  GameObject& overOnePanel = Dialog(world, overOne, "GAME_OVER", {450, 560});
  Text& winnerOne = Paragraph(world, overOnePanel, "winnerInfoOnePlayerScreen", "ONE_PLAYER_RESULT", {380, 120}, 130);
  winnerOne.look.alignment = TextAnchor::MiddleCenter;
  winnerOne.look.bold = true;
  BindToUiManager(winnerOne);
  Button& retrySupport = ui::MakeButton(world, "btnRetryWithSupport", overOnePanel.transform(), {0.5f, 0.5f}, {330, 76},
                                        {0, 10}, ButtonStyle::Primary, "RETRY_WITH_SUPPORT", &match,
                                        "RestartGameOnePlayerWithSupport");
  ui::MakeButton(world, "BtnRetry", overOnePanel.transform(), {0.5f, 0.5f}, {330, 68}, {0, -78}, ButtonStyle::Secondary,
                 "RETRY", &match, "RestartGameOnePlayer");
  ui::MakeButton(world, "BtnRevive", overOnePanel.transform(), {0.5f, 0.5f}, {330, 68}, {0, -158}, ButtonStyle::Secondary,
                 "REVIVE", &match, "ReviveGameOnePlayer");
  ui::MakeButton(world, "BtnHomeOnePlayer", overOnePanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-home", &match, "GoToHome");

  // Two-player game over.
  GameObject& overTwo = Screen(world, "twoPlayerGameOverScreen", root, false);
  GameObject& overTwoPanel = Dialog(world, overTwo, "GAME_OVER", {450, 440});
  Text& winnerTwo = Paragraph(world, overTwoPanel, "winnerInfoTowPlayerScreen", "TWO_PLAYER_RESULT", {380, 120}, 70);
  winnerTwo.look.alignment = TextAnchor::MiddleCenter;
  winnerTwo.look.bold = true;
  BindToUiManager(winnerTwo);
  ui::MakeButton(world, "BtnRestartTwoPlayer", overTwoPanel.transform(), {0.5f, 0.5f}, {330, 76}, {0, -50},
                 ButtonStyle::Primary, "PLAY_AGAIN", &match, "RestartGameTwoPlayer");
  ui::MakeButton(world, "BtnHomeTwoPlayer", overTwoPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-home", &match, "GoToHome");

  // Settings: language, music, effects.
  GameObject& settings = Screen(world, "settingsScreen", root, false);
  GameObject& settingsPanel = Dialog(world, settings, "SETTINGS", {450, 470});
  auto row = [&](const char* name, const char* key, float y) {
    GameObject& label = ui::Node(world, name, settingsPanel.transform(), {0, 0.5f}, {200, 50}, {130, y});
    ui::LocalizedLabel(label, key, ui::Look(26, true, TextAnchor::MiddleLeft), ui::TextColor());
  };
  row("LanguageLabel", "LANGUAGE", 95);
  std::vector<std::string> languageNames;
  Localization& localization = world.Get<Localization>();
  for (const std::string& code : Localization::SupportedLocales()) languageNames.push_back(localization.LocaleName(code));
  Dropdown& language = ui::MakeDropdown(world, "language", settingsPanel.transform(), {1, 0.5f}, {190, 56}, {-125, 95},
                                        languageNames);
  row("MusicLabel", "MUSIC", 15);
  Toggle& music = ui::MakeToggle(world, "backgroundMusic", settingsPanel.transform(), {1, 0.5f}, {-90, 15});
  row("SfxLabel", "SOUND_EFFECTS", -65);
  Toggle& effects = ui::MakeToggle(world, "sfx", settingsPanel.transform(), {1, 0.5f}, {-90, -65});
  auto& soundSettings = settings.AddComponent<SoundSettings>();
  soundSettings.backgroundMusic = Ref<Toggle>(&music);
  soundSettings.sfx = Ref<Toggle>(&effects);
  ui::MakeButton(world, "BtnCloseSettings", settingsPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &ui, "OpenCloseSettingsScreen");

  // Credits: the pages of the people whose work the game credits.
  GameObject& credits = Screen(world, "creditsScreen", root, false);
  GameObject& creditsPanel = Dialog(world, credits, "CREDITS", {460, 780}, 0.5f);
  auto& creditsToggle = credits.AddComponent<ScreenToggle>();
  creditsToggle.target = Ref<GameObject>(&credits);
  struct Link {
    const char* name;
    const char* key;
    const char* operation;
  };
  const Link links[] = {{"BtnStudio", "CREDITS_STUDIO", "OnQuorvantClicked"},
                        {"BtnTerms", "CREDITS_TERMS", "OnTermsOfUseClicked"},
                        {"BtnPictures", "CREDITS_PICTURES", "OnPixapayClick"},
                        {"BtnVectors", "CREDITS_VECTORS", "OnVecteezyClick"},
                        {"BtnSounds", "CREDITS_SOUNDS", "OnZapsplatClick"},
                        {"BtnMusic", "CREDITS_MUSIC", "OnVelkaroClicked"},
                        {"BtnEngine", "CREDITS_ENGINE", "OnEngineSiteClicked"}};
  float linkY = 250;
  for (const Link& link : links) {
    ui::MakeButton(world, link.name, creditsPanel.transform(), {0.5f, 0.5f}, {360, 62}, {0, linkY}, ButtonStyle::Secondary,
                   link.key, &ui, link.operation);
    linkY -= 74;
  }
  ui::MakeButton(world, "BtnCloseCredits", creditsPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &creditsToggle, "OpenClose");

  // How to play, for touch and for the mouse.
  GameObject& howMobile = Screen(world, "howToPlayMobileScreen", root, false);
  GameObject& howMobilePanel = Dialog(world, howMobile, "HOW_TO_PLAY", {460, 640});
  Paragraph(world, howMobilePanel, "HowToPlayMobileText", "HOW_TO_PLAY_TOUCH", {390, 330}, 40);
  ui::MakeButton(world, "BtnShowPcHelp", howMobilePanel.transform(), {0.5f, 0.5f}, {330, 62}, {0, -170},
                 ButtonStyle::Secondary, "HOW_TO_PLAY_MOUSE_BUTTON", &ui, "OpenCloseHowToPlayPcScreen");
  ui::MakeButton(world, "BtnCloseHowToPlayMobile", howMobilePanel.transform(), {0.5f, 0}, {84, 88}, {0, 62},
                 ButtonStyle::Icon, "icon-close", &ui, "OpenCloseHowToPlayMobileScreen");
  GameObject& howPc = Screen(world, "howToPlayPcScreen", root, false);
  GameObject& howPcPanel = Dialog(world, howPc, "HOW_TO_PLAY", {460, 640});
  Paragraph(world, howPcPanel, "HowToPlayPcText", "HOW_TO_PLAY_MOUSE", {390, 400}, 10);
  ui::MakeButton(world, "BtnCloseHowToPlayPc", howPcPanel.transform(), {0.5f, 0}, {84, 88}, {0, 62}, ButtonStyle::Icon,
                 "icon-close", &ui, "OpenCloseHowToPlayPcScreen");

  // The home screen's round buttons; made last so that their screens exist.
  ui::MakeButton(world, "BtnSettings", home.transform(), {0.2f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon, "icon-settings",
                 &ui, "OpenCloseSettingsScreen");
  ui::MakeButton(world, "BtnHowToPlay", home.transform(), {0.4f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon, "icon-help",
                 &ui, "OpenHowToPlayScreen");
  ui::MakeButton(world, "BtnCredits", home.transform(), {0.8f, 0}, {88, 94}, {0, 150}, ButtonStyle::Icon, "icon-credits",
                 &creditsToggle, "OpenClose");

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
  return built;
}

}  // namespace bq
