#pragma once
// OnlineGameManager: the match controller of the online match scene, derived from GameManager.
// It reuses the piece creation and appearance of the turn loop and the loss handling of local
// play, and replaces the hand-over between turns by messages through the room service. Both
// devices run it; each serves one player (the room's master client is Player1), creates only its
// own player's pieces (networked clones) and learns of the other player's moves from the room.
//
// Wire protocol (everything that reaches the other device):
//   raised event 2 (CONTINEU_NEXT_PLAYER_EVENT_CODE), reliable, to every player, the sender too:
//     [int32 p, int32 turnsBegun]  p = the sender's currentPlayer when its tap-if-ready button
//                was pressed (1 the master client, 2 the other player); not read in a game's first
//                message. turnsBegun: the turn messages that had begun a turn in this match when
//                it was sent; a message for a turn that has begun since (two messages for one
//                tap, the master's and the tapper's, crossed) is ignored. Optional.
//   raised event 1 (ON_ITEM_PLACED_EVENT_CODE): reserved, never sent; it and every other code
//     are ignored on receipt. A payload that is not an array whose first element is a 32-bit
//     integer is ignored.
//   player properties: "playerReady" (bool: ready for the next game) and, from the master
//     client, "beginCustomProperty" (bool: the master client begins the first game). The whole
//     local table (the session's playerReadyHashtable) is sent each time.
//   remote calls on a networked piece, to the others, from the piece's owner only:
//     "OnlineProductCollided" (no arguments): the piece is placed on the owner's device: it has
//       touched the pile or the bin and the owner's pile has come to rest after that (the other
//       device offers the hand-over on it);
//     "OnlineTriggerEnter" ([int32 loser]): the piece ended the game on the owner's device; the
//     argument names the player who lost there, so that both devices score the same player.
//   networked clones of the piece templates (at (0, 4, 0), no rotation) and of "ItemExplodeAnim".
//   raised event 4 (MATCH_STATE_REQUEST_EVENT_CODE), reliable, to the others, no payload: sent by
//     a device that has rejoined the room after a dropped connection.
//   raised event 3 (MATCH_STATE_EVENT_CODE), reliable, to the others: the answer of the device
//     that stayed in the room:
//     [int32 phase, int32 currentPlayer, int32 player1Score, int32 player2Score, int32 lastLoser,
//      int32 turnsBegun]
//     phase: 0 a game waits for its first turn message, 1 a piece is in play, 2 a placed piece
//     waits for the hand-over, 3 the game is over. turnsBegun: the turn messages that began a
//     turn in this match (the place in the order of pieces; a sender without it is taken to agree).
//     The returning device takes the match from it, except for a placement of its own that the
//     answer does not show yet (the connection dropped while its pile settled, so the report was
//     lost): it sends that report again.
//   raised event 5 (TURN_CLOCK_EVENT_CODE), reliable, to the others: the turn clock
//     (core/TurnClock.h), [int32 kind, int32 player, int32 msLeft, int32 missesInARow]:
//     kind 0 Ready, from the device whose player is on turn: the piece is in that player's hands
//       (the master client then starts the turn's clock);
//     kind 1 Running, from the master client: the player's clock runs with msLeft (at its start,
//       every second, and when it goes on after a dropped connection); the other device shows it;
//     kind 2 LetGo, from either device about its own player: the piece was let go in time;
//     kind 3 RanOut, from the master client: the clock ran out, the player on turn missed it
//       (missesInARow, the master's count); that player's device drops the held piece where it
//       is, and at TurnClock::MISSES_TO_FORFEIT misses the player forfeits the game on both.
//     kind 4 HandOverRanOut, from the master client: nobody tapped the hand-over (or the first
//       turn of a game, the only kind heeded before that game's first turn message) in
//       TurnClock::TURN_SECONDS (msLeft and missesInARow 0); the device of `player`, who moves
//       next, sends the turn message as if its player had tapped (the piece comes into that
//       player's hands and the turn's clock starts; an untaken turn is then missed on the clock).
//     The master client's clock decides; the time goes as remaining milliseconds, never as a
//     point on a wall clock. While either device's connection is down the clock is held. A Ready
//     may be lost while a connection is down: the device on turn says it again once the
//     connection is whole and its clock does not run (the master heeds one Ready per turn).
//     The master does not wait on the other device for ever (OnlineGameManagerOwedSteps.cpp):
//     when that device leaves a step of its own undone for TurnClock::TURN_SECONDS (the turn it
//     was told to take, the Ready of a turn that is its player's, the placement of a piece its
//     clock has dropped or that was let go), the master takes the step itself: it sends the turn
//     message, starts the turn's clock, or offers the hand-over as after a placement.
//
// The order of pieces is the same on both devices without a message of its own: the draw is
// seeded by the room's name, and each turn message that begins a turn (the first of a game, and
// each hand-over) takes the next piece on both; the device whose player moves creates it, and
// both show the one after it.
//
// A dropped connection (the room keeps a player's seat for its player time-to-live, see
// RoomSession::PlayerTtlMs): the dropped device shows that it is reconnecting and tries to rejoin
// until that time is up, then returns to the lobby with a message; the other device shows that
// it waits, and wins by forfeit when the player does not come back. Leaving on purpose (the leave
// button, the lobby button) gives the seat up at once, and the other device wins by forfeit.
//
// Files: OnlineGameManager.cpp (creation, start-up, room callbacks, ready handshake, disconnects),
// OnlineGameManagerTurns.cpp (turn message, pieces), OnlineGameManagerEnd.cpp (end of a game,
// rematch, way back to the lobby), OnlineGameManagerRejoin.cpp (dropped connections, forfeits,
// leaving), OnlineGameManagerClock.cpp (the turn clock), OnlineGameManagerOwedSteps.cpp (a
// silent device cannot stall the match). Main thread only.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "roomservice/client/RoomClient.h"

