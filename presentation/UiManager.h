#pragma once
// UiManager: shows and hides the screens of local play (home, play, tap-if-ready, both game-over
// screens, settings, how-to-play), holds the HUD's name plates and labels, and carries the values
// the localized hand-over and game-over texts read. Callers are the match controller and the
// start-up; it hears the match's events (MatchEvents): the match reports what it decided (a turn
// handed over, a piece placed, a game lost, the scores) and the screens show it. Found as the
// world's UiManager (world.Get<UiManager>()).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/MatchEvents.h"
#include "core/MatchTypes.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace bq {

class BuildSettings;

class Text;
class Button;
class Dropdown;
class LocalizedString;

// Web pages of the credits buttons: settings of the build (--set credits.<name>=URL), read when
// the screens controller awakes. The operations keep their historic names; the pages are those of
// what the game is really made with (the art, sounds and music are the studio's own).
struct CreditsPages {
  // The page of a name (quorvant, termsOfUse, ownArt, font, voices, physics, engineSite);
  // nullptr for an unknown name.
  std::string* Page(std::string_view name);
  static bool IsPageName(std::string_view name);
  // Each page given as the build setting "credits.<name>".
  void ReadBuildSettings(const BuildSettings& build);

  std::string quorvant = "https://quorvant.example/";
  std::string termsOfUse = "https://quorvant.example/binquake/terms";
  std::string ownArt = "https://quorvant.example/";               // OnPixapayClick
  std::string font = "https://dejavu-fonts.github.io/";           // OnVecteezyClick
  std::string voices = "https://github.com/espeak-ng/espeak-ng";  // OnZapsplatClick
  std::string physics = "https://box2d.org/";                     // OnVelkaroClicked
  std::string engineSite = "https://www.libsdl.org/";
};

class UiManager : public ComponentOf<UiManager>, public MatchListener {
 public:
  // Set by the scene.
  Ref<GameObject> homeScreen;
  Ref<GameObject> btnShare;
  Ref<GameObject> playScreen;
  Ref<Text> tmpPlayer1;
  Ref<GameObject> player1;
  Ref<Text> tmpPlayer2;
  Ref<GameObject> player2;
  Ref<Button> btnTapIfReady;
  Ref<Text> tmpTapIfReady;
  Ref<Text> tmpScorePlayer1;
  Ref<Text> tmpScorePlayer2;
  Ref<GameObject> onePlayerGameOverScreen;
  Ref<Text> winnerInfoOnePlayerScreen;
  Ref<GameObject> twoPlayerGameOverScreen;
  Ref<Text> winnerInfoTowPlayerScreen;
  Ref<GameObject> btnRetryWithSupport;
  Ref<GameObject> settingsScreen;
  Ref<Dropdown> language;
  Ref<GameObject> howToPlayPcScreen;
  Ref<GameObject> howToPlayMobileScreen;
  Ref<GameObject> creditsScreen;
  // The pause button shows with the play screen, and gives way to the pause screen.
  Ref<GameObject> btnPause;
  Ref<GameObject> pauseScreen;
  Ref<LocalizedString> currentLocalizedString;

  // Read by the localized entries of the game-over and tap-if-ready texts.
  std::string winningPlayer;
  std::int32_t player1Score = 0;
  std::int32_t player2Score = 0;
  std::string currentPlayer;

  CreditsPages creditsPages;

  void OpenHomeScreen();
  void CloseHomeScreen();
  void OpenPlayScreen();
  void ClosePlayScreen();
  void OpenOnePlayerGameOverScreen();
  void CloseOnePlayerGameOverScreen();
  void OpenTwoPlayerGameOverScreen();
  void CloseTwoPlayerGameOverScreen();
  void OpenCloseSettingsScreen();
  void OpenCloseHowToPlayPcScreen();
  void OpenCloseHowToPlayMobileScreen();
  void OpenHowToPlayScreen();
  void OpenCloseCreditsScreen();
  void OpenPauseScreen();
  void ClosePauseScreen();

  void SetPlayer1Text(const std::string& txt);
  void SetPlayer2Text(const std::string& txt);
  void SetPlayer1Score(const std::string& _txt);
  void SetPlayer2Score(const std::string& _txt);
  void SetPlayer1Active();
  void SetPlayer2Active();
  void SetPlayer1Inactive();
  void SetPlayer2Inactive();

  void ShowTapIfReadyScreen(PlayerState _player);
  void setCustomTextToTapIfReadyScreen(const std::string& _txt);
  void HiedTapIfReadyScreen();
  void DisableBtnTapIfReady(bool _disable);
  void SetOnePlayerWinnerInfoText(PlayerState _player, int _player1Score, int _player2Score);
  void SetTwoPlayerWinnerInfoText(PlayerState _player, int _player1Score, int _player2Score);

  void OnQuorvantClicked();
  void OnTermsOfUseClicked();
  void OnPixapayClick();
  void OnVecteezyClick();
  void OnZapsplatClick();
  void OnVelkaroClicked();
  void OnEngineSiteClicked();

  // Match events.
  void OnLanguageSetUp(int dropdownPosition) override;
  void OnMatchPrepared(GameMode mode) override;
  void OnTurnHandedOver(PlayerState player) override;
  void OnPiecePlaced(GameMode mode, PlayerState player) override;
  void OnNextTurnOffered(PlayerState player) override { ShowTapIfReadyScreen(player); }
  void OnNextTurnTaken(GameMode mode) override;
  void OnScoresChanged(GameMode mode, PlayerState scorer, std::int32_t player1Score,
                       std::int32_t player2Score) override;
  void OnGameLost(GameMode mode, PlayerState loser, std::int32_t player1Score, std::int32_t player2Score) override;
  void OnScoresReset(GameMode mode, std::int32_t player1Score, std::int32_t player2Score) override;
  void OnGameRestarting(GameMode mode) override;
  void OnWentHome(GameMode mode) override;
  void OnComputerThinking(ComputerThought thought, std::int32_t scansLeft) override;
  void OnMatchPaused() override { OpenPauseScreen(); }
  void OnMatchResumed() override { ClosePauseScreen(); }
  void OnPausedMatchLeft() override { ClosePauseScreen(); }

  void Awake() override;
  void Start() override;
  void Dump(nlohmann::json& out) const override;
};

}  // namespace bq
