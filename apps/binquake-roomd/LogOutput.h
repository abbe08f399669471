#pragma once
// Where binquake-roomd's log lines go and how they look: standard error (the journal under
// systemd) or a file, as text or as JSON lines. A file is reopened on request (SIGHUP), so a
// log rotator can rename it and the next lines go to a new file of the old name.

#include <memory>
#include <string>
#include <vector>

namespace spdlog::sinks {
class sink;
}

// The values --log-level and --log-format take.
const std::vector<std::string>& LogLevelNames();
const std::vector<std::string>& LogFormatNames();

class ReopenableFileSink;

class LogOutput {
 public:
  // Makes spdlog's default logger write at `level` in `format` ("text" or "json") to `file`
  // ("" = standard error). nullptr (and why in `error`) when the file cannot be opened.
  static std::unique_ptr<LogOutput> Install(const std::string& level, const std::string& format,
                                            const std::string& file, std::string& error);
  ~LogOutput();

  bool WritesToFile() const { return fileSink != nullptr; }
  const std::string& FilePath() const { return path; }
  // Closes the file and opens it again by name (appending, created if gone); false (and why)
  // when it cannot be opened: the lines then go on into the old file.
  bool Reopen(std::string& error);

 private:
  LogOutput() = default;
  std::string path;
  std::shared_ptr<ReopenableFileSink> fileSink;
};
