/*
 * Shows and hides the screens, labels and name plates in answer to match events and to operations
 * registered by name. The event handlers choose by game mode what changes and then use the same
 * small open, close and set methods as the operations. The result of a game and the name of the
 * next player are kept in fields and not written to a label here. A reference the scene has left
 * unset makes its step a no-op.
 */
#include "presentation/UiManager.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/Input.h"
#include "engine/platform/DesktopOpener.h"
#include "engine/platform/LocalizedString.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "presentation/GameTexts.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

// Show and Hide touch the object only when its state differs, so repeated calls from several
// events do not activate it again.
void Show(const Ref<GameObject>& screen) {
  if (GameObject* object = screen.Get(); object && !object->activeSelf()) object->SetActive(true);
}

void Hide(const Ref<GameObject>& screen) {
  if (GameObject* object = screen.Get(); object && object->activeSelf()) object->SetActive(false);
}

// Works from the object's present state, so one operation both opens and closes a screen.
void Flip(const Ref<GameObject>& screen) {
  if (GameObject* object = screen.Get()) object->SetActive(!object->activeSelf());
}

void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* target = label.Get()) target->SetText(text);
}

// Whose turn it is shows on the name plates: full colour for the player to move, half
// transparent for the other.
void SetPlate(const Ref<GameObject>& plate, const Ref<Text>& name, bool active) {
  // Only the opacity tells the two states apart; the plate stays white and the name black in both.
  float alpha = active ? 1.0f : 0.5019608f;
  if (GameObject* object = plate.Get()) {
    if (auto* image = object->GetComponent<UiImage>()) image->color = Color{1, 1, 1, alpha};
  }
  if (Text* label = name.Get()) label->color = Color{0, 0, 0, alpha};
}

// A page that cannot be opened is only logged, and the game goes on.
void Open(const std::string& url) {
  if (auto status = OpenUrl(url); !status) Log::ErrorF("credits: {}", status.ErrorMessage());
}

}  // namespace

void UiManager::Awake() {
  // A duplicate returns here, before it registers operations or subscribes, so events are not
  // handled twice.
  if (!ClaimSingleInstance(*this)) return;
  RegisterOperation("OpenHomeScreen", [this] { OpenHomeScreen(); });
  RegisterOperation("CloseHomeScreen", [this] { CloseHomeScreen(); });
  RegisterOperation("OpenCloseSettingsScreen", [this] { OpenCloseSettingsScreen(); });
  RegisterOperation("OpenCloseHowToPlayPcScreen", [this] { OpenCloseHowToPlayPcScreen(); });
  RegisterOperation("OpenCloseHowToPlayMobileScreen", [this] { OpenCloseHowToPlayMobileScreen(); });
  RegisterOperation("OpenHowToPlayScreen", [this] { OpenHowToPlayScreen(); });
  RegisterOperation("OpenCloseCreditsScreen", [this] { OpenCloseCreditsScreen(); });
  RegisterOperation("OnQuorvantClicked", [this] { OnQuorvantClicked(); });
  RegisterOperation("OnTermsOfUseClicked", [this] { OnTermsOfUseClicked(); });
  RegisterOperation("OnPixapayClick", [this] { OnPixapayClick(); });
  RegisterOperation("OnVecteezyClick", [this] { OnVecteezyClick(); });
  RegisterOperation("OnZapsplatClick", [this] { OnZapsplatClick(); });
  RegisterOperation("OnVelkaroClicked", [this] { OnVelkaroClicked(); });
  RegisterOperation("OnEngineSiteClicked", [this] { OnEngineSiteClicked(); });
  MatchEvents::Of(world()).Subscribe(Ref<MatchListener>(this));
  creditsPages.ReadBuildSettings(BuildSettings::Of(world()));
}

