#pragma once
// Keeps a replay of every match (two players, or one against the computer, or online): after
// each frame it looks at the match, and when one that was being played is lost it writes the
// run's recording so far (InputRecorder, and online what the room sent, RoomRecording) with the
// match's mode, the frame it began in and its result to the replay folder. An online match's
// result is this device's: whether its player won, and against whom; its replay goes on for half a
// second after the loss, until the game-over screen shows its texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/MatchTypes.h"
#include "engine/runner/Replay.h"

namespace bq {

class World;
class InputRecorder;
class GameManager;

struct RecordingFacts {
  std::string gameVersion;
  std::uint64_t seed = 0;
  int startScene = 0;
  std::string settings;               // the settings file the run started from
  std::vector<std::string> switches;  // --set KEY=VALUE of the run
};

class MatchRecording {
 public:
  MatchRecording(World& world, InputRecorder& recorder, ReplayStore store, RecordingFacts facts);

  // Call after every frame.
  void AfterFrame();
  // At the run's end: a replay still waiting for its last frames is kept as it stands.
  void Finish();

 private:
  // A lost match: its replay, written now or (online) a little later.
  void KeepReplay(const GameManager& match);
  // Writes the pending replay with the run's recording up to now.
  void Keep();

  // How long an online replay goes on after the loss.
  static constexpr double ONLINE_END_SECONDS = 0.5;

  World& world_;
  InputRecorder& recorder_;
  ReplayStore store_;
  RecordingFacts facts_;
  bool playing_ = false;
  std::int32_t player1Score_ = 0;
  std::int32_t player2Score_ = 0;
  std::int64_t matchStart_ = 0;    // the frame the match being played began in
  std::optional<Replay> pending_;  // a lost match's replay, kept at keepAt_ (unscaled seconds)
  double keepAt_ = 0;
};

}  // namespace bq
