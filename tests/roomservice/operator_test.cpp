// binquake-roomd as an operator runs it, as real processes on loopback: flags from a config
// file, usage errors that end with status 2, the log file reopened on SIGHUP, the drain that
// SIGTERM starts, systemd's readiness notices, and the HTTP endpoint's figures under a small
// load of real clients.

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "roomservice/process/ChildProcess.h"
#include "roomservice/protocol/ReturnCode.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that is missing or cannot be opened reads as an empty string, because nothing gets
// inserted into the text. Polling loops rely on that: they may call this before the service has
// created its log, and simply find no match yet.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and the file closed before a caller starts a process that reads it.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// A scratch folder for one test, removed with it.
struct Scratch {
  // mkdtemp replaces the X's in place and creates the folder, so the pattern has to be a writable
  // array rather than a pointer to a literal.
  Scratch() {
    char pattern[] = "/tmp/roomd-operator-XXXXXX";
    path = mkdtemp(pattern);
  }
  // The tests declare their Scratch before the process they start, so it is destroyed after it:
  // the service has been stopped by the time its log, port file and output are removed.
  ~Scratch() { fs::remove_all(path); }
  fs::path path;
};

// What a run that should end by itself left behind. A status other than the default means that the
// process exited on its own, and the output is what it had written by then.
struct Ended {
  // The value lies outside the 0 to 255 that a process can exit with, so a hung run cannot pass
  // for one that ended with the expected status.
  int status = -100;  // -100: still running after the wait (then killed)
  std::string output;
};

// Runs binquake-roomd with `arguments`, expecting it to end by itself within a few seconds.
Ended RunUntilItEnds(const std::vector<std::string>& arguments, const fs::path& folder) {
  process::SpawnOptions spawn;
  spawn.arguments = {RoomdPath()};
  spawn.arguments.insert(spawn.arguments.end(), arguments.begin(), arguments.end());
  spawn.outputFile = (folder / "output.txt").string();
  // One test may run the program twice in the same folder, as the one about ports and log files
  // does. Emptying the output file keeps the first run's message from satisfying a search meant
  // for the second.
  spawn.truncateOutput = true;
  // The callback reports port 0 every time, so the run is judged by its exit or by the five-second
  // limit and not by a port it might open.
  const process::Started started = process::StartAndWaitForPort(
      spawn, [] { return std::uint16_t{0}; }, std::chrono::seconds(5));
  Ended ended;
  if (started.outcome == process::WaitOutcome::Exited) ended.status = started.exitStatus;
  // A process that outlasted the wait is killed here so that it does not live on after the test.
  // The status stays at -100, and the output read below shows how far it got.
  if (started.outcome == process::WaitOutcome::TimedOut) process::StopAndWait(started.pid, SIGKILL);
  ended.output = ReadFile(folder / "output.txt");
  return ended;
}

// A binquake-roomd started by hand (not through TestServer) with the given flags and a port
// file; stopped with SIGKILL when the test ends early.
struct HandStarted {
  process::Started started;
  fs::path portFile;
  fs::path output;
  ~HandStarted() {
    // The pid is 0 once a test has waited for the process itself. Skipping it then matters,
    // because the kernel may have given the old number to another process, and kill takes pid 0 as
    // the caller's whole process group.
    if (started.pid > 0) process::StopAndWait(started.pid, SIGKILL);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(started.port); }
  // Read anew at each call, so a failure message shows what the process had written up to that
  // moment.
  std::string Output() const { return ReadFile(output); }
};

// Starts the service and waits until it has a port, but does not judge the result: a caller checks
// started.outcome first, since the port means something only for Serving. The run is handed out
// through a unique_ptr so that one destructor runs for it; a copied HandStarted would kill the
// process as soon as the copy went away.
std::unique_ptr<HandStarted> StartByHand(std::vector<std::string> arguments, const fs::path& folder) {
  auto run = std::make_unique<HandStarted>();
  run->portFile = folder / "port";
  run->output = folder / "output.txt";
  process::SpawnOptions spawn;
  spawn.arguments = {RoomdPath(), "--port-file", run->portFile.string()};
  spawn.arguments.insert(spawn.arguments.end(), arguments.begin(), arguments.end());
  spawn.outputFile = run->output.string();
  const std::string portFile = run->portFile.string();
  // Callers ask for port 0, so the real number is known only once the service has written it to
  // the port file. The callback reads that file again and again during the wait, which ends after
  // ten seconds at the latest. It captures portFile by reference, which is fine as the call
  // returns before that string goes.
  run->started = process::StartAndWaitForPort(
      spawn, [&] { return process::ReadPortFile(portFile); }, std::chrono::seconds(10));
  return run;
}

// ---- config file -------------------------------------------------------------------------

