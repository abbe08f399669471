#pragma once
// A replay: one run of the game kept as what it needs to be played again exactly, its seed, its
// frame lengths and its input as script steps (InputRecorder), with the settings it started
// from, and what a list of replays shows (game version, language, mode, date, result). It also
// holds the state dump the run ended in, so a playback can tell whether it ended the same way.
//
// On disk one small JSON file, gzip-compressed (replay-<time>.json.gz; the plain replay-<time>.json
// of earlier versions is read as well):
//   {"format": "binquake-replay", "formatVersion": 2, "gameVersion": "1.2.0", "seed": 42, "startScene": 0,
//    "frames": [[0.016666668, 1260]], "matchStart": 610, "language": "en", "mode": "TwoPlayer",
//    "date": "2026-12-25T21:40:00Z", "result": {...}, "settings": "<the settings file>",
//    "switches": ["withAds=false"], "steps": [{"t": 0.5, "touch": "began", ...}, ...], "room": null,
//    "final": {<dump>}}
// "room" is what the run took in from the room service (online/RoomRecording.h), null when it
// never went online; "matchStart" the frame the kept match began in (what comes before it, the
// menus and the lobby, a viewer need not watch).
//
// The format version changes whenever a replay kept before would not play the same any more:
// a change of the file's layout, or of the game's rules for a recorded run (the order pieces are
// drawn in, say). A file of another version is refused with a message that says which side is
// older; the list still shows what it was (ReplaySummary).
//
// ReplayStore keeps the newest replays in one folder, the oldest removed past its limit.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Result.h"
#include "engine/runner/InputRecorder.h"
#include "engine/runner/Script.h"

namespace bq {

struct Replay {
  // Raised as the header says.
  static constexpr int FORMAT_VERSION = 2;

  std::string gameVersion;
  std::uint64_t seed = 0;
  int startScene = 0;  // the build index of the scene the run started in
  FrameRuns frames;
  std::int64_t matchStart = 0;  // the frame (counted from 0) the kept match began in
  std::string language;
  std::string mode;
  std::string date;  // UTC, ISO 8601
  nlohmann::json result = nlohmann::json::object();
  std::string settings;               // the settings file the run started from; empty when it had none
  std::vector<std::string> switches;  // the run's build switches and layer settings, KEY=VALUE
  nlohmann::json steps = nlohmann::json::array();
  nlohmann::json room;  // null: the run never went online
  nlohmann::json finalState = nlohmann::json::object();

  std::int64_t FrameCount() const;
};

std::string ReplayToJson(const Replay& replay);
// Refuses anything that is not a replay of this format, saying what is wrong; the steps must be
// a script the runner accepts.
Result<Replay> ParseReplay(const std::string& text);
// A replay file's JSON text, unpacked when it is compressed.
Result<std::string> ReadReplayText(const std::filesystem::path& path);
// As ParseReplay, every message naming the file.
Result<Replay> LoadReplay(const std::filesystem::path& path);
// What a list shows of a replay file, also of one this game cannot play: its version, mode,
// date and result, and whether this game plays it (else why not, e.g. it is from an older one).
struct ReplaySummary {
  std::string gameVersion;
  std::string mode;
  std::string date;
  nlohmann::json result = nlohmann::json::object();
  bool playable = false;
  bool olderVersion = false;  // recorded by an older version of the game, which played otherwise
  std::string whyNot;
};
Result<ReplaySummary> LoadReplaySummary(const std::filesystem::path& path);

// The steps as the ScriptPlayer runs them.
Result<std::vector<ScriptStep>> ReplaySteps(const Replay& replay);

// The time now as a replay's date.
std::string ReplayDateNow();

class ReplayStore {
 public:
  static constexpr std::size_t KEPT_REPLAYS = 20;

  explicit ReplayStore(std::filesystem::path folder, std::size_t kept = KEPT_REPLAYS)
      : folder_(std::move(folder)), kept_(kept) {}

  // Writes the replay as a new file (atomically) and removes the oldest past the limit. The
  // path of the new file.
  Result<std::filesystem::path> Keep(const Replay& replay);
  // The kept replay files, oldest first.
  std::vector<std::filesystem::path> Files() const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::size_t kept_;
};

}  // namespace bq
