/*
 * Turns a replay into JSON text and back, and keeps replay files in a folder. A load runs from
 * ReadReplayText, which unpacks gzip, through ReadDocument, which checks the format name and that
 * a version is given, to JudgeVersion and then the fields. Inside ParseReplay a bad field is
 * thrown as FieldError and comes out as an Error; LoadReplay and LoadReplaySummary put the path
 * before the message. LoadReplaySummary still answers for a file of another format version, where
 * LoadReplay fails. ReplayStore::Keep writes the new file first, then prunes in the order Files
 * gives.
 */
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
constexpr int FORMAT_VERSION = Replay::FORMAT_VERSION;
constexpr const char* FILE_PREFIX = "replay-";
// Replays are written compressed; the plain JSON files of earlier versions are still read.
constexpr const char* FILE_SUFFIX = ".json.gz";
// A name ending in ".json.gz" does not end in ".json", so Files has to test for both suffixes.
constexpr const char* PLAIN_FILE_SUFFIX = ".json";
// Far more than a day's run unpacks to; a damaged file stops there.
constexpr std::size_t MAX_REPLAY_BYTES = 256u * 1024 * 1024;

// Thrown by the field helpers below so that they can return plain values; ParseReplay catches it
// and hands the message on as an Error.
struct FieldError {
  std::string message;
};

// The reference points into `document`, which must outlive it. A key holding null counts as
// present, so 'room' may be null but may not be left out.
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

// Each run is [seconds, count]: [0.016666668, 1260] stands for 1260 frames of that length, about
// 21 seconds. An empty list and a count below 1 are both refused, so a parsed replay has at least
// one frame.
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
    // JSON numbers are read as double; the cast brings the length back to the float that the runs
    // hold.
    frames.emplace_back(static_cast<float>(seconds), count);
  }
  return frames;
}

}  // namespace

// The qualifier is needed: inside the member, a bare FrameCount would find the member itself and
// hide the free function.
std::int64_t Replay::FrameCount() const { return bq::FrameCount(frames); }

std::string ReplayToJson(const Replay& replay) {
  json frames = json::array();
  for (const auto& [seconds, count] : replay.frames) frames.push_back({ShortestFloat(seconds), count});
  // The order here does not reach the file, since nlohmann's default object sorts its keys. A key
  // renamed or dropped here must change in ParseReplay too, which requires every one of them.
  json document = {{"format", FORMAT_NAME},
                   {"formatVersion", FORMAT_VERSION},
                   {"gameVersion", replay.gameVersion},
                   {"seed", replay.seed},
                   {"startScene", replay.startScene},
                   {"frames", std::move(frames)},
                   {"matchStart", replay.matchStart},
                   {"language", replay.language},
                   {"mode", replay.mode},
                   {"date", replay.date},
                   {"result", replay.result},
                   {"settings", replay.settings},
                   {"switches", replay.switches},
                   {"steps", replay.steps},
                   {"room", replay.room},
                   {"final", replay.finalState}};
  return document.dump() + "\n";
}

namespace {

// A replay file's document: an object of this format with a whole format version.
Result<json> ReadDocument(const std::string& text) {
  // With exceptions turned off, bad text gives a discarded value instead of a throw.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return Error{"not JSON"};
  // A missing key yields null, which differs from the name, so it is refused just like a wrong
  // one.
  if (!document.is_object() || document.value("format", json()) != FORMAT_NAME)
    return Error{"not a replay of this game"};
  if (!document.value("formatVersion", json()).is_number_integer())
    return Error{"'formatVersion' must be a whole number"};
  return document;
}

// Whether this game plays a document's format version, and if not why.
struct VersionVerdict {
  // For a newer file both flags stay false, and `whyNot` alone tells the reason.
  bool same = false;
  bool older = false;
  std::string whyNot;
};

VersionVerdict JudgeVersion(const json& document) {
  VersionVerdict verdict;
  // Relies on ReadDocument having checked the key; on an unchecked document at() or get() could
  // throw here, outside ParseReplay's try block.
  const std::int64_t version = document.at("formatVersion").get<std::int64_t>();
  const json& recorded = document.value("gameVersion", json());
  const std::string recordedBy =
      recorded.is_string() ? "binquake " + recorded.get<std::string>() : std::string("another version");
  if (version < FORMAT_VERSION) {
    verdict.older = true;
    verdict.whyNot = fmt::format(
        "it comes from an older version of the game ({}, replay format {}), whose matches play otherwise; this "
        "version (format {}) cannot play it",
        recordedBy, version, FORMAT_VERSION);
  } else if (version > FORMAT_VERSION) {
    verdict.whyNot =
        fmt::format("it comes from a newer version of the game ({}, replay format {}); this version reads format {}",
                    recordedBy, version, FORMAT_VERSION);
  } else {
    verdict.same = true;
  }
  return verdict;
}

}  // namespace