TEST(OperatorConfig, TheFileSetsFlagsAndTheCommandLineWinsOverIt) {
  Scratch scratch;
  const fs::path config = scratch.path / "roomd.conf";
  // The values are chosen so that their source can be told apart: two regions that only this file
  // names, and a listener count of 3 that the command line contradicts with 2.
  WriteFile(config,
            "# a server of two regions\n"
            "bind = \"127.0.0.1\"\n"
            "port = 0\n"
            "internal-port-base = 0\n"
            "regions = \"eu,asia\"\n"
            "listeners = 3\n"
            "peer-timeout-ms = 2000\n"
            "drain-timeout-s = 0\n");
  auto server = StartByHand({"--config", config.string(), "--listeners", "2"}, scratch.path);
  ASSERT_EQ(server->started.outcome, process::WaitOutcome::Serving) << server->Output();
  // One line of output proves both halves. The regions can have come only from the file, while the
  // 2 in "(2 listeners)" can have come only from the command line, as the file says 3. The port is
  // the one read from the port file, since the configured 0 is not what gets printed.
  const std::string serving = "serving regions eu,asia on 127.0.0.1:" + std::to_string(server->started.port);
  EXPECT_NE(server->Output().find(serving + " (2 listeners)"), std::string::npos) << server->Output();
  // The file's region is served: a client of it gets to the master server.
  TestClient player("Ann");
  EXPECT_TRUE(ConnectToMaster(player, server->Address(), "asia")) << server->Output();
}

TEST(OperatorConfig, TheShippedExampleStartsAndNamesEveryFlag) {
  Scratch scratch;
  const fs::path example = fs::path(BINQUAKE_SOURCE_DIR) / "packaging" / "binquake-roomd.conf";
  const std::string text = ReadFile(example);
  ASSERT_FALSE(text.empty()) << example;
  // Every flag of --help is there (commented out, with its default), so the file documents
  // them all; the file's own flag, --help and --version belong to the command line only.
  const Ended help = RunUntilItEnds({"--help"}, scratch.path);
  ASSERT_EQ(help.status, 0) << help.output;
  std::istringstream lines(help.output);
  std::string line;
  // Counts the flags that were really compared. If the layout of the help text changed, the loop
  // would skip every line and check nothing, and the lower bound after it turns that into a
  // failure.
  int flags = 0;
  while (std::getline(lines, line)) {
    const std::size_t start = line.find("  --");
    // Accepts a line only when the two spaces and dashes stand at its very start, so a flag
    // mentioned inside another flag's description is not taken for an entry.
    if (start != 0) continue;
    // The name runs from column 4 to the next space or equals sign. For "  --listeners N" the
    // space is at 13, so 13 - 4 = 9 characters give "listeners". With neither sign on the line the
    // length becomes huge, and substr cuts it at the end of the line.
    const std::string flag = line.substr(4, line.find_first_of(" =", 4) - 4);
    if (flag == "help" || flag == "version" || flag == "config") continue;
    ++flags;
    // The newline in front and the " = " behind make this a match of the whole key. Without the
    // newline, "port" would be satisfied by an entry for "metrics-port".
    const bool listed =
        text.find("\n# " + flag + " = ") != std::string::npos || text.find("\n" + flag + " = ") != std::string::npos;
    EXPECT_TRUE(listed) << flag << " is not in " << example;
  }
  EXPECT_GT(flags, 40) << help.output;
  // And it starts a service as it is (the port and the port file given here).
  auto server = StartByHand({"--config", example.string(), "--port", "0", "--internal-port-base", "0",
                             "--drain-timeout-s", "0", "--metrics-port", "0"},
                            scratch.path);
  EXPECT_EQ(server->started.outcome, process::WaitOutcome::Serving) << server->Output();
}

// One wrong way to start the service. The wrong value is in the config text or in the arguments,
// and the test expects the same ending for both.
struct UsageCase {
  const char* name;
  const char* config;  // written to a config file given with --config; nullptr: none
  std::vector<std::string> arguments;
  // A piece of the message rather than all of it: enough to show that the operator is told which
  // flag, key, value or path was at fault, while the wording around it may change.
  const char* named;  // what the message must name
};

// GoogleTest finds this overload by the type's namespace and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
void PrintTo(const UsageCase& usage, std::ostream* out) { *out << usage.name; }

class OperatorUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(OperatorUsageError, EndsWithStatusTwoAndSaysWhy) {
  const UsageCase& usage = GetParam();
  Scratch scratch;
  std::vector<std::string> arguments = usage.arguments;
  // A null config means that no file is written and no --config is passed, which differs from
  // passing an empty file.
  if (usage.config) {
    WriteFile(scratch.path / "roomd.conf", usage.config);
    // The config flag goes in front of the case's own flags. The arguments are a copy, because the
    // parameter is const and shared by the suite.
    arguments.insert(arguments.begin(), {"--config", (scratch.path / "roomd.conf").string()});
  }
  const Ended ended = RunUntilItEnds(arguments, scratch.path);
  // Status 2 is kept for a wrong flag or setting. A correct setting that names something the
  // service cannot open ends with 1, which the OperatorStart test checks.
  EXPECT_EQ(ended.status, 2) << ended.output;
  EXPECT_NE(ended.output.find(usage.named), std::string::npos) << ended.output;
}

// The numeric cases lie just outside or beyond the stated ranges: 0 listeners against 1 to 64, and
// 300 players against 1 to 255. BadValueInConfig expects "--max-rooms" although the file writes
// the key without dashes, so errors from a file are told in terms of the flag. The last argument
// takes each case's name for the test's name, so names must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorUsageError,
    ::testing::Values(
        // Before, an unknown level turned logging off without a word.
        UsageCase{"UnknownLogLevel", nullptr, {"--log-level", "verbose"}, "verbose"},
        UsageCase{"UnknownLogFormat", nullptr, {"--log-format", "xml"}, "xml"},
        UsageCase{"UnknownFlag", nullptr, {"--no-such-flag"}, "--no-such-flag"},
        UsageCase{"BadNumber", nullptr, {"--max-clients", "many"}, "--max-clients"},
        UsageCase{"NumberOutOfRange", nullptr, {"--listeners", "0"}, "listener count must be 1 to 64"},
        UsageCase{"RangeInConfig", "max-players-per-room = 300\n", {}, "players per room must be 1 to 255"},
        UsageCase{"MissingConfigFile", nullptr, {"--config", "/no/such/roomd.conf"}, "/no/such/roomd.conf"},
        UsageCase{"UnknownKeyInConfig", "port = 0\nmax-cliens = 10\n", {}, "max-cliens"},
        UsageCase{"BadValueInConfig", "max-rooms = lots\n", {}, "--max-rooms"},
        UsageCase{"BadLogLevelInConfig", "log-level = \"loud\"\n", {}, "loud"},
        UsageCase{"BothDrainBounds", nullptr, {"--drain-timeout-s", "5", "--drain-timeout-ms", "10"}, "excludes"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST(OperatorStart, WhatItCannotOpenEndsTheStartWithStatusOneNamingIt) {
  Scratch scratch;
  // A TCP port taken by another program.
  const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zero-filled, so the port is 0 and bind lets the kernel pick a free one. No fixed number is
  // needed that might be busy on the machine running the test.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof(address);
  // Overwrites the address with the one really bound, which is where the kernel's choice of port
  // becomes known. It is in network byte order, hence the ntohs below.
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string takenPort = std::to_string(ntohs(address.sin_port));
  // Everything here is valid, so the one thing added in each of the two runs is what must end the
  // start.
  const std::vector<std::string> common = {"--port", "0", "--internal-port-base", "0", "--listeners", "1"};

  std::vector<std::string> metrics = common;
  metrics.insert(metrics.end(), {"--metrics-port", takenPort});
  const Ended noMetrics = RunUntilItEnds(metrics, scratch.path);
  // The flag itself is well formed and only the port cannot be had, so this is status 1 and not
  // the 2 of a usage error.
  EXPECT_EQ(noMetrics.status, 1) << noMetrics.output;
  EXPECT_NE(noMetrics.output.find("cannot listen for metrics on 127.0.0.1:" + takenPort), std::string::npos)
      << noMetrics.output;
  close(taken);

  std::vector<std::string> log = common;
  log.insert(log.end(), {"--log-file", "/no/such/folder/roomd.log"});
  const Ended noLog = RunUntilItEnds(log, scratch.path);
  EXPECT_EQ(noLog.status, 1) << noLog.output;
  EXPECT_NE(noLog.output.find("cannot open the log file /no/such/folder/roomd.log"), std::string::npos) << noLog.output;
}

// ---- logs --------------------------------------------------------------------------------

TEST(OperatorLog, SighupReopensTheLogFileAfterARotation) {
  Scratch scratch;
  const fs::path log = scratch.path / "roomd.log";
  const fs::path rotated = scratch.path / "roomd.log.1";
  auto server = StartByHand({"--port", "0", "--internal-port-base", "0", "--listeners", "1", "--drain-timeout-s", "0",
                             "--log-file", log.string()},
                            scratch.path);
  ASSERT_EQ(server->started.outcome, process::WaitOutcome::Serving) << server->Output();
  // The start line must be in the file before it is renamed. That shows that the service was
  // logging there, so the rotated file is the one it holds open.
  ASSERT_NE(ReadFile(log).find("binquake-roomd serving regions"), std::string::npos) << ReadFile(log);
  // What logrotate does: rename, then HUP.
  fs::rename(log, rotated);
  // Until this signal the service goes on writing to the renamed file, because an open descriptor
  // follows the file and not its name. Only opening the path again creates a new roomd.log.
  kill(server->started.pid, SIGHUP);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // The signal is handled at some later moment in the other process, so the test polls for up to 5
  // s. While the new file does not exist yet, ReadFile gives an empty string and the loop goes on.
  while (ReadFile(log).find("reopened") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(log)) << "no new log file after SIGHUP";
  EXPECT_NE(ReadFile(log).find("log file " + log.string() + " reopened"), std::string::npos) << ReadFile(log);
  // The default action of SIGHUP is to end a process, so being alive here shows that the service
  // handles it.
  EXPECT_FALSE(process::HasExited(server->started.pid)) << "SIGHUP ended the process";
  // The next lines go to the new file only.
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server->Address()));
  EXPECT_NE(ReadFile(log).find("connection 1 from"), std::string::npos) << ReadFile(log);
  EXPECT_EQ(ReadFile(rotated).find("connection 1 from"), std::string::npos) << ReadFile(rotated);
  // The notice about reopening belongs to the new file, so the old one must end before it.
  // Together with the check above, this shows a clean cut between the two files.
  EXPECT_EQ(ReadFile(rotated).find("reopened"), std::string::npos) << ReadFile(rotated);
  // Nothing went to standard error meanwhile.
  EXPECT_EQ(server->Output(), "");
}

