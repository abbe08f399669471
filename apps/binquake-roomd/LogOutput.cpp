/*
 * Builds spdlog's default logger from a level, a format and an optional file name. Install picks
 * the sink and its formatter, and the logger and the returned LogOutput then share the file sink,
 * so Reopen changes the file under a logger that stays in place. The sink's mutex guards the file
 * handle: a line is written wholly before or wholly after a reopen.
 */
#include "LogOutput.h"

#include <spdlog/formatter.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Gives lines like "2026-01-31 12:00:00.123 [info] message". The pattern formatter uses local time
// by default, while the JSON lines are in UTC.
constexpr const char* TEXT_PATTERN = "%Y-%m-%d %H:%M:%S.%e [%l] %v";

// One JSON object per line: {"time":"2026-01-31T12:00:00.123Z","level":"info","message":"..."}.
// Messages carry names that clients chose; bytes that are not UTF-8 become U+FFFD, so every
// line stays valid JSON.
class JsonLineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& destination) override {
    using namespace std::chrono;
    const auto sinceEpoch = message.time.time_since_epoch();
    // Both parts come from one time point: 1500 ms after the epoch gives 1 second here and 500
    // milliseconds below.
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const int milliseconds = static_cast<int>(duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char time[40];
    // For a four-digit year this writes 19 characters; snprintf then goes on at that offset, over
    // the terminating zero, and adds for example ".123Z".
    const std::size_t length = std::strftime(time, sizeof(time), "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(time + length, sizeof(time) - length, ".%03dZ", milliseconds);
    const auto level = spdlog::level::to_string_view(message.level);
    // ordered_json keeps the keys in this order, where the plain json type would sort them. Level
    // and payload are views without a promised terminating zero, hence the explicit sizes.
    nlohmann::ordered_json line = {{"time", time},
                                   {"level", std::string(level.data(), level.size())},
                                   {"message", std::string(message.payload.data(), message.payload.size())}};
    // An indent of -1 keeps the object on one line, and a line break inside a message is escaped,
    // so it cannot split the record. With the default error handler dump would throw on invalid
    // UTF-8.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    destination.append(text.data(), text.data() + text.size());
    destination.push_back('\n');
  }
  // The formatter has no state, so a new one is as good as a copy.
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<JsonLineFormatter>(); }
};

// Anything but "json" gives text; the --log-format check has refused other names before this.
std::unique_ptr<spdlog::formatter> MakeFormatter(const std::string& format) {
  if (format == "json") return std::make_unique<JsonLineFormatter>();
  return std::make_unique<spdlog::pattern_formatter>(TEXT_PATTERN);
}

}  // namespace

// Appends to a file it can close and open again by name; every line is flushed, so a reader
// (or a rotator renaming the file) never misses the newest lines.
class ReopenableFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit ReopenableFileSink(std::string path) : path(std::move(path)) {}
  ~ReopenableFileSink() override {
    if (file) std::fclose(file);
  }

  bool Open(std::string& error) {
    std::lock_guard lock(mutex_);
    return OpenLocked(error);
  }

  // The old handle is put aside and closed only once the new one is open, so a failure restores it
  // and logging goes on. The lock is held throughout, so no line arrives while `file` is null.
  bool Reopen(std::string& error) {
    std::lock_guard lock(mutex_);
    std::FILE* old = file;
    file = nullptr;
    if (!OpenLocked(error)) {
      file = old;
      return false;
    }
    if (old) std::fclose(old);
    return true;
  }

 protected:
  // base_sink already holds mutex_ when it calls this and flush_, so locking again here would
  // deadlock.
  void sink_it_(const spdlog::details::log_msg& message) override {
    if (!file) return;
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
  }
  void flush_() override {
    if (file) std::fflush(file);
  }

 private:
  // Needs mutex_ held by the caller, and sets `file` only on success. In the mode, "a" keeps the
  // lines already there and "e" closes the handle in a program started by exec.
  bool OpenLocked(std::string& error) {
    std::FILE* opened = std::fopen(path.c_str(), "ae");
    if (!opened) {
      error = "cannot open the log file " + path + ": " + std::strerror(errno);
      return false;
    }
    file = opened;
    return true;
  }

  std::string path;
  std::FILE* file = nullptr;
};

// These names guard level::from_str, which turns a name it does not know into "off": a typo would
// otherwise silence the log.
const std::vector<std::string>& LogLevelNames() {
  static const std::vector<std::string> names = {"trace",   "debug", "info",     "warn",
                                                 "warning", "error", "critical", "off"};
  return names;
}

const std::vector<std::string>& LogFormatNames() {
  static const std::vector<std::string> names = {"text", "json"};
  return names;
}

std::unique_ptr<LogOutput> LogOutput::Install(const std::string& level, const std::string& format,
                                              const std::string& file, std::string& error) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<LogOutput> output(new LogOutput());
  std::shared_ptr<spdlog::sinks::sink> sink;
  if (file.empty()) {
    sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  } else {
    auto fileSink = std::make_shared<ReopenableFileSink>(file);
    // Returning here leaves the previous default logger in place, as it is replaced only at the
    // end.
    if (!fileSink->Open(error)) return nullptr;
    output->path = file;
    output->fileSink = fileSink;
    sink = fileSink;
  }
  sink->set_formatter(MakeFormatter(format));
  auto logger = std::make_shared<spdlog::logger>("binquake-roomd", sink);
  logger->set_level(spdlog::level::from_str(level));
  // Trace is the lowest level, so each line logged is flushed at once.
  logger->flush_on(spdlog::level::trace);
  spdlog::set_default_logger(logger);
  return output;
}

LogOutput::~LogOutput() = default;

bool LogOutput::Reopen(std::string& error) {
  // Standard error has nothing to reopen, which counts as success.
  if (!fileSink) return true;
  return fileSink->Reopen(error);
}