Result<Replay> ParseReplay(const std::string& text) {
  auto read = ReadDocument(text);
  if (!read) return Error{read.ErrorMessage()};
  const json& document = read.Value();
  // The version is judged before any field is read, so a file with another layout is refused for
  // its version and not for some missing key.
  if (VersionVerdict verdict = JudgeVersion(document); !verdict.same) return Error{verdict.whyNot};
  try {
    Replay replay;
    replay.gameVersion = StringField(document, "gameVersion");
    const json& seed = Field(document, "seed");
    // The parser stores a whole number without a minus sign as unsigned, so this refuses negative
    // seeds as well as fractions.
    if (!seed.is_number_unsigned()) throw FieldError{"'seed' must be a whole number"};
    replay.seed = seed.get<std::uint64_t>();
    const json& scene = Field(document, "startScene");
    if (!scene.is_number_integer() || scene.get<int>() < 0)
      throw FieldError{"'startScene' must be a scene's build index"};
    replay.startScene = scene.get<int>();
    // Must come before 'matchStart', whose upper bound is the frame count: with a single run of
    // 1260 frames, 0 to 1259 pass.
    replay.frames = ParseFrames(Field(document, "frames"));
    const json& matchStart = Field(document, "matchStart");
    if (!matchStart.is_number_integer() || matchStart.get<std::int64_t>() < 0 ||
        matchStart.get<std::int64_t>() >= replay.FrameCount()) {
      throw FieldError{"'matchStart' must be one of the replay's frames"};
    }
    replay.matchStart = matchStart.get<std::int64_t>();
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
    replay.room = Field(document, "room");
    if (!replay.room.is_null() && !replay.room.is_object()) throw FieldError{"'room' must be an object or null"};
    replay.finalState = Field(document, "final");
    if (!replay.result.is_object() || !replay.finalState.is_object())
      throw FieldError{"'result' and 'final' must be objects"};
    // The parsed steps are thrown away; the call is there so that a replay with a step the script
    // parser refuses fails at load and not during playback.
    if (auto steps = ReplaySteps(replay); !steps) throw FieldError{steps.ErrorMessage()};
    return replay;
  } catch (const FieldError& error) {
    // The json::exception handler after this one covers what the library itself throws, so neither
    // kind leaves the function.
    return Error{error.message};
  } catch (const json::exception& error) {
    return Error{error.what()};
  }
}

Result<std::string> ReadReplayText(const std::filesystem::path& path) {
  auto bytes = ReadWholeFile(path);
  // Returns a read error and plain JSON text alike unchanged; what looks gzipped goes on to be
  // unpacked, up to the size limit.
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

// A file of this format version must pass the whole of ParseReplay, so a damaged one is an Error
// and not an unplayable entry. For another version just the format name and version are checked,
// and the texts below stay empty where the file lacks them or holds something other than a string.
Result<ReplaySummary> LoadReplaySummary(const std::filesystem::path& path) {
  auto text = ReadReplayText(path);
  if (!text) return Error{fmt::format("replay {}: {}", path.string(), text.ErrorMessage())};
  auto read = ReadDocument(text.Value());
  if (!read) return Error{fmt::format("replay {}: {}", path.string(), read.ErrorMessage())};
  ReplaySummary summary;
  const json& document = read.Value();
  const VersionVerdict verdict = JudgeVersion(document);
  if (verdict.same) {
    // Parsed for its checks alone; the summary's fields are read from `document` below, the same
    // way for both cases.
    auto replay = ParseReplay(text.Value());
    if (!replay) return Error{fmt::format("replay {}: {}", path.string(), replay.ErrorMessage())};
    summary.playable = true;
  } else {
    summary.olderVersion = verdict.older;
    summary.whyNot = verdict.whyNot;
  }
  // What the list shows, as far as the file says it.
  auto textOf = [&](const char* name) {
    auto found = document.find(name);
    return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  summary.gameVersion = textOf("gameVersion");
  summary.mode = textOf("mode");
  summary.date = textOf("date");
  if (auto found = document.find("result"); found != document.end() && found->is_object()) summary.result = *found;
  return summary;
}

// Goes back through JSON text so that a replay's steps meet the same checks, and the same sort by
// time, as a script file's.
Result<std::vector<ScriptStep>> ReplaySteps(const Replay& replay) {
  if (!replay.steps.is_array()) return Error{"'steps' must be a list"};
  return ParseScript(replay.steps.dump());
}

std::string ReplayDateNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  // gmtime_r fills the caller's own struct, where gmtime would use a shared static one.
  gmtime_r(&now, &utc);
  // The text takes 20 characters and the closing null, as in 2026-12-25T21:40:00Z.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A failed write returns before the pruning, so no old replay is lost for a new one that was not
// kept.
Result<std::filesystem::path> ReplayStore::Keep(const Replay& replay) {
  if (Status made = EnsureFolder(folder_); !made) return Error{made.ErrorMessage()};
  // Names sort by time: the clock's microseconds, and a serial after them for two saves in one.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::filesystem::path path;
  for (int serial = 0;; ++serial) {
    // Padding to 20 digits makes the order of the names the order of the numbers, which Files'
    // sort relies on: 1700000000000000 becomes 00001700000000000000.
    path = folder_ / fmt::format("{}{:020d}-{:02d}{}", FILE_PREFIX, micros, serial, FILE_SUFFIX);
    if (!std::filesystem::exists(path)) break;
  }
  if (Status written = WriteFileAtomically(path, GzipCompress(ReplayToJson(replay))); !written)
    return Error{written.ErrorMessage()};
  std::vector<std::filesystem::path> files = Files();
  // The sum avoids the wrap that an unsigned size() - kept_ would have with fewer files than the
  // limit. With 22 files and a limit of 20, indexes 0 and 1 go. A limit of 0 would remove the file
  // just written too.
  for (std::size_t index = 0; index + kept_ < files.size(); ++index) {
    std::error_code ignored;
    // A file that cannot be removed does not fail the save; it stays listed, and the next Keep
    // tries it again.
    std::filesystem::remove(files[index], ignored);
  }
  return path;
}

std::vector<std::filesystem::path> ReplayStore::Files() const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // With the error code given, a folder that does not exist yet gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.starts_with(FILE_PREFIX) &&
        (name.ends_with(FILE_SUFFIX) || name.ends_with(PLAIN_FILE_SUFFIX))) {
      files.push_back(entry.path());
    }
  }
  // All paths share the folder and the prefix, so this sorts by the time in the name, not by the
  // file's own timestamp.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace bq