TEST(OperatorLog, JsonLinesCarryTimeLevelAndMessageWithClientsNamesEscaped) {
  Scratch scratch;
  const fs::path log = scratch.path / "roomd.log";
  auto server = StartByHand({"--port", "0", "--internal-port-base", "0", "--listeners", "1", "--drain-timeout-s", "0",
                             "--log-format", "json", "--log-file", log.string()},
                            scratch.path);
  ASSERT_EQ(server->started.outcome, process::WaitOutcome::Serving) << server->Output();
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server->Address()));
  // A room name with a quote, a backslash and a letter beyond ASCII lands in a log line.
  const std::string roomName = "a\"b\\c\xC3\xA9";
  ASSERT_TRUE(player.client.CreateRoom(roomName));
  ASSERT_TRUE(ServiceUntil({&player}, [&] { return player.client.InRoom(); }));
  std::istringstream lines(ReadFile(log));
  std::string line;
  int count = 0;
  bool sawRoom = false;
  while (std::getline(lines, line)) {
    ++count;
    // A test for "starts with": searching backwards from position 0 can match only at position 0,
    // so the result is 0 or npos.
    EXPECT_EQ(line.rfind("{\"time\":\"", 0), 0u) << line;
    // Looks for the end of the time value, the level and the start of the message in one piece,
    // which also fixes the order of the fields. This run is expected to log at info level only, so
    // a warning would fail here too.
    EXPECT_NE(line.find("\",\"level\":\"info\",\"message\":\""), std::string::npos) << line;
    EXPECT_EQ(line.back(), '}') << line;
    // In the log the quote has become backslash and quote, and the backslash two backslashes,
    // while the UTF-8 bytes are unchanged. The space before "created" also ends the hex escape in
    // this literal; a letter c directly after it would be read as another hex digit.
    if (line.find("room a\\\"b\\\\c\xC3\xA9 created") != std::string::npos) sawRoom = true;
  }
  // The checks in the loop hold trivially for an empty log, so a minimum number of lines is asked
  // for as well.
  EXPECT_GT(count, 2);
  EXPECT_TRUE(sawRoom) << ReadFile(log);
}

// ---- the HTTP endpoint -------------------------------------------------------------------

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string body;
};

// Opens a new connection for each request and gives up after 2 s of connecting or of waiting for
// data, so an endpoint that hangs shows up as a failed check instead of a stuck test.
HttpAnswer HttpGet(std::uint16_t port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(2, 0);
  client.set_read_timeout(2, 0);
  const httplib::Result result = client.Get(path.c_str());
  // No response at all gives status 0, which is no HTTP status. WaitForStatus therefore takes an
  // endpoint that is not listening yet for "not there yet" and asks again.
  if (!result) return {};
  return {result->status, result->body};
}

// The samples of a Prometheus text page by name with labels, e.g. `x_total{cause="a"}`.
std::map<std::string, double> Samples(const std::string& page) {
  std::map<std::string, double> samples;
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines that begin with a hash are the format's HELP and TYPE notes and carry no sample.
    if (line.empty() || line[0] == '#') continue;
    // Splits at the last space, since a label's value may contain spaces itself. From
    // `x_total{cause="a"} 3` the key is `x_total{cause="a"}` and the value 3.
    const std::size_t space = line.rfind(' ');
    samples[line.substr(0, space)] = std::stod(line.substr(space + 1));
  }
  return samples;
}

