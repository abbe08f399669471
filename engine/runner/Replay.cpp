#include "engine/runner/Replay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/Gzip.h"
#include "engine/platform/Paths.h"

namespace bq {
namespace {

using nlohmann::json;

constexpr const char* FORMAT_NAME = "binquake-replay";
constexpr int FORMAT_VERSION = 1;
constexpr const char* FILE_PREFIX = "replay-";
// Replays are written compressed; the plain JSON files of earlier versions are still read.
constexpr const char* FILE_SUFFIX = ".json.gz";
constexpr const char* PLAIN_FILE_SUFFIX = ".json";
// Far more than a day's run unpacks to; a damaged file stops there.
constexpr std::size_t MAX_REPLAY_BYTES = 256u * 1024 * 1024;

struct FieldError {
  std::string message;
};

const json& Field(const json& document, const char* name) {
  auto found = document.find(name);
  if (found == document.end()) throw FieldError{fmt::format("'{}' is missing", name)};
  return *found;
}

std::string StringField(const json& document, const char* name) {
  const json& value = Field(document, name);
  if (!value.is_string()) throw FieldError{fmt::format("'{}' must be a string", name)};
  return value.get<std::string>();
}

FrameRuns ParseFrames(const json& value) {
  if (!value.is_array() || value.empty()) throw FieldError{"'frames' must be a list of [seconds, count]"};
  FrameRuns frames;
  for (const json& run : value) {
    if (!run.is_array() || run.size() != 2 || !run[0].is_number() || !run[1].is_number_integer()) {
      throw FieldError{"'frames' must be a list of [seconds, count]"};
    }
    const double seconds = run[0].get<double>();
    const std::int64_t count = run[1].get<std::int64_t>();
    // The program's own bounds for a frame; a day of frames at most.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 0.5 || count < 1 || count > 86400LL * 1000) {
      throw FieldError{"a frame run is out of range"};
    }
    frames.emplace_back(static_cast<float>(seconds), count);
  }
  return frames;
}

}  // namespace

std::int64_t Replay::FrameCount() const {
  std::int64_t count = 0;
  for (const auto& run : frames) count += run.second;
  return count;
}

std::string ReplayToJson(const Replay& replay) {
  json frames = json::array();
  for (const auto& [seconds, count] : replay.frames) frames.push_back({ShortestFloat(seconds), count});
  json document = {{"format", FORMAT_NAME},
                   {"formatVersion", FORMAT_VERSION},
                   {"gameVersion", replay.gameVersion},
                   {"seed", replay.seed},
                   {"startScene", replay.startScene},
                   {"frames", std::move(frames)},
                   {"language", replay.language},
                   {"mode", replay.mode},
                   {"date", replay.date},
                   {"result", replay.result},
                   {"settings", replay.settings},
                   {"switches", replay.switches},
                   {"steps", replay.steps},
                   {"final", replay.finalState}};
  return document.dump() + "\n";
}

Result<Replay> ParseReplay(const std::string& text) {
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return Error{"not JSON"};
  if (!document.is_object() || document.value("format", json()) != FORMAT_NAME)
    return Error{"not a replay of this game"};
  try {
    const json& version = Field(document, "formatVersion");
    if (!version.is_number_integer() || version.get<int>() != FORMAT_VERSION) {
      throw FieldError{
          fmt::format("replay format {} is not the one this game reads ({})", version.dump(), FORMAT_VERSION)};
    }
    Replay replay;
    replay.gameVersion = StringField(document, "gameVersion");
    const json& seed = Field(document, "seed");
    if (!seed.is_number_unsigned()) throw FieldError{"'seed' must be a whole number"};
    replay.seed = seed.get<std::uint64_t>();
    const json& scene = Field(document, "startScene");
    if (!scene.is_number_integer() || scene.get<int>() < 0)
      throw FieldError{"'startScene' must be a scene's build index"};
    replay.startScene = scene.get<int>();
    replay.frames = ParseFrames(Field(document, "frames"));
    replay.language = StringField(document, "language");
    replay.mode = StringField(document, "mode");
    replay.date = StringField(document, "date");
    replay.result = Field(document, "result");
    replay.settings = StringField(document, "settings");
    const json& switches = Field(document, "switches");
    if (!switches.is_array() ||
        !std::all_of(switches.begin(), switches.end(), [](const json& item) { return item.is_string(); })) {
      throw FieldError{"'switches' must be a list of KEY=VALUE texts"};
    }
    replay.switches = switches.get<std::vector<std::string>>();
    replay.steps = Field(document, "steps");
    replay.finalState = Field(document, "final");
    if (!replay.result.is_object() || !replay.finalState.is_object())
      throw FieldError{"'result' and 'final' must be objects"};
    if (auto steps = ReplaySteps(replay); !steps) throw FieldError{steps.ErrorMessage()};
    return replay;
  } catch (const FieldError& error) {
    return Error{error.message};
  } catch (const json::exception& error) {
    return Error{error.what()};
  }
}

Result<std::string> ReadReplayText(const std::filesystem::path& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes || !LooksGzipped(bytes.Value())) return bytes;
  return GzipDecompress(bytes.Value(), MAX_REPLAY_BYTES);
}

Result<Replay> LoadReplay(const std::filesystem::path& path) {
  auto text = ReadReplayText(path);
  if (!text) return Error{fmt::format("replay {}: {}", path.string(), text.ErrorMessage())};
  auto replay = ParseReplay(text.Value());
  if (!replay) return Error{fmt::format("replay {}: {}", path.string(), replay.ErrorMessage())};
  return replay;
}

Result<std::vector<ScriptStep>> ReplaySteps(const Replay& replay) {
  if (!replay.steps.is_array()) return Error{"'steps' must be a list"};
  return ParseScript(replay.steps.dump());
}

std::string ReplayDateNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Result<std::filesystem::path> ReplayStore::Keep(const Replay& replay) {
  if (Status made = EnsureFolder(folder_); !made) return Error{made.ErrorMessage()};
  // Names sort by time: the clock's microseconds, and a serial after them for two saves in one.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::filesystem::path path;
  for (int serial = 0;; ++serial) {
    path = folder_ / fmt::format("{}{:020d}-{:02d}{}", FILE_PREFIX, micros, serial, FILE_SUFFIX);
    if (!std::filesystem::exists(path)) break;
  }
  if (Status written = WriteFileAtomically(path, GzipCompress(ReplayToJson(replay))); !written)
    return Error{written.ErrorMessage()};
  std::vector<std::filesystem::path> files = Files();
  for (std::size_t index = 0; index + kept_ < files.size(); ++index) {
    std::error_code ignored;
    std::filesystem::remove(files[index], ignored);
  }
  return path;
}

std::vector<std::filesystem::path> ReplayStore::Files() const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.starts_with(FILE_PREFIX) &&
        (name.ends_with(FILE_SUFFIX) || name.ends_with(PLAIN_FILE_SUFFIX))) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace bq