// A negative position leaves the dropdown's value as it is, but the listener is still attached.
// Every call attaches one more, so this belongs to the set-up and not to later language changes.
void UiManager::OnLanguageSetUp(int dropdownPosition) {
  Dropdown* dropdown = language.Get();
  if (!dropdown) return;
  if (dropdownPosition >= 0) {
    dropdown->SetValueWithoutNotify(dropdownPosition);
    dropdown->RefreshShownValue();
  }
  // Added after the initial value, so setting it did not call the handler.
  dropdown->AddValueChangedListener([self = Ref<UiManager>(this)](int /*value*/) {
    // The handler holds a Ref and not a bare pointer, so a change reported after this component
    // has gone does nothing. The new value is ignored because the match is handed the dropdown
    // itself.
    UiManager* screens = self.Get();
    if (!screens || !screens->language) return;
    if (GameManager* match = screens->world().TryGet<GameManager>()) match->OnLanguageValueChanged(*screens->language);
  });
}

void UiManager::OnMatchPrepared(GameMode mode) {
  CloseHomeScreen();
  OpenPlayScreen();
  SetPlayer1Text("Player1");
  SetPlayer2Text(mode == GameMode::TwoPlayer ? "Player2" : "Computer");
  SetPlayer1Score("0");
  SetPlayer2Score("0");
}

// Both plates are set on each change, so they cannot both look active. Any other state, such as
// Idle, leaves them as they are.
void UiManager::OnTurnHandedOver(PlayerState player) {
  if (player == PlayerState::Player1) {
    SetPlayer1Active();
    SetPlayer2Inactive();
  } else if (player == PlayerState::Player2) {
    SetPlayer2Active();
    SetPlayer1Inactive();
  }
}

// The argument means "disable": a piece of Player1 gives true and locks the button, and the
// computer's piece gives false and frees it.
void UiManager::OnPiecePlaced(GameMode mode, PlayerState player) {
  // In one-player play the tap for the next turn waits for the computer's piece.
  if (mode == GameMode::OnePlayer) DisableBtnTapIfReady(player != PlayerState::Player2);
}

void UiManager::OnNextTurnTaken(GameMode mode) {
  if (mode == GameMode::OnePlayer || mode == GameMode::TwoPlayer) HiedTapIfReadyScreen();
}

// Only the scorer's own plate is rewritten, and an online score changes neither.
void UiManager::OnScoresChanged(GameMode mode, PlayerState scorer, std::int32_t player1Score,
                                std::int32_t player2Score) {
  if (scorer == PlayerState::Player1 && mode != GameMode::Online) {
    SetPlayer1Text("Player1:");
    SetPlayer1Score(std::to_string(player1Score));
  } else if (scorer == PlayerState::Player2 && (mode == GameMode::OnePlayer || mode == GameMode::TwoPlayer)) {
    // The computer's plate counts its wins like the player's, on to any revive.
    SetPlayer2Text(mode == GameMode::TwoPlayer ? "Player2" : "Computer");
    SetPlayer2Score(std::to_string(player2Score));
  }
}

void UiManager::OnGameLost(GameMode mode, PlayerState loser, std::int32_t player1Score, std::int32_t player2Score) {
  if (mode == GameMode::OnePlayer) {
    // The result is stored before the game-over screen opens, so whatever becomes active with that
    // screen finds the new winner and scores.
    SetOnePlayerWinnerInfoText(loser, player1Score, player2Score);
    ClosePlayScreen();
    OpenOnePlayerGameOverScreen();
  } else if (mode == GameMode::TwoPlayer) {
    SetTwoPlayerWinnerInfoText(loser, player1Score, player2Score);
    ClosePlayScreen();
    OpenTwoPlayerGameOverScreen();
    // The prompt has an object of its own, so closing the play screen is not relied on to hide it.
    HiedTapIfReadyScreen();
  }
}

void UiManager::OnScoresReset(GameMode mode, std::int32_t player1Score, std::int32_t player2Score) {
  if (mode != GameMode::OnePlayer && mode != GameMode::TwoPlayer) return;
  // The player's last piece may have left the button locked with no computer piece to follow, so
  // it is freed for the new game.
  if (mode == GameMode::OnePlayer) DisableBtnTapIfReady(false);
  SetPlayer1Text("Player1");
  SetPlayer2Text(mode == GameMode::TwoPlayer ? "Player2" : "Computer");
  SetPlayer1Score(std::to_string(player1Score));
  SetPlayer2Score(std::to_string(player2Score));
  HiedTapIfReadyScreen();
}