namespace bq {

class RoomSession;

class OnlineGameManager : public GameManager, public roomservice::RoomClientListener {
 public:
  static constexpr std::uint8_t ON_ITEM_PLACED_EVENT_CODE = 1;
  static constexpr std::uint8_t CONTINEU_NEXT_PLAYER_EVENT_CODE = 2;
  static constexpr std::uint8_t MATCH_STATE_EVENT_CODE = 3;
  static constexpr std::uint8_t MATCH_STATE_REQUEST_EVENT_CODE = 4;
  static constexpr std::uint8_t TURN_CLOCK_EVENT_CODE = 5;
  // How often the master client sends the time left of a running turn clock.
  static constexpr double TURN_CLOCK_SYNC_SECONDS = 1.0;
  static constexpr const char* PLAYER_READY_CUSTOM_PROPERTY_KEY = "playerReady";
  static constexpr const char* BEGIN_CUSTOM_PROPERTY_KEY = "beginCustomProperty";
  static constexpr int LOBBY_SCENE = 1;
  static constexpr int HOME_SCENE = 0;
  // How long a way back to the lobby waits for the room to confirm the leave before it goes.
  static constexpr int LEAVE_WAIT_MS = 2000;
  // How often a dropped device tries to rejoin while the room keeps its seat.
  static constexpr double REJOIN_RETRY_SECONDS = 1.5;

  // Where a game stands, as the match state message carries it.
  enum class MatchPhase : std::int32_t { FirstTurn = 0, PieceInPlay = 1, HandOver = 2, GameOver = 3 };
  // The turn clock message's kinds (event 5).
  enum class ClockMessage : std::int32_t { Ready = 0, Running = 1, LetGo = 2, RanOut = 3, HandOverRanOut = 4 };

  std::unique_ptr<Component> Clone() const override { return std::make_unique<OnlineGameManager>(*this); }

  // The players as the room knows them. Copies of the room's records: they stay readable after
  // a player has left (the live records are looked up by actor number).
  roomservice::Player mLocalPlayer;
  roomservice::Player mRemotePlayer;
  std::vector<roomservice::Player> playersInRoom;
  PlayerState myPlayerState = PlayerState::Idle;
  bool isMaster = false;
  bool isFirstRound = true;
  bool isFirstTurn = true;
  bool isMasterPlayerReadyToPlay = false;
  bool isOtherPlayerReadyToPlay = false;
  bool hasContineuNextPlayerClicked = false;
  // The rematch button has been pressed since the last game ended (it acts once per game).
  bool hasAskedForRematch = false;
  // The user id of the room's master client when the match began: the roles stay with the
  // players even when the room hands the master role on while a player is away.
  std::string masterUserId;
  // The room's player time-to-live: how long a dropped player may rejoin (0 not at all, -1 always).
  int seatTtlMs = 0;
  // A placed piece waits for the hand-over (from the placement until the next turn message).
  bool isHandOverPending = false;
  // This device's piece has touched the pile or the bin, and the pile has not come to rest since:
  // the hand-over waits. A turn message that arrives meanwhile is held until the pile rests (the
  // piece may still fall out, the loss of this device's player).
  bool isOwnPlacementSettling = false;
  // The player who lost the last game (Idle before the first loss).
  PlayerState lastLoser = PlayerState::Idle;
  // The other player's connection dropped; the room keeps the seat for a while.
  bool isOpponentAway = false;
  // The other player is gone for good (left, or did not come back in time).
  bool hasOpponentLeft = false;
  // This device lost its connection and tries to rejoin the room.
  bool isReconnecting = false;
  // The way back to the lobby has begun; nothing else is started any more.
  bool isLeaving = false;

