#pragma once
// Keeps a replay of every local match (two players, or one against the computer): after each
// frame it looks at the match, and when one that was being played is lost it writes the run's
// recording so far (InputRecorder) with the match's mode and result to the replay folder.
// Online matches are not kept: their other device's moves arrive over the network, not as input
// of this run.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MatchTypes.h"
#include "engine/runner/Replay.h"

namespace bq {

class World;
class InputRecorder;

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

 private:
  void KeepReplay(GameMode mode, std::int32_t player1Score, std::int32_t player2Score);

  World& world_;
  InputRecorder& recorder_;
  ReplayStore store_;
  RecordingFacts facts_;
  bool playing_ = false;
  std::int32_t player1Score_ = 0;
  std::int32_t player2Score_ = 0;
};

}  // namespace bq