void UiManager::OnGameRestarting(GameMode mode) {
  if (mode == GameMode::OnePlayer) CloseOnePlayerGameOverScreen();
  if (mode == GameMode::TwoPlayer) CloseTwoPlayerGameOverScreen();
  // OnGameLost closed the play screen in the local modes, so it has to be opened again here.
  OpenPlayScreen();
}

void UiManager::OnWentHome(GameMode mode) {
  // Leaving an online match changes no screen here.
  if (mode != GameMode::OnePlayer && mode != GameMode::TwoPlayer) return;
  if (mode == GameMode::OnePlayer) CloseOnePlayerGameOverScreen();
  if (mode == GameMode::TwoPlayer) CloseTwoPlayerGameOverScreen();
  ClosePlayScreen();
  OpenHomeScreen();
}

// Shares the label and button of the turn prompt. Every thought other than HardDecision gets the
// ordinary thinking text, and the number of scans left fills the "brain" placeholder.
void UiManager::OnComputerThinking(ComputerThought thought, std::int32_t scansLeft) {
  const char* key = thought == ComputerThought::HardDecision ? "AI_HARD_DECISION" : "AI_THINKING";
  setCustomTextToTapIfReadyScreen(GameText(world(), key, {{"brain", static_cast<int>(scansLeft)}}));
}

void UiManager::Start() {
  // The display stays on while the game runs.
  if (auto* graphics = world().TryGet<Graphics>()) graphics->SetScreenSaverEnabled(false);
}

void UiManager::Dump(nlohmann::json& out) const {
  // Keeps a duplicate from overwriting the entries of the registered instance.
  if (!world().services().Is(*this)) return;
  nlohmann::json screens;
  auto screen = [&](const char* field, const Ref<GameObject>& object) {
    // Unset references are left out, so a missing key means "not in this scene" and false means
    // "hidden".
    if (object) screens[field] = object->activeSelf();
  };
  screen("homeScreen", homeScreen);
  screen("playScreen", playScreen);
  if (btnTapIfReady) {
    screens["btnTapIfReady"] = btnTapIfReady->gameObject().activeSelf();
    // Reported apart from the active state, because DisableBtnTapIfReady locks the button without
    // hiding it.
    screens["btnTapIfReadyEnabled"] = btnTapIfReady->enabled();
  }
  screen("onePlayerGameOverScreen", onePlayerGameOverScreen);
  screen("twoPlayerGameOverScreen", twoPlayerGameOverScreen);
  screen("settingsScreen", settingsScreen);
  screen("howToPlayPcScreen", howToPlayPcScreen);
  screen("howToPlayMobileScreen", howToPlayMobileScreen);
  screen("btnRetryWithSupport", btnRetryWithSupport);
  screen("creditsScreen", creditsScreen);
  screen("btnPause", btnPause);
  screen("pauseScreen", pauseScreen);
  out["screens"] = screens;
  nlohmann::json labels;
  auto label = [&](const char* field, const Ref<Text>& text) {
    if (text) labels[field] = text->text();
  };
  label("tmpPlayer1", tmpPlayer1);
  label("tmpPlayer2", tmpPlayer2);
  label("tmpScorePlayer1", tmpScorePlayer1);
  label("tmpScorePlayer2", tmpScorePlayer2);
  label("tmpTapIfReady", tmpTapIfReady);
  label("winnerInfoOnePlayerScreen", winnerInfoOnePlayerScreen);
  label("winnerInfoTowPlayerScreen", winnerInfoTowPlayerScreen);
  out["labels"] = labels;
  if (language) out["language"] = language->value();
}