  // ---- protocol ----
  void RE_ContineuNextPlayerOnClick(const roomservice::EventData& event);
  void PrepareGameOnlineMode();
  void OnItemReady(ItemStruct _mItem) override;
  void OnItemPlaced(GameObject& _item) override;
  void ContineuNextPlayer() override;

  // ---- end of a game, rematch ----
  void LostGameOnline(PlayerState _winner) override;
  void RestartGameOnlineMode();
  void GotoLobby();
  // The leave button of the play screen: gives the seat up and goes back to the lobby.
  void LeaveMatch();
  // A piece ended the game (the owner's trigger or top-zone check, or the owner's remote call):
  // counts only while a game is being played, so one loss is counted once on each device.
  // `loser` is the player who lost on the device that saw it; both devices then score alike.
  void EndGameByPiece(std::optional<PlayerState> loser);

  // ---- the turn clock (OnlineGameManagerClock.cpp) ----
  // The master client's clock ran out: it tells the other device and applies its decision.
  void TurnClockRanOut(PlayerState player) override;
  // Both devices end the game: the player who missed three turns in a row loses it.
  void ForfeitGame(PlayerState loser) override;
  void OnTurnClockMessage(const roomservice::EventData& event);

  // ---- disconnects ----
  void LogDisconnectCauses(roomservice::DisconnectCause cause);
  // Where the game stands on this device.
  MatchPhase CurrentPhase() const;
  // The returning device takes the match from the device that stayed (event 3).
  void AdoptMatchState(const roomservice::EventData& event);

  RoomSession& Session();

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void Dump(nlohmann::json& out) const override;

  // Room callbacks.
  void OnEvent(const roomservice::EventData& event) override;
  void OnPlayerPropertiesUpdate(const roomservice::Player& targetPlayer,
                                const roomservice::Table& changedProps) override;
  void OnPlayerEnteredRoom(const roomservice::Player& newPlayer) override;
  void OnPlayerLeftRoom(const roomservice::Player& otherPlayer) override;
  void OnLeftRoom() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(short returnCode, const std::string& message) override;
  void OnConnectedToMaster() override;
  void OnDisconnected(roomservice::DisconnectCause cause) override;

 protected:
  void RegisterOperations() override;
  GameObject* InstantiateOnline(const ItemStruct& record) override;
  void WatchTurnClock() override;
  int TakePieceIndex() override;

 private:
  void StartOnlineGame();
  void ContineuWithDelay();
  // Once this device's pile rests after its piece's contact: the hand-over is offered here and on
  // the other device, and a turn message held meanwhile takes effect.
  Routine OfferHandOverOnceAtRest(Ref<GameObject> piece);
  void OfferHandOver();
  // This device's placement went out while its connection was down (or went down with it): the
  // newest piece, this device's, reports it once more.
  void ReportOwnPlacementAgain();
  const roomservice::Player& GetPlayerwhersTurnItIs() const;
  const roomservice::Player& MasterPlayer() const;
  const roomservice::Player& OtherPlayer() const;
  void PublishLocalProperties();
  // Notes who is the room's master client and the room's seat time, once, at the match's first
  // look at the room.
  void KeepMasterUserId();
  Routine SetWinnerText(PlayerState _winner);
  void ResetToZeroOnlineMode(bool _resetPlayerScore);
  bool CanRecoverFromDisconnect(roomservice::DisconnectCause cause);
  void Recover();
  // Both players ready: the next game starts (the ready handshake's last step).
  void StartNextGame();
  // Readiness changes the room passed on while a connection was down arrive as player records,
  // not as property updates: the flags are read from the records again.
  void ReadReadinessFromRoom();

