/*
 * Drives the game program as a child process and gathers what it leaves behind. A script is
 * collected step by step as a JSON array, written into the run's folder and handed over on the
 * command line, which also points settings, data, cache and log into that folder. Dumps are then
 * found by parsing the captured standard output, while log and analytics checks read their files
 * in the folder afresh on each call. Results are therefore complete only after the game has ended,
 * so a test normally starts, waits and then asks.
 */
#include "e2e/support/GameProcess.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace bq::test {

std::string GameProgram() { return BINQUAKE_GAME_PATH; }
std::string RoomdProgram() { return BINQUAKE_ROOMD_PATH; }

// ---- scripts -------------------------------------------------------------------------------------

ScriptBuilder& ScriptBuilder::Press(double t, const std::string& operation) {
  // The braces become a JSON object because each inner pair begins with a string: Press(0.5,
  // "OpenReplays") appends {"t": 0.5, "press": "OpenReplays"}. The other steps are built the same
  // way, in call order; nothing here sorts them by time.
  steps_.push_back({{"t", t}, {"press", operation}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Type(double t, const std::string& field, const std::string& text) {
  steps_.push_back({{"t", t}, {"type", field}, {"text", text}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Select(double t, const std::string& field, int value) {
  steps_.push_back({{"t", t}, {"select", field}, {"value", value}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Drag(double t, float fromX, float fromY, float toX, float toY, double seconds) {
  // The two points stay JSON arrays, since their first element is a number and not a string key.
  steps_.push_back(
      {{"t", t}, {"drag", {{"id", 0}, {"from", {fromX, fromY}}, {"to", {toX, toY}}, {"seconds", seconds}}}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Touch(double t, const std::string& phase, float x, float y) {
  // The id is fixed at 0, so successive calls describe the same finger from "began" to "ended".
  steps_.push_back({{"t", t}, {"touch", phase}, {"id", 0}, {"world", {x, y}}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Dump(double t, const std::string& label) {
  steps_.push_back({{"t", t}, {"dump", label}});
  return *this;
}

ScriptBuilder& ScriptBuilder::Quit(double t) {
  steps_.push_back({{"t", t}, {"quit", true}});
  return *this;
}

// ---- the game process ----------------------------------------------------------------------------

namespace {

// The dump a line of the game's standard output holds, if it holds one.
std::optional<nlohmann::json> DumpOf(const std::string& line) {
  // Passing false turns parse exceptions off: a line that isn't JSON comes back as a discarded
  // value. A bare number or string is valid JSON too, hence the object check after it.
  nlohmann::json state = nlohmann::json::parse(line, nullptr, false);
  if (state.is_discarded() || !state.is_object()) return std::nullopt;
  return state;
}

}  // namespace

GameProcess::GameProcess(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(std::move(folder)) {}

// Kill also writes stderr.txt, which works here because the members are still alive while the
// destructor's body runs.
GameProcess::~GameProcess() { Kill(); }

bool GameProcess::Start(const ScriptBuilder& script, const GameOptions& options) {
  return Start(script.Steps().dump(1), options);
}

bool GameProcess::Start(const std::string& scriptText, const GameOptions& options) {
  // An existing folder is accepted, so a second run can be given the folder of an earlier one and
  // find its settings and data there; script.json is overwritten.
  std::filesystem::create_directories(folder_);
  const std::string scriptPath = (folder_ / "script.json").string();
  {
    // The inner scope closes the file, and so flushes it, before the game is started and reads it.
    std::ofstream file(scriptPath);
    file << scriptText;
  }
  std::vector<std::string> arguments = {GameProgram(),    "--headless",
                                        "--seed",         std::to_string(options.seed),
                                        "--script",       scriptPath,
                                        "--settings-dir", (folder_ / "settings").string(),
                                        "--data-dir",     (folder_ / "data").string(),
                                        "--cache-dir",    (folder_ / "cache").string(),
                                        "--log-file",     (folder_ / "game.log").string()};
  if (!options.withAds) {
    arguments.push_back("--set");
    arguments.push_back("withAds=false");
  }
  if (options.realtime) arguments.push_back("--realtime");
  if (!options.roomService.empty()) {
    arguments.push_back("--room-service");
    arguments.push_back(options.roomService);
  }
  for (const std::string& setting : options.settings) {
    arguments.push_back("--set");
    arguments.push_back(setting);
  }
  arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
  roomservice::process::SpawnOptions spawn;
  spawn.arguments = std::move(arguments);
  spawn.environment = options.environment;
  spawn.captureOutput = true;
  spawn.captureErrors = true;
  // Remembered so that KeepErrors writes nothing for a game that never ran.
  started_ = process_.Start(spawn);
  return started_;
}

ProgramRun GameProcess::Run(const std::string& scriptText, const GameOptions& options,
                            std::chrono::milliseconds timeout) {
  ProgramRun run;
  // A failed start returns the defaults: status -1 and both texts empty.
  if (!Start(scriptText, options)) return run;
  run.exitStatus = Wait(timeout);
  run.output = Output();
  run.errors = Errors();
  return run;
}

std::optional<nlohmann::json> GameProcess::WaitForDump(const std::string& label, std::chrono::milliseconds timeout) {
  const auto found = process_.WaitForLine(
      [&](const std::string& line) {
        // An object without a "dump" key yields an empty label here and so doesn't match a named
        // one.
        const std::optional<nlohmann::json> dump = DumpOf(line);
        return dump && dump->value("dump", "") == label;
      },
      timeout);
  if (!found) return std::nullopt;
  return DumpOf(found->text);
}

std::optional<std::chrono::steady_clock::time_point> GameProcess::DumpArrival(const std::string& label) const {
  // Looks only at lines that have already come and doesn't wait. If a label was printed twice, the
  // first arrival is returned.
  for (const roomservice::process::ChildProcess::Line& line : process_.OutputLines()) {
    const std::optional<nlohmann::json> dump = DumpOf(line.text);
    if (dump && dump->value("dump", "") == label) return line.arrival;
  }
  return std::nullopt;
}

std::vector<nlohmann::json> GameProcess::Dumps() const {
  std::vector<nlohmann::json> dumps;
  for (const roomservice::process::ChildProcess::Line& line : process_.OutputLines()) {
    if (std::optional<nlohmann::json> dump = DumpOf(line.text)) dumps.push_back(std::move(*dump));
  }
  return dumps;
}

int GameProcess::Wait(std::chrono::milliseconds timeout) {
  const int status = process_.Wait(timeout);
  // Comes after the wait, so that the text written is that of the ended game.
  KeepErrors();
  return status;
}

void GameProcess::Kill() {
  process_.Kill();
  KeepErrors();
}

// Runs after Wait and again from the destructor; the file is truncated each time, so it holds one
// copy. The folder may already be gone by then, in which case nothing is written.
void GameProcess::KeepErrors() const {
  // Beside the log, for a look into the folder of a failed test (TestFolder keeps it).
  if (!started_ || !std::filesystem::exists(folder_)) return;
  std::ofstream(folder_ / "stderr.txt") << Errors();
}

bool GameProcess::Pause() { return process_.Pause(); }

void GameProcess::Resume() { process_.Resume(); }

std::string GameProcess::Log() const {
  std::ifstream file(folder_ / "game.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> GameProcess::LogLines() const {
  std::vector<std::string> lines;
  std::ifstream file(folder_ / "game.log");
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

bool GameProcess::LogHas(const std::string& text) const {
  // The search goes line by line, so a text that spans a line break is not found.
  for (const std::string& line : LogLines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

std::vector<nlohmann::json> GameProcess::AnalyticsEvents() const {
  std::vector<nlohmann::json> events;
  std::ifstream file(folder_ / "data" / "analytics" / "events.jsonl");
  std::string line;
  while (std::getline(file, line)) {
    nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    // Lines that don't parse are skipped, and the events around them still count.
    if (!event.is_discarded()) events.push_back(std::move(event));
  }
  return events;
}

bool GameProcess::HasEvent(const std::string& name, const std::string& parameterName,
                           const std::string& parameterValue) const {
  for (const nlohmann::json& event : AnalyticsEvents()) {
    if (event.value("name", "") != name) continue;
    // With no parameter name the event's name alone decides, and parameterValue is ignored.
    if (parameterName.empty()) return true;
    // Goes on to the next event instead of giving up, as a later one of the same name may carry
    // the parameter. The check must precede the lookup: operator[] on a const JSON object requires
    // the key to exist.
    if (!event.contains("parameter")) continue;
    const nlohmann::json& parameter = event["parameter"];
    if (parameter.value("name", "") == parameterName &&
        (parameterValue.empty() || parameter.value("value", "") == parameterValue)) {
      return true;
    }
  }
  return false;
}

// ---- any program ---------------------------------------------------------------------------------

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                      std::chrono::milliseconds timeout) {
  roomservice::process::SpawnOptions spawn;
  spawn.arguments = arguments;
  spawn.environment = environment;
  spawn.captureOutput = true;
  spawn.captureErrors = true;
  roomservice::process::ChildProcess program;
  ProgramRun run;
  if (!program.Start(spawn)) return run;
  // The output is read only after this wait, when the program has finished writing.
  run.exitStatus = program.Wait(timeout);
  run.output = program.Output();
  run.errors = program.Errors();
  return run;
}

// ---- folders -------------------------------------------------------------------------------------

TestFolder::TestFolder(const std::string& name) {
  // mkdtemp needs the six X's at the very end and replaces them in place, which is why the pattern
  // is a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / ("binquake-e2e-" + name + "-XXXXXX")).string();
  path_ = mkdtemp(pattern.data());
}

TestFolder::~TestFolder() {
  // Kept for a look when the test failed.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no current test, and the folder is removed.
  if (test && test->result()->Failed()) return;
  // With an error code remove_all reports a failed removal without throwing; an exception leaving
  // a destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace bq::test