void UiManager::OpenHomeScreen() { Show(homeScreen); }
void UiManager::CloseHomeScreen() { Hide(homeScreen); }
// The pause button is an object of its own and has to follow the play screen, here and in
// ClosePlayScreen.
void UiManager::OpenPlayScreen() {
  Show(playScreen);
  Show(btnPause);
}
void UiManager::ClosePlayScreen() {
  Hide(playScreen);
  Hide(btnPause);
}
void UiManager::OpenOnePlayerGameOverScreen() { Show(onePlayerGameOverScreen); }
void UiManager::CloseOnePlayerGameOverScreen() { Hide(onePlayerGameOverScreen); }
void UiManager::OpenTwoPlayerGameOverScreen() { Show(twoPlayerGameOverScreen); }
void UiManager::CloseTwoPlayerGameOverScreen() { Hide(twoPlayerGameOverScreen); }
void UiManager::OpenCloseSettingsScreen() { Flip(settingsScreen); }
void UiManager::OpenCloseHowToPlayPcScreen() { Flip(howToPlayPcScreen); }
void UiManager::OpenCloseHowToPlayMobileScreen() { Flip(howToPlayMobileScreen); }
// A player whose last press was a mouse click, a key or a pad button gets the desktop controls at
// once; a finger on the screen gets the touch help, which leads on to the desktop help.
void UiManager::OpenHowToPlayScreen() {
  const Input* input = world().TryGet<Input>();
  bool desktop = input && (input->UsesMouse() || input->UsesControls());
  // Without a desktop screen in the scene, or without an Input, the touch help is shown.
  const Ref<GameObject>& first = desktop && howToPlayPcScreen ? howToPlayPcScreen : howToPlayMobileScreen;
  if (GameObject* screen = first.Get()) screen->SetActive(true);
}

void UiManager::OpenCloseCreditsScreen() { Flip(creditsScreen); }

// The pause button is hidden while the pause screen is up, so it cannot be pressed a second time.
void UiManager::OpenPauseScreen() {
  Show(pauseScreen);
  Hide(btnPause);
}

void UiManager::ClosePauseScreen() {
  Hide(pauseScreen);
  // The match may have been left from the pause screen. The button then stays hidden, since there
  // is no game to pause.
  if (GameObject* play = playScreen.Get(); play && play->activeSelf()) Show(btnPause);
}

// The plates show the fixed names in the player's language.
void UiManager::SetPlayer1Text(const std::string& txt) {
  SetText(tmpPlayer1, ShownPlayerName(world(), NameUse::Plate, txt));
}
void UiManager::SetPlayer2Text(const std::string& txt) {
  SetText(tmpPlayer2, ShownPlayerName(world(), NameUse::Plate, txt));
}
void UiManager::SetPlayer1Score(const std::string& _txt) { SetText(tmpScorePlayer1, _txt); }
void UiManager::SetPlayer2Score(const std::string& _txt) { SetText(tmpScorePlayer2, _txt); }
void UiManager::SetPlayer1Active() { SetPlate(player1, tmpPlayer1, true); }
void UiManager::SetPlayer2Active() { SetPlate(player2, tmpPlayer2, true); }
void UiManager::SetPlayer1Inactive() { SetPlate(player1, tmpPlayer1, false); }
void UiManager::SetPlayer2Inactive() { SetPlate(player2, tmpPlayer2, false); }

// The argument is the player who has just moved, and the prompt is for the other one. After
// Player1 in a two-player game currentPlayer becomes "Player 2", against the computer "Computer";
// after Player2, or from Idle at the start, it is Player1's turn.
void UiManager::ShowTapIfReadyScreen(PlayerState _player) {
  if (Text* label = tmpTapIfReady.Get()) {
    currentLocalizedString = Ref<LocalizedString>(label->gameObject().GetComponent<LocalizedString>());
  }
  if (Button* button = btnTapIfReady.Get()) button->gameObject().SetActive(true);
  switch (_player) {
    case PlayerState::Idle:
    case PlayerState::Player2: currentPlayer = "player1"; break;
    case PlayerState::Player1: {
      GameManager* match = world().TryGet<GameManager>();
      currentPlayer = match && match->gameMode == GameMode::TwoPlayer ? "Player 2" : "Computer";
      break;
    }
  }
  // Must come last, so that the refresh runs with the new currentPlayer and not with that of the
  // turn before.
  if (LocalizedString* binding = currentLocalizedString.Get()) binding->RefreshString();
}

