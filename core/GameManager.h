#pragma once
// GameManager: the match controller of local play, the hub of a match. It owns the match state
// (mode, game state, whose turn, scores), the catalogue of piece templates, the pieces of the
// current game and the routines that drive a turn. It reports what it decides through the world's
// MatchEvents (core/MatchEvents.h): the screens, the sound, analytics and the rating dialog
// subscribe, and the match includes none of them.
//
// Its operations live in several files by concern: the turn loop (GameManager.cpp), losing,
// scoring, restart and revive (GameManagerLosing.cpp), start-up, language and rating
// (GameManagerStartup.cpp), and the computer's continue decision (GameManagerAiDecision.cpp).
// OnlineGameManager derives from it and overrides the virtual operations.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/MatchTypes.h"
#include "core/PieceDraw.h"
#include "core/PieceReports.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class Dropdown;
class TurnClock;

class GameManager : public Component, public PieceReports {
 public:
  static constexpr const char* LANGUAGE_SETTING_KEY = "language_setting_key";
  static constexpr const char* APP_OPEN_COUNTS = "app_open_counts";

  std::unique_ptr<Component> Clone() const override { return std::make_unique<GameManager>(*this); }

  // Set by the scene.
  std::vector<ItemStruct> itemList;
  std::vector<Ref<GameObject>> itemInPath;  // element 0: the spawn point
  Ref<GameObject> itemExplodeAnim;
  Ref<GameObject> aiPlayer;  // template carrying AIPlayer2
  // Whether this controller runs the home scene's start-up (the online scene's does not).
  bool runsStartUp = true;

  std::string lang;
  GameState gameState = GameState::GameOver;
  PlayerState currentPlayer = PlayerState::Idle;
  GameMode gameMode = GameMode::Idle;
  std::int32_t player1Score = 0;
  std::int32_t player2Score = 0;
  std::vector<ItemStruct> itemsInScene;
  std::array<RoutineHandle, 2> playGamesCoroutines{};
  // The order of the pieces (its own stream, one piece ahead of the piece in play).
  PieceDraw pieceDraw;

  // The catalogue entry of the piece that comes next (the HUD's preview); none outside a match.
  const ItemStruct* NextPiece() const;

  void SetTochControlActive(bool active) { isTochControlActive = active; }
  bool AItestRun = false;

  // ---- what its pieces report and ask (PieceReports) ----
  GameMode PieceGameMode() const override { return gameMode; }
  bool HearsPieces() const override { return !AItestRun; }
  bool IsGamePlaying() const override { return gameState == GameState::Playing; }
  void PiecePlaced(GameObject& piece) override { OnItemPlaced(piece); }
  // LostGame leaves the Playing state, so one loss counts however many pieces fall.
  void PieceFellOut() override {
    if (IsGamePlaying()) LostGame();
  }
  bool IsTochControlActive() const override { return isTochControlActive; }

  // ---- turn loop ----
  void PrepareGame1PlayerMode();
  void PrepareGame2PlayerMode();
  void StartGame();
  void GenerateProduct();
  virtual void OnItemReady(ItemStruct _mItem);
  virtual void OnItemPlaced(GameObject& _item);
  virtual void ContineuNextPlayer();

  // ---- losing, scoring, restart, revive ----
  void LostGame();
  void RestartGameOnePlayerWithSupport();
  void RestartGameOnePlayer();
  void ReviveGameOnePlayer();
  void RestartGameTwoPlayer();
  void ResetToZeroTwoPlayer(bool _resetPlayerScore);
  virtual void GoToHome();
  void PlayOnline();
  virtual void LostGameOnline(PlayerState _winner);

  // ---- start-up, language, rating ----
  void OnLanguageValueChanged(Dropdown& _target);
  Routine LoadBannerTiemout();

  // ---- the turn clock (GameManagerClock.cpp) ----
  // The clock of `player`'s turn ran out on the device that decides (see core/TurnClock.h).
  virtual void TurnClockRanOut(PlayerState player);
  // The player on turn forfeits the game: they lose it, as if their piece had fallen out.
  virtual void ForfeitGame(PlayerState loser);

  // ---- the computer's continue decision ----
  Routine AIdecisonForTakeNexTurnOrNot();

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void Update() override;
  void Dump(nlohmann::json& out) const override;

 protected:
  bool isTochControlActive = false;

  // Registers the operations that screen controls are bound to (called from Awake).
  virtual void RegisterOperations();
  Routine LetItemAppearOnPos(ItemStruct _mItem);
  // Creates the piece as a networked clone in online mode (the online controller overrides it).
  virtual GameObject* InstantiateOnline(const ItemStruct& record);
  void GenerateNewItemPieceWithDelay(int _delay);
  // The catalogue index of the piece that GenerateProduct creates: the next of the draw here; the
  // online controller's is the piece of the turn that the room's turn message began.
  virtual int TakePieceIndex();
  // Starts the draw with a seed from the game's seeded random numbers (local play).
  void SeedPieceDraw();
  // During play, a piece that has left the screen has fallen out of the bin, however it got
  // there: otherwise it would fall away unseen and leave the game waiting for a placement.
  void LosePiecesThatLeftTheScreen();

  // The world's turn clock, when the scene has one.
  TurnClock* Clock() const;
  // The clock's rules for a match of `mode`, set as the match begins.
  void SetUpTurnClock(GameMode mode);
  // Every frame: a piece let go in time ends its turn's clock.
  virtual void WatchTurnClock();
  // The newest piece of this device is let go, or gone (no piece is held).
  bool NewestPieceLetGo() const;
  // The turn was missed: the held piece drops where it is; the miss is reported, and the third
  // in a row forfeits the game.
  void MissTurn(PlayerState player, std::int32_t missesInARow);

 private:
  void PrepareLocalMatch(GameMode mode);
  void SwitchPlayer();
  Routine ShowTapIfReadyScreen();
  void IncreasePlayersScore(PlayerState _player);
  void OnePlayerLostGame();
  void TwoPlayerLostGame();
  void Restart();
  void Revive();
  void ResetToZeroOnePlayer(bool _resetPlayerScore);
  void ClearBin();
  void StartUp();
  void SetupLanguage();
  void RateMyApp();
};

}  // namespace bq