// Uses EXPECT because ASSERT would need a function that returns void. After a failed request the
// map lacks the expected names, and a caller's at() then throws, which GoogleTest reports as a
// failure of that test.
std::map<std::string, double> Scrape(std::uint16_t port) {
  const HttpAnswer answer = HttpGet(port, "/metrics");
  EXPECT_EQ(answer.status, 200) << answer.body;
  return Samples(answer.body);
}

bool WaitForStatus(std::uint16_t port, const std::string& path, int status) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < deadline) {
    if (HttpGet(port, path).status == status) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Services every client until done() holds (looked at every 20 ms) or 5 s have passed.
bool ServiceAllUntil(const std::vector<TestClient*>& clients, const std::function<bool()>& done) {
  // The deadline limits when a new round may begin. A check that is already running, such as an
  // HTTP request, is not cut short by it.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  auto lookAt = Clock::now();
  while (Clock::now() < deadline) {
    for (TestClient* client : clients) client->client.Service();
    // The checks given here often fetch the metrics page, which blocks for a moment. Looking only
    // now and then leaves the loop free to service the clients about every millisecond. The first
    // look comes right after the first round of servicing.
    if (Clock::now() >= lookAt) {
      if (done()) return true;
      // Counted from the end of the check, so a slow one is still followed by 20 ms of servicing.
      lookAt = Clock::now() + std::chrono::milliseconds(20);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(OperatorMetrics, CountersMatchWhatASmallLoadSent) {
  const std::uint16_t metricsPort = process::FreeTcpPort();
  ASSERT_NE(metricsPort, 0);
  TestServerOptions options;
  // The clients that connect first are left alone while later ones connect and while pages are
  // fetched, so the time-out has to be long enough for them to stay connected through that.
  options.peerTimeoutMs = 5000;
  options.extraArguments = {"--metrics-port", std::to_string(metricsPort)};
  TestServer server(options);
  ASSERT_TRUE(server.Start()) << server.ReadLog();
  ASSERT_TRUE(WaitForStatus(metricsPort, "/readyz", 200)) << server.ReadLog();
  EXPECT_EQ(HttpGet(metricsPort, "/healthz").status, 200);
  EXPECT_EQ(HttpGet(metricsPort, "/nothing-here").status, 404);
  const auto atStart = Scrape(metricsPort);
  EXPECT_EQ(atStart.at("binquake_roomd_clients"), 0);
  EXPECT_EQ(atStart.at("binquake_roomd_matchmaking_seconds_count"), 0);

  // Three rooms of two, and one player who asks for a room that is not there.
  constexpr int ROOMS = 3;
  constexpr int EVENTS = 5;
  std::vector<std::unique_ptr<TestClient>> players;
  std::vector<TestClient*> everyone;
  // Makes 2 * 3 + 1 = 7 clients. The first six are paired into rooms as 0 with 1, 2 with 3 and 4
  // with 5, and the last one is the stranger.
  for (int index = 0; index < 2 * ROOMS + 1; ++index) {
    players.push_back(std::make_unique<TestClient>("P" + std::to_string(index)));
    // These plain pointers stay valid as the vector grows, because it moves the unique_ptrs and
    // not the clients they own.
    everyone.push_back(players.back().get());
    ASSERT_TRUE(ConnectToMaster(*players.back(), server.Address()));
  }
  for (int room = 0; room < ROOMS; ++room)
    ASSERT_TRUE(MeetInRoom(*players[2 * room], *players[2 * room + 1], "LOAD" + std::to_string(room)));
  TestClient& stranger = *players.back();
  ASSERT_TRUE(stranger.client.JoinRoom("NOT-THERE"));
  ASSERT_TRUE(ServiceAllUntil(everyone, [&] { return !stranger.listener.failures.empty(); }));
  EXPECT_EQ(stranger.listener.failures.front().first, static_cast<short>(protocol::ReturnCode::GameDoesNotExist));

  // Connections left behind by the hops between roles go within a moment.
  std::map<std::string, double> matched;
  EXPECT_TRUE(ServiceAllUntil(everyone,
                              [&] {
                                // Captured by reference, so after the wait this holds the very
                                // page on which the client count was right. The checks below all
                                // read that one page, and it is the baseline for the message
                                // counts further down.
                                matched = Scrape(metricsPort);
                                return matched.at("binquake_roomd_clients") == 2 * ROOMS + 1;
                              }))
      << "clients: " << matched.at("binquake_roomd_clients");
  EXPECT_EQ(matched.at("binquake_roomd_rooms"), ROOMS);
  // One create and one join per room, and the stranger's join.
  EXPECT_EQ(matched.at("binquake_roomd_matchmaking_seconds_count"), 2 * ROOMS + 1);
  // Histogram buckets are cumulative, and the one up to infinity takes in every observation, so it
  // must equal the count.
  EXPECT_EQ(matched.at("binquake_roomd_matchmaking_seconds_bucket{le=\"+Inf\"}"), 2 * ROOMS + 1);
  EXPECT_GT(matched.at("binquake_roomd_matchmaking_seconds_sum"), 0);
  EXPECT_EQ(matched.at("binquake_roomd_refused_messages_total{cause=\"game_does_not_exist\"}"), 1);
  // A cause that has not occurred must still be on the page with the value 0. If the series were
  // left out, at() would throw.
  EXPECT_EQ(matched.at("binquake_roomd_refused_messages_total{cause=\"not_allowed\"}"), 0);

  // Every player of a room raises EVENTS events for the other: each is one message in and
  // one out.
  for (int index = 0; index < 2 * ROOMS; ++index)
    for (int event = 0; event < EVENTS; ++event)
      ASSERT_TRUE(players[static_cast<std::size_t>(index)]->client.RaiseEvent(7, Value(event)));
  // Fetching the page before the last event has arrived could miss some of them, so the wait asks
  // for five events at each of the six players in rooms.
  ASSERT_TRUE(ServiceAllUntil(everyone, [&] {
    for (int index = 0; index < 2 * ROOMS; ++index)
      if (players[static_cast<std::size_t>(index)]->listener.events.size() < EVENTS) return false;
    return true;
  }));
  const auto relayed = Scrape(metricsPort);
  // Connecting and joining were counted as well, so the difference from the earlier page is
  // compared: 2 * 3 * 5 = 30. The match is exact, so nothing but these events may be counted
  // between the two pages.
  EXPECT_EQ(relayed.at("binquake_roomd_messages_received_total") - matched.at("binquake_roomd_messages_received_total"),
            2 * ROOMS * EVENTS);
  EXPECT_EQ(relayed.at("binquake_roomd_messages_sent_total") - matched.at("binquake_roomd_messages_sent_total"),
            2 * ROOMS * EVENTS);
  EXPECT_EQ(relayed.at("binquake_roomd_draining"), 0);
}

TEST(OperatorMetrics, TheRelayQueueHoldsWhatAPlayerHasNotTakenYet) {
  const std::uint16_t metricsPort = process::FreeTcpPort();
  ASSERT_NE(metricsPort, 0);
  TestServerOptions options;
  options.peerTimeoutMs = 5000;
  options.extraArguments = {"--metrics-port", std::to_string(metricsPort)};
  TestServer server(options);
  ASSERT_TRUE(server.Start()) << server.ReadLog();
  TestClient ann("Ann");
  TestClient bob("Bob");
  ASSERT_TRUE(ConnectToMaster(ann, server.Address()));
  ASSERT_TRUE(ConnectToMaster(bob, server.Address()));
  ASSERT_TRUE(MeetInRoom(ann, bob, "QUEUE"));
  // Gives what is still under way from joining the room time to be delivered and acknowledged, so
  // that the idle figure is not inflated by it.
  ServiceFor({&ann, &bob}, 300);
  const double idle = Scrape(metricsPort).at("binquake_roomd_relay_queue_bytes");

  // Bob stops reading (and acknowledging) while Ann sends 20 events of 1000 bytes.
  constexpr int EVENTS = 20;
  for (int event = 0; event < EVENTS; ++event) ASSERT_TRUE(ann.client.RaiseEvent(9, Value(std::string(1000, 'x'))));
  std::map<std::string, double> held;
  EXPECT_TRUE(ServiceAllUntil({&ann},
                              [&] {
                                held = Scrape(metricsPort);
                                // The strings alone come to 20 * 1000 = 20000 bytes, so reaching
                                // that figure means that not one of the events has been dropped or
                                // counted as taken.
                                return held.at("binquake_roomd_relay_queue_bytes") >= EVENTS * 1000;
                              }))
      << "queued: " << held.at("binquake_roomd_relay_queue_bytes") << ", idle: " << idle;
  // Less than one event's text was queued beforehand, so the rise seen above comes from Ann's
  // events.
  EXPECT_LT(idle, 1000);

  // Once Bob reads again, the queue empties.
  std::map<std::string, double> taken;
  EXPECT_TRUE(ServiceAllUntil({&ann, &bob},
                              [&] {
                                taken = Scrape(metricsPort);
                                // Both are needed: the events have reached Bob, and the server has
                                // learned of it. Less than 1000 bytes left means that not even one
                                // event is still held.
                                return bob.listener.events.size() == EVENTS &&
                                       taken.at("binquake_roomd_relay_queue_bytes") < 1000;
                              }))
      << "events: " << bob.listener.events.size() << ", queued: " << taken.at("binquake_roomd_relay_queue_bytes");
}

// ---- SIGTERM: the drain ------------------------------------------------------------------

class OperatorDrain : public ::testing::Test {
 protected:
  // A server whose SIGTERM lets rooms run for `drainSeconds`, with a room of two in play.
  void StartWithARoom(int drainSeconds) {
    // The helper returns void because the ASSERT macros return from the function they stand in.
    metricsPort = process::FreeTcpPort();
    ASSERT_NE(metricsPort, 0);
    TestServerOptions options;
    options.peerTimeoutMs = 5000;
    options.drainTimeoutSeconds = drainSeconds;
    options.extraArguments = {"--metrics-port", std::to_string(metricsPort)};
    server = std::make_unique<TestServer>(options);
    ASSERT_TRUE(server->Start()) << server->ReadLog();
    ASSERT_TRUE(ConnectToMaster(ann, server->Address()));
    ASSERT_TRUE(ConnectToMaster(bob, server->Address()));
    ASSERT_TRUE(MeetInRoom(ann, bob, "PLAYING"));
    // Seeing the endpoint ready first makes the later 503 a change caused by the signal rather
    // than a state from start-up.
    ASSERT_TRUE(WaitForStatus(metricsPort, "/readyz", 200));
  }

  // Services the players until the server has exited; false after `seconds`.
  bool ServiceUntilTheServerExits(int seconds) {
    // The players must be serviced during the wait. Otherwise they would stop acknowledging, and
    // the server could end the room because of their silence instead of the reason under test.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      ann.client.Service();
      bob.client.Service();
      if (server->HasExited()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  std::uint16_t metricsPort = 0;
  std::unique_ptr<TestServer> server;
  // Declared after the server, so the clients are destroyed before it.
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
};

TEST_F(OperatorDrain, ARoomInPlayRelaysANewRoomIsRefusedAndTheServiceEndsWithTheRoom) {
  StartWithARoom(60);
  server->Signal(SIGTERM);
  ASSERT_TRUE(WaitForStatus(metricsPort, "/readyz", 503)) << "still ready while draining";
  // Draining changes readiness only. The process still reports itself as healthy, so a supervisor
  // that watches this path has no cause to restart it while matches are running.
  EXPECT_EQ(HttpGet(metricsPort, "/healthz").status, 200);
  EXPECT_EQ(Scrape(metricsPort).at("binquake_roomd_draining"), 1);

  // The room goes on.
  ASSERT_TRUE(ann.client.RaiseEvent(3, Value(42)));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !bob.listener.events.empty(); }));
  EXPECT_EQ(bob.listener.events.front().code, 3);

  // A newcomer still reaches the master server, but gets no new room.
  TestClient carol("Carol");
  ASSERT_TRUE(ConnectToMaster(carol, server->Address()));
  ASSERT_TRUE(carol.client.CreateRoom("NEW"));
  ASSERT_TRUE(ServiceUntil({&ann, &bob, &carol}, [&] { return !carol.listener.failures.empty(); }));
  EXPECT_EQ(carol.listener.failures.front().first, static_cast<short>(protocol::ReturnCode::ServerFull));
  // The code alone would look like an ordinary lack of room, so the text has to give the real
  // reason.
  EXPECT_NE(carol.listener.failures.front().second.find("shutting down"), std::string::npos);
  EXPECT_FALSE(server->HasExited()) << "stopped while its room was in play";

  // The match ends: both leave, the room closes and the service stops by itself.
  ASSERT_TRUE(ann.client.LeaveRoom(false));
  ASSERT_TRUE(bob.client.LeaveRoom(false));
  // The drain may last 60 s but the wait is only 10 s, so ending in time shows that the closing of
  // the last room ended the service and not the time limit.
  ASSERT_TRUE(ServiceUntilTheServerExits(10)) << server->ReadLog();
  EXPECT_EQ(server->ExitStatus(), 0);
  const std::string log = server->ReadLog();
  EXPECT_NE(log.find("room PLAYING closed (no active players)"), std::string::npos) << log;
  // The newline in the searched text pins the end of the line, so a longer reason that merely
  // begins this way does not match.
  EXPECT_NE(log.find("binquake-roomd stopped: SIGTERM, drained\n"), std::string::npos) << log;
}

TEST_F(OperatorDrain, AtTheDrainTimeTheServiceStopsAndTellsThePlayers) {
  // Nobody leaves the room in this test, so the one-second limit is what can end the drain.
  StartWithARoom(1);
  server->Signal(SIGTERM);
  ASSERT_TRUE(ServiceUntilTheServerExits(10)) << server->ReadLog();
  EXPECT_EQ(server->ExitStatus(), 0);
  EXPECT_NE(server->ReadLog().find("binquake-roomd stopped: SIGTERM, drain time up\n"), std::string::npos)
      << server->ReadLog();
  // The exit may be seen before Ann has read the server's last message, so she is serviced further
  // until it arrives. The cause tells a goodbye from the server apart from her merely timing out.
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !ann.listener.disconnects.empty(); }));
  EXPECT_EQ(ann.listener.disconnects.front(), DisconnectCause::DisconnectByServerLogic);
}