// Writes straight to the label and leaves currentPlayer alone. The button is made visible but not
// enabled, so a prompt locked by OnPiecePlaced stays locked while the computer thinks.
void UiManager::setCustomTextToTapIfReadyScreen(const std::string& _txt) {
  if (Button* button = btnTapIfReady.Get(); button && !button->gameObject().activeSelf()) {
    button->gameObject().SetActive(true);
  }
  SetText(tmpTapIfReady, _txt);
}

void UiManager::HiedTapIfReadyScreen() {
  if (Button* button = btnTapIfReady.Get(); button && button->gameObject().activeSelf()) {
    button->gameObject().SetActive(false);
  }
}

// The flag is inverted on its way to the button: true locks it and false frees it. Its visibility
// does not change.
void UiManager::DisableBtnTapIfReady(bool _disable) {
  if (Button* button = btnTapIfReady.Get()) button->SetEnabled(!_disable);
}

// The argument is the loser, so the other side is stored as the winner: a loss of Player1 gives
// "Computer". Any other state keeps the previous winner's name but still takes the new scores.
void UiManager::SetOnePlayerWinnerInfoText(PlayerState _player, int _player1Score, int _player2Score) {
  player1Score = _player1Score;
  player2Score = _player2Score;
  if (_player == PlayerState::Player1) winningPlayer = "Computer";
  if (_player == PlayerState::Player2) winningPlayer = "Player 1";
}

// As above the loser is passed in, but a loss of Player1 makes "Player 2" the winner.
void UiManager::SetTwoPlayerWinnerInfoText(PlayerState _player, int _player1Score, int _player2Score) {
  player1Score = _player1Score;
  player2Score = _player2Score;
  if (_player == PlayerState::Player1) winningPlayer = "Player 2";
  if (_player == PlayerState::Player2) winningPlayer = "Player 1";
}

// Maps a page's name to its field so that it can be written through the pointer. An unknown name
// gives null, which IsPageName uses as its test. The pointer is valid only as long as this object.
std::string* CreditsPages::Page(std::string_view name) {
  return name == "quorvant"     ? &quorvant
         : name == "termsOfUse" ? &termsOfUse
         : name == "ownArt"     ? &ownArt
         : name == "font"       ? &font
         : name == "voices"     ? &voices
         : name == "physics"    ? &physics
         : name == "engineSite" ? &engineSite
                                : nullptr;
}

// The temporary object serves only the lookup; its pointer is compared before the object is
// destroyed and never kept.
bool CreditsPages::IsPageName(std::string_view name) { return CreditsPages().Page(name) != nullptr; }

void CreditsPages::ReadBuildSettings(const BuildSettings& build) {
  for (std::string_view name : {"quorvant", "termsOfUse", "ownArt", "font", "voices", "physics", "engineSite"}) {
    std::string key = "credits." + std::string(name);
    // A missing key keeps the address the field already has. The pointer is used without a test,
    // so each name in this list must also be known to Page; a name added only here would
    // dereference null.
    if (build.Has(key)) *Page(name) = build.Get(key);
  }
}

// In these handlers the field that is read, not the method's name, decides which page opens.
void UiManager::OnQuorvantClicked() { Open(creditsPages.quorvant); }
void UiManager::OnTermsOfUseClicked() { Open(creditsPages.termsOfUse); }
void UiManager::OnPixapayClick() { Open(creditsPages.ownArt); }
void UiManager::OnVecteezyClick() { Open(creditsPages.font); }
void UiManager::OnZapsplatClick() { Open(creditsPages.voices); }
void UiManager::OnVelkaroClicked() { Open(creditsPages.physics); }
void UiManager::OnEngineSiteClicked() { Open(creditsPages.engineSite); }

}  // namespace bq