  // Dropped connections, forfeits, leaving (OnlineGameManagerRejoin.cpp).
  bool IsRemote(const roomservice::Player& player);
  void OnOpponentAway();
  void OnOpponentBack();
  // The other player is gone for good: the local player wins by forfeit.
  void OnOpponentGone(bool wasAway);
  // The text entry that says how the other player went.
  const char* OpponentGoneKey() const;
  void StartReconnecting();
  Routine KeepRejoining();
  void OnRejoined();
  // The match cannot go on on this device: back to the lobby with `noticeKey`'s text.
  void GiveUpMatch(const std::string& noticeKey);
  // Leaves the room for good (the left-room handler loads the lobby), or loads the lobby at once
  // when there is no room to leave; a leave the room never confirms loads it after a while.
  void ReturnToLobby();
  void SendMatchState();
  // The turn clock (OnlineGameManagerClock.cpp). The clock's rules for the game about to begin.
  void SetUpOnlineTurnClock();
  // This device's player has the piece in hand: the master client starts the clock, the other
  // device asks it to.
  void TurnClockPieceReady();
  // The master client: `player`'s turn clock starts (or goes on) and the other device hears it.
  void RunTurnClock(PlayerState player, double seconds);
  void SendTurnClock(ClockMessage kind, PlayerState player, double secondsLeft, std::int32_t misses);
  // The master client's decision that `player` missed the turn, on either device.
  void ApplyRanOut(PlayerState player, std::int32_t misses);
  // The master client tells a device that was away where the clock stands.
  void SendTurnClockState();
  // The master client times the hand-over; when nobody tapped in time, the device of the player
  // who moves next is told to take the turn (this device takes it at once).
  void WatchHandOver(bool held, bool resumed);
  void HandOverRanOut();
  // The game is set up and waits for its first turn message (its beginner's tap).
  bool IsFirstTapOffered() const;
  // A tap is on offer and timed: the game's first one, or the hand-over after a placement.
  bool IsTapOffered() const;
  // Whose tap is on offer: the beginner of the game, or the player after the one who placed.
  PlayerState NextToTap() const;
  // This device's player has the piece in hand and its clock does not run: the Ready may have
  // been lost with a connection, it is said again.
  void RepeatReadyIfUntimed();

  // ---- steps the other device owes (OnlineGameManagerOwedSteps.cpp), the master client only ----
  enum class OwedStep {
    None,
    // The hand-over ran out and the other device was told to take the turn: its turn message.
    TakeTurn,
    // The turn is the other player's and its clock has not run: the Ready.
    Ready,
    // The other player's timed turn is over (run out or let go): the placement of the piece.
    Placement,
  };
  OwedStep OwedByOtherDevice() const;
  // Counts the time the other device has for the step it owes (held while a connection is down)
  // and takes the step when that time is up.
  void WatchOwedStep(bool held);
  void TakeOwedStep(OwedStep step);

  // Enables the tap-if-ready button where this device's player moves next and the other player
  // is there to see it.
  void RefreshTapButton();
  void ShowPlayerTexts();
  // The game-over screen's list of the players in the room, as they stand.
  void ShowPlayersInRoom();

  std::chrono::steady_clock::time_point rejoinDeadline;
  // A turn message that arrived while this device's placed piece was still settling.
  std::optional<roomservice::EventData> heldTurnMessage;

  bool listening = false;
  // The other player's connection had dropped before it was gone (it did not come back).
  bool opponentWasAway = false;
  // The game in progress was won because the other player was gone, or ran out of time.
  bool wonByForfeit = false;
  // The player who forfeited the game on the clock (Idle: nobody).
  PlayerState clockForfeiter = PlayerState::Idle;
  // The master client: seconds until the next Running message.
  double clockSyncIn = 0;
  // The master client: the turn on now has had its clock (one Ready per turn is heeded).
  bool isTurnTimed = false;
  bool clockWasHeld = false;
  // The master client: the time left of the tap on offer (a hand-over or a game's first turn),
  // and whether it ran out (the turn message it asked for has not come yet).
  double handOverSecondsLeft = 0;
  bool handOverRanOut = false;
  // The master client: the last turn's RanOut (player, misses), sent again to a device that was
  // away when it was decided; cleared when the next turn's clock runs.
  std::optional<std::pair<PlayerState, std::int32_t>> lastRanOut;
  // The master client: the step the other device owes now, and its time left for it.
  OwedStep owedStep = OwedStep::None;
  double owedSecondsLeft = 0;
};

}  // namespace bq
