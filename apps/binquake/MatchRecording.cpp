#include "apps/binquake/MatchRecording.h"

#include <algorithm>

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/ScriptPlayer.h"
#include "online/OnlineGameManager.h"
#include "online/RoomRecording.h"

namespace bq {

MatchRecording::MatchRecording(World& world, InputRecorder& recorder, ReplayStore store, RecordingFacts facts)
    : world_(world), recorder_(recorder), store_(std::move(store)), facts_(std::move(facts)) {}

namespace {

const char* PlayerName(PlayerState player) { return player == PlayerState::Player1 ? "player1" : "player2"; }

}  // namespace

void MatchRecording::AfterFrame() {
  const GameManager* match = world_.FindObjectOfType<GameManager>();
  if (pending_) {
    // Kept once its end is on the screen, or as soon as the match has moved on.
    const bool stillOver = match && match->gameState == GameState::GameOver;
    if (!stillOver || world_.time.unscaledTime >= keepAt_) Keep();
  }
  if (!match || match->gameMode == GameMode::Idle) {
    playing_ = false;
    return;
  }
  if (match->gameState == GameState::Playing) {
    // This frame (the last one recorded) began the match.
    if (!playing_) matchStart_ = std::max<std::int64_t>(0, FrameCount(recorder_.Frames()) - 1);
    playing_ = true;
    player1Score_ = match->player1Score;
    player2Score_ = match->player2Score;
    return;
  }
  const bool lost = match->gameState == GameState::Lost || match->gameState == GameState::GameOver;
  if (playing_ && lost) KeepReplay(*match);
  playing_ = false;
}

void MatchRecording::Finish() {
  if (pending_) Keep();
}

void MatchRecording::Keep() {
  Replay replay = std::move(*pending_);
  pending_.reset();
  replay.frames = recorder_.Frames();
  replay.steps = recorder_.Steps();
  if (const auto* room = world_.TryGet<RoomRecording>()) replay.room = room->ToJson();
  replay.finalState = nlohmann::json::parse(ScriptPlayer::DumpLine(world_, "replay"));
  auto kept = store_.Keep(replay);
  if (!kept) {
    Log::ErrorF("replay: cannot keep the match in {}: {}", store_.Folder().string(), kept.ErrorMessage());
    return;
  }
  Log::InfoF("replay: kept the match in {}", kept.Value().string());
}

void MatchRecording::KeepReplay(const GameManager& match) {
  const GameMode mode = match.gameMode;
  const std::int32_t player1Score = match.player1Score;
  const std::int32_t player2Score = match.player2Score;
  // The loser's rival scores: the side whose score rose in this frame won.
  std::string winner = "none";
  if (player1Score > player1Score_) winner = "player1";
  if (player2Score > player2Score_) winner = mode == GameMode::OnePlayer ? "computer" : "player2";
  nlohmann::json result = {{"winner", winner}, {"player1Score", player1Score}, {"player2Score", player2Score}};
  if (const auto* online = dynamic_cast<const OnlineGameManager*>(&match)) {
    // Online, the result is this device's: which player it was, and whom it played.
    const bool master = online->myPlayerState == PlayerState::Player1;
    result["you"] = PlayerName(online->myPlayerState);
    result["player1Name"] = master ? online->mLocalPlayer.nickname : online->mRemotePlayer.nickname;
    result["player2Name"] = master ? online->mRemotePlayer.nickname : online->mLocalPlayer.nickname;
    result["opponent"] = online->mRemotePlayer.nickname;
  }

  Replay replay;
  replay.gameVersion = facts_.gameVersion;
  replay.seed = facts_.seed;
  replay.startScene = facts_.startScene;
  replay.matchStart = matchStart_;
  if (const auto* localization = world_.TryGet<Localization>()) replay.language = localization->SelectedLocale();
  replay.mode = ToString(mode);
  replay.date = ReplayDateNow();
  replay.result = std::move(result);
  replay.settings = facts_.settings;
  replay.switches = facts_.switches;
  pending_ = std::move(replay);
  // Online the game-over screen's texts come a few frames after the loss (they are looked up in
  // the player's language): the replay goes on until they are shown. A local match's screen is
  // complete in the frame of the loss, which its replay ends with.
  if (mode == GameMode::Online) {
    keepAt_ = world_.time.unscaledTime + ONLINE_END_SECONDS;
    return;
  }
  Keep();
}

}  // namespace bq
