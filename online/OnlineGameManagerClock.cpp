// The turn clock online (event 5, see OnlineGameManager.h). The master client's clock decides:
// it starts when the player on turn has the piece in hand (its own device says so), sends the
// time left every second, and when it runs out tells both devices that the turn was missed; the
// device of that player drops the held piece where it is. The other device's clock only shows
// the time it was sent. Misses are counted by the master client, so both devices agree on a
// forfeit. While a connection is down the clock is held, and it goes on with the time it had.
// The hand-over is timed too, by the master client alone, and so is a game's first tap: nobody
// stalls the game by never tapping it.
#include <cmath>

#include "core/TurnClock.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "online/OnlineGameManager.h"
#include "online/RoomSession.h"

namespace bq {
namespace {

// The highest run of misses a message may carry: more than a forfeit ever needs.
constexpr std::int64_t MAX_MISSES = 100;

std::optional<std::int32_t> IntIn(const roomservice::ValueArray& values, std::size_t index, std::int64_t low,
                                  std::int64_t high) {
  if (index >= values.size() || !values[index].IsInt()) return std::nullopt;
  std::int64_t value = values[index].AsInt();
  if (value < low || value > high) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::int32_t Milliseconds(double seconds) { return static_cast<std::int32_t>(std::lround(seconds * 1000.0)); }

}  // namespace

void OnlineGameManager::SetUpOnlineTurnClock() {
  SetUpTurnClock(GameMode::Online);
  if (TurnClock* clock = Clock()) clock->decides = isMaster;
  clockForfeiter = PlayerState::Idle;
  wonByForfeit = false;
  lastRanOut.reset();
  clockWasHeld = false;
  isTurnTimed = false;
  handOverSecondsLeft = TurnClock::TURN_SECONDS;
  handOverRanOut = false;
  owedStep = OwedStep::None;
  owedSecondsLeft = 0;
}

void OnlineGameManager::TurnClockPieceReady() {
  TurnClock* clock = Clock();
  if (clock == nullptr || !clock->rulesOn) return;
  if (isMaster) {
    RunTurnClock(myPlayerState, TurnClock::TURN_SECONDS);
  } else {
    SendTurnClock(ClockMessage::Ready, myPlayerState, TurnClock::TURN_SECONDS, 0);
  }
}

void OnlineGameManager::RunTurnClock(PlayerState player, double seconds) {
  TurnClock* clock = Clock();
  if (clock == nullptr) return;
  clock->Run(player, seconds);
  isTurnTimed = true;
  lastRanOut.reset();
  clockSyncIn = TURN_CLOCK_SYNC_SECONDS;
  SendTurnClock(ClockMessage::Running, player, clock->SecondsLeft(), clock->MissesInARow(player));
}

void OnlineGameManager::SendTurnClock(ClockMessage kind, PlayerState player, double secondsLeft, std::int32_t misses) {
  roomservice::ValueArray payload{
      roomservice::Value(static_cast<std::int32_t>(kind)),
      roomservice::Value(static_cast<std::int32_t>(player)),
      roomservice::Value(Milliseconds(secondsLeft)),
      roomservice::Value(misses),
  };
  Session().Client().RaiseEvent(TURN_CLOCK_EVENT_CODE, payload, roomservice::EventReceivers::Others,
                                roomservice::Delivery::Reliable);
}

void OnlineGameManager::WatchTurnClock() {
  TurnClock* clock = Clock();
  if (clock == nullptr || !clock->rulesOn) return;
  // Nobody loses a turn to a dropped connection: the room's seat time deals with those.
  bool held = isOpponentAway || isReconnecting;
  clock->Hold(held);
  if (clock->IsRunning() && clock->Player() == myPlayerState && currentPlayer == myPlayerState && NewestPieceLetGo()) {
    SendTurnClock(ClockMessage::LetGo, myPlayerState, clock->SecondsLeft(), 0);
    clock->LetGoInTime();
  }
  bool resumed = clockWasHeld && !held;
  clockWasHeld = held;
  WatchHandOver(held, resumed);
  WatchOwedStep(held);
  if (resumed) RepeatReadyIfUntimed();
  if (!isMaster || !clock->IsRunning() || held) return;
  clockSyncIn -= world().time.deltaTime;
  if (!resumed && clockSyncIn > 0) return;
  clockSyncIn = TURN_CLOCK_SYNC_SECONDS;
  SendTurnClock(ClockMessage::Running, clock->Player(), clock->SecondsLeft(), clock->MissesInARow(clock->Player()));
}

bool OnlineGameManager::IsFirstTapOffered() const {
  // Set up for the game (PrepareGameOnlineMode) and waiting for its first turn message; a rematch
  // asked for is not yet on offer while the game-over screen shows.
  return isFirstTurn && gameState == GameState::Prepare && myPlayerState != PlayerState::Idle;
}

bool OnlineGameManager::IsTapOffered() const {
  return IsFirstTapOffered() || (isHandOverPending && gameState == GameState::Playing);
}

PlayerState OnlineGameManager::NextToTap() const {
  // A game's beginner taps its first turn; after a placement, the player after the one who placed.
  if (IsFirstTapOffered()) return currentPlayer;
  return currentPlayer == PlayerState::Player1 ? PlayerState::Player2 : PlayerState::Player1;
}

void OnlineGameManager::WatchHandOver(bool held, bool resumed) {
  if (!isMaster || !IsTapOffered() || held) return;
  if (handOverRanOut) {
    // The word may have been lost with a connection that has just come back.
    if (resumed) HandOverRanOut();
    return;
  }
  handOverSecondsLeft -= world().time.deltaTime;
  if (handOverSecondsLeft > 0) return;
  handOverRanOut = true;
  HandOverRanOut();
}

void OnlineGameManager::HandOverRanOut() {
  PlayerState next = NextToTap();
  Log::InfoF("online: nobody tapped the hand-over in time; {} takes the turn", ToString(next));
  // Only the device of the player who moves next sends the turn message, as a tap would: one
  // message per hand-over even when its player taps at the same moment.
  if (next == myPlayerState) ContineuNextPlayer();
  else SendTurnClock(ClockMessage::HandOverRanOut, next, 0, 0);
}

void OnlineGameManager::RepeatReadyIfUntimed() {
  TurnClock* clock = Clock();
  if (clock == nullptr || !clock->rulesOn || isMaster || gameState != GameState::Playing) return;
  if (currentPlayer != myPlayerState || !isTochControlActive || clock->IsRunning() || NewestPieceLetGo()) return;
  Log::Info("online: this turn's clock does not run; the piece in hand is reported again");
  SendTurnClock(ClockMessage::Ready, myPlayerState, TurnClock::TURN_SECONDS, 0);
}

void OnlineGameManager::TurnClockRanOut(PlayerState player) {
  TurnClock* clock = Clock();
  if (clock == nullptr || !isMaster || gameState != GameState::Playing || player != currentPlayer) return;
  if (player == myPlayerState && NewestPieceLetGo()) {
    // Let go in the very frame the time ran out: in time.
    SendTurnClock(ClockMessage::LetGo, player, 0, 0);
    clock->SetMissesInARow(player, 0);
    return;
  }
  std::int32_t misses = clock->CountMiss(player);
  lastRanOut = std::make_pair(player, misses);
  SendTurnClock(ClockMessage::RanOut, player, 0, misses);
  ApplyRanOut(player, misses);
}

void OnlineGameManager::ApplyRanOut(PlayerState player, std::int32_t misses) {
  TurnClock* clock = Clock();
  if (clock == nullptr || gameState != GameState::Playing || player != currentPlayer) return;
  clock->Stop();
  clock->SetMissesInARow(player, misses);
  // Drops this device's held piece when the turn is its player's (the other device only has
  // copies of its pieces); the third miss in a row forfeits the game on both devices.
  MissTurn(player, misses);
}

void OnlineGameManager::ForfeitGame(PlayerState loser) {
  if (gameState != GameState::Playing || (loser != PlayerState::Player1 && loser != PlayerState::Player2)) return;
  Log::InfoF("online: {} forfeits the game on the turn clock", ToString(loser));
  clockForfeiter = loser;
  wonByForfeit = loser != myPlayerState;
  EndGameByPiece(loser);
}

void OnlineGameManager::SendTurnClockState() {
  TurnClock* clock = Clock();
  if (clock == nullptr || !clock->rulesOn) return;
  if (!isMaster) {
    // The master client is back: a Ready it never heard is said again.
    RepeatReadyIfUntimed();
    return;
  }
  if (IsTapOffered() && handOverRanOut) {
    // The other device may have missed the word that the hand-over is its to take.
    HandOverRanOut();
  } else if (clock->IsRunning()) {
    SendTurnClock(ClockMessage::Running, clock->Player(), clock->SecondsLeft(), clock->MissesInARow(clock->Player()));
  } else if (lastRanOut) {
    // The decision may have been lost with the other device's connection: its piece still hangs.
    SendTurnClock(ClockMessage::RanOut, lastRanOut->first, 0, lastRanOut->second);
  }
}

void OnlineGameManager::OnTurnClockMessage(const roomservice::EventData& event) {
  static const roomservice::ValueArray none;
  const roomservice::ValueArray& values = event.content.IsArray() ? event.content.AsArray() : none;
  std::optional<std::int32_t> kind = IntIn(values, 0, 0, 4);
  std::optional<std::int32_t> playerValue = IntIn(values, 1, 1, 2);
  std::optional<std::int32_t> ms = IntIn(values, 2, 0, Milliseconds(TurnClock::TURN_SECONDS));
  std::optional<std::int32_t> misses = IntIn(values, 3, 0, MAX_MISSES);
  if (!kind || !playerValue || !ms || !misses) {
    Log::ErrorF("online: a turn clock message with a malformed payload from player {} was ignored",
                event.senderActorNumber);
    return;
  }
  // Only the other player of this match speaks for the other device.
  if (event.senderActorNumber != mRemotePlayer.actorNumber) return;
  TurnClock* clock = Clock();
  if (clock == nullptr || !clock->rulesOn) return;
  auto player = static_cast<PlayerState>(*playerValue);
  auto message = static_cast<ClockMessage>(*kind);
  // Before a game's first turn message only the word about its untaken first tap means anything.
  if (gameState != GameState::Playing && !(message == ClockMessage::HandOverRanOut && IsFirstTapOffered())) return;
  switch (message) {
    case ClockMessage::Ready:
      // The other device's player has the piece in hand: the master client times the turn.
      // Once per turn: a device cannot win itself time again by saying so twice.
      if (isMaster && !isTurnTimed && player != myPlayerState && player == currentPlayer) {
        RunTurnClock(player, TurnClock::TURN_SECONDS);
      }
      break;
    case ClockMessage::Running:
      if (isMaster || player != currentPlayer) break;
      // This device's piece was let go already: the time sent before the master client heard it
      // is over.
      if (player == myPlayerState && NewestPieceLetGo()) break;
      clock->Run(player, *ms / 1000.0);
      clock->SetMissesInARow(player, *misses);
      break;
    case ClockMessage::LetGo:
      if (player != myPlayerState && clock->IsRunning() && clock->Player() == player) clock->LetGoInTime();
      break;
    case ClockMessage::RanOut:
      if (!isMaster) ApplyRanOut(player, *misses);
      break;
    case ClockMessage::HandOverRanOut:
      // The hand-over (or the game's first tap) was not tapped in time: this device's player
      // takes the turn as if tapped.
      if (!isMaster && player == myPlayerState && IsTapOffered() && NextToTap() == myPlayerState) {
        ContineuNextPlayer();
      }
      break;
  }
}

}  // namespace bq
