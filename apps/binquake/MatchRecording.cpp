#include "apps/binquake/MatchRecording.h"

#include "core/GameManager.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/platform/Localization.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/ScriptPlayer.h"

namespace bq {

MatchRecording::MatchRecording(World& world, InputRecorder& recorder, ReplayStore store, RecordingFacts facts)
    : world_(world), recorder_(recorder), store_(std::move(store)), facts_(std::move(facts)) {}

void MatchRecording::AfterFrame() {
  const GameManager* match = world_.FindObjectOfType<GameManager>();
  const bool local = match && (match->gameMode == GameMode::OnePlayer || match->gameMode == GameMode::TwoPlayer);
  if (!local) {
    playing_ = false;
    return;
  }
  if (match->gameState == GameState::Playing) {
    playing_ = true;
    player1Score_ = match->player1Score;
    player2Score_ = match->player2Score;
    return;
  }
  const bool lost = match->gameState == GameState::Lost || match->gameState == GameState::GameOver;
  if (playing_ && lost) KeepReplay(match->gameMode, match->player1Score, match->player2Score);
  playing_ = false;
}

void MatchRecording::KeepReplay(GameMode mode, std::int32_t player1Score, std::int32_t player2Score) {
  // The loser's rival scores: the side whose score rose in this frame won.
  std::string winner = "none";
  if (player1Score > player1Score_) winner = "player1";
  if (player2Score > player2Score_) winner = mode == GameMode::OnePlayer ? "computer" : "player2";

  Replay replay;
  replay.gameVersion = facts_.gameVersion;
  replay.seed = facts_.seed;
  replay.startScene = facts_.startScene;
  replay.frames = recorder_.Frames();
  if (const auto* localization = world_.TryGet<Localization>()) replay.language = localization->SelectedLocale();
  replay.mode = ToString(mode);
  replay.date = ReplayDateNow();
  replay.result = {{"winner", winner}, {"player1Score", player1Score}, {"player2Score", player2Score}};
  replay.settings = facts_.settings;
  replay.switches = facts_.switches;
  replay.steps = recorder_.Steps();
  replay.finalState = nlohmann::json::parse(ScriptPlayer::DumpLine(world_, "replay"));
  auto kept = store_.Keep(replay);
  if (!kept) {
    Log::ErrorF("replay: cannot keep the match in {}: {}", store_.Folder().string(), kept.ErrorMessage());
    return;
  }
  Log::InfoF("replay: kept the match in {}", kept.Value().string());
}

}  // namespace bq