TEST_F(OperatorDrain, ASecondSigtermStopsAtOnce) {
  StartWithARoom(60);
  server->Signal(SIGTERM);
  // Waits until the first signal has taken effect. Two SIGTERMs sent back to back can merge into
  // one while the first is still pending, and the second would then be lost.
  ASSERT_TRUE(WaitForStatus(metricsPort, "/readyz", 503));
  server->Signal(SIGTERM);
  // The room is still in play and the drain could last 60 s, so an exit within 10 s must come from
  // the second signal.
  ASSERT_TRUE(ServiceUntilTheServerExits(10)) << server->ReadLog();
  EXPECT_NE(server->ReadLog().find("binquake-roomd stopped: SIGTERM, then SIGTERM while draining\n"), std::string::npos)
      << server->ReadLog();
}

// ---- systemd -----------------------------------------------------------------------------

// A datagram socket standing in for systemd's notification socket.
class NotifySocket {
 public:
  explicit NotifySocket(const fs::path& path) : path(path) {
    // Close-on-exec keeps the service from inheriting the receiving end; it reaches this socket by
    // its path alone.
    descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A socket path has a small fixed size. snprintf never writes beyond it and ends the string
    // with a zero.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    // Binding creates the socket's file at that path. A constructor cannot use ASSERT, so the
    // result is kept for the test to check through Bound().
    bound = bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  // Closing does not remove the socket's file; that goes with the scratch folder it lies in.
  ~NotifySocket() { close(descriptor); }
  bool Bound() const { return bound; }
  // Every notice that came within `milliseconds`, one after the other.
  std::string Receive(int milliseconds) {
    std::string all;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Runs for the whole time even after a notice has come. That is what makes it meaningful for a
    // test to say that some notice did not arrive.
    while (Clock::now() < deadline) {
      char buffer[4096];
      // Does not block, so the deadline is looked at every few milliseconds. Each successful call
      // takes one whole datagram, and the newline added below keeps neighbouring notices apart.
      const ssize_t got = recv(descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
      if (got > 0) all.append(buffer, static_cast<std::size_t>(got)).append("\n");
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return all;
  }

 private:
  fs::path path;
  int descriptor = -1;
  bool bound = false;
};

TEST(OperatorSystemd, TellsSystemdWhenItIsReadyAndWhenItStops) {
  Scratch scratch;
  NotifySocket notices(scratch.path / "notify");
  ASSERT_TRUE(notices.Bound());
  // The child inherits the variable, as under systemd.
  setenv("NOTIFY_SOCKET", (scratch.path / "notify").c_str(), 1);
  auto server = StartByHand({"--port", "0", "--internal-port-base", "0", "--listeners", "1", "--drain-timeout-s", "5"},
                            scratch.path);
  // Removed as soon as the child has been started, so that services started later by this test
  // process do not send notices to this socket.
  unsetenv("NOTIFY_SOCKET");
  ASSERT_EQ(server->started.outcome, process::WaitOutcome::Serving) << server->Output();
  const std::string ready = notices.Receive(300);
  EXPECT_NE(ready.find("READY=1"), std::string::npos) << ready;
  EXPECT_NE(ready.find("STATUS=serving regions eu on port " + std::to_string(server->started.port)), std::string::npos)
      << ready;
  // Nothing has asked the service to stop yet, so a stopping notice here would be premature.
  EXPECT_EQ(ready.find("STOPPING=1"), std::string::npos) << ready;
  kill(server->started.pid, SIGTERM);
  // SIGTERM has been sent already, and signal 0 delivers nothing, so this call is there to wait
  // for the end and get the exit status.
  EXPECT_EQ(process::StopAndWait(server->started.pid, 0), 0);
  // The process has been waited for, so the destructor must not signal this pid again.
  server->started.pid = 0;
  // The process is gone, so whatever it sent is already queued in the socket and a short wait is
  // enough.
  const std::string stopping = notices.Receive(100);
  EXPECT_NE(stopping.find("STOPPING=1"), std::string::npos) << stopping;
}

}  // namespace
}  // namespace roomservice::testing
