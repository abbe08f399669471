// Pieces of binquake-roomd that need no process: the listeners' counters summed into one
// snapshot and written as Prometheus text, and the JSON lines of the log.

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "LogOutput.h"
#include "PrometheusText.h"
#include "roomservice/server/ServerMetrics.h"

namespace roomservice::server {
namespace {

using namespace std::chrono_literals;

// The samples of a page by name with labels.
std::map<std::string, std::string> Samples(const std::string& page) {
  std::map<std::string, std::string> samples;
  std::istringstream lines(page);
  std::string line;
  while (std::getline(lines, line)) {
    // Skips blank lines and the # lines, which carry help and type information rather than
    // samples.
    if (line.empty() || line[0] == '#') continue;
    // The value follows the last space, so a label value containing spaces would still stay whole
    // in the key.
    const std::size_t space = line.rfind(' ');
    samples[line.substr(0, space)] = line.substr(space + 1);
  }
  return samples;
}

TEST(RoomdMetrics, ListenersAddUpAndTheHistogramIsCumulative) {
  ServerMetrics metrics(2);
  metrics.Of(0).messagesIn.Add(3);
  metrics.Of(1).messagesIn.Add(4);
  metrics.Of(1).messagesOut.Add(10);
  metrics.Of(0).Refused(protocol::ReturnCode::GameFull);
  metrics.Of(1).Refused(protocol::ReturnCode::GameFull);
  metrics.Of(1).Refused(RefusalCause::RateLimited);
  // Set rather than added to, but summed across listeners all the same: 100 + 23 gives the 123
  // expected below.
  metrics.Of(0).queuedBytes = 100;
  metrics.Of(1).queuedBytes = 23;
  // 50 us and exactly 1 ms (a bound belongs to its own bucket), 3 ms, and 2 s (beyond them all).
  metrics.Of(0).Matchmade(50us);
  metrics.Of(1).Matchmade(1ms);
  metrics.Of(1).Matchmade(3ms);
  metrics.Of(0).Matchmade(2s);

  // Collect() sums what the listeners counted; clients and rooms are filled in on the snapshot by
  // hand, and draining keeps its default, which prints as 0.
  MetricsSnapshot snapshot = metrics.Collect();
  snapshot.clients = 5;
  snapshot.rooms = 2;
  const auto samples = Samples(PrometheusText(snapshot));
  EXPECT_EQ(samples.at("binquake_roomd_clients"), "5");
  EXPECT_EQ(samples.at("binquake_roomd_rooms"), "2");
  EXPECT_EQ(samples.at("binquake_roomd_draining"), "0");
  EXPECT_EQ(samples.at("binquake_roomd_messages_received_total"), "7");
  EXPECT_EQ(samples.at("binquake_roomd_messages_sent_total"), "10");
  EXPECT_EQ(samples.at("binquake_roomd_refused_messages_total{cause=\"game_full\"}"), "2");
  EXPECT_EQ(samples.at("binquake_roomd_refused_messages_total{cause=\"rate_limited\"}"), "1");
  // A cause that never occurred is still written, with 0; if it were missing, at() would throw.
  EXPECT_EQ(samples.at("binquake_roomd_refused_messages_total{cause=\"not_allowed\"}"), "0");
  EXPECT_EQ(samples.at("binquake_roomd_relay_queue_bytes"), "123");

  // Each bucket counts all samples up to its bound: 50 us is in from the first, 1 ms joins at
  // 0.001 (2), 3 ms at 0.005 (3), and 2 s appears only in +Inf (4).
  const std::map<std::string, std::string> buckets = {
      {"0.0001", "1"}, {"0.00025", "1"}, {"0.0005", "1"}, {"0.001", "2"}, {"0.0025", "2"},
      {"0.005", "3"},  {"0.01", "3"},    {"0.025", "3"},  {"0.05", "3"},  {"0.1", "3"},
      {"0.25", "3"},   {"1", "3"},       {"+Inf", "4"}};
  for (const auto& [bound, count] : buckets)
    EXPECT_EQ(samples.at("binquake_roomd_matchmaking_seconds_bucket{le=\"" + bound + "\"}"), count) << bound;
  EXPECT_EQ(samples.at("binquake_roomd_matchmaking_seconds_count"), "4");
  // 0.00005 + 0.001 + 0.003 + 2 seconds; compared with a tolerance because the sum goes through
  // floating point and text.
  EXPECT_NEAR(std::stod(samples.at("binquake_roomd_matchmaking_seconds_sum")), 2.00405, 1e-9);
}

TEST(RoomdMetrics, EveryCauseHasALabelOfItsOwn) {
  std::map<std::string, int> seen;
  for (std::size_t cause = 0; cause < REFUSAL_CAUSE_COUNT; ++cause)
    ++seen[RefusalCauseName(static_cast<RefusalCause>(cause))];
  // Two causes sharing a label would fall on one key and leave the map smaller than the number of
  // causes.
  EXPECT_EQ(seen.size(), REFUSAL_CAUSE_COUNT);
  // Every reply code the server sends has a cause other than the catch-all.
  for (protocol::ReturnCode code :
       {protocol::ReturnCode::InvalidMessage, protocol::ReturnCode::MessageTooLarge, protocol::ReturnCode::NotAllowed,
        protocol::ReturnCode::InvalidArgument, protocol::ReturnCode::InvalidAuthentication,
        protocol::ReturnCode::InvalidRegion, protocol::ReturnCode::ProtocolMismatch, protocol::ReturnCode::ServerFull,
        protocol::ReturnCode::GameDoesNotExist, protocol::ReturnCode::GameFull, protocol::ReturnCode::GameClosed,
        protocol::ReturnCode::GameIdAlreadyExists, protocol::ReturnCode::NoMatchFound,
        protocol::ReturnCode::RejoinRefused, protocol::ReturnCode::AlreadyJoined, protocol::ReturnCode::InternalError})
    EXPECT_NE(CauseOf(code), RefusalCause::OtherCode) << static_cast<int>(code);
}

TEST(RoomdLog, JsonLinesStayValidJsonWhateverTheMessageHolds) {
  // The process id keeps test processes running at the same time from writing to one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("roomd-json-" + std::to_string(getpid()) + ".log");
  std::string error;
  auto output = LogOutput::Install("info", "json", file.string(), error);
  ASSERT_TRUE(output) << error;
  // A quote, a backslash, a newline and a control byte: each must be escaped in JSON, and a raw
  // newline would also split the record over two lines.
  spdlog::info("room {} created", "a\"b\\c\n\x01");
  spdlog::warn("bytes that are not UTF-8: \xff\xfe");
  spdlog::debug("below the level");
  // The output is destroyed before the file is read, so that lines it might still hold are not
  // missed.
  output.reset();

  std::ifstream in(file);
  std::vector<nlohmann::json> lines;
  // parse() throws on a malformed line, so reading the file back is itself the check that every
  // line is valid JSON.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  std::filesystem::remove(file);
  // Two rather than three: the debug message is below the installed info level.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["level"], "info");
  EXPECT_EQ(lines[0]["message"], "room a\"b\\c\n\x01 created");
  EXPECT_EQ(lines[1]["level"], "warning");
  // Each of the two invalid bytes is replaced by its own U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(lines[1]["message"], "bytes that are not UTF-8: \xEF\xBF\xBD\xEF\xBF\xBD");
  const std::string time = lines[0]["time"];
  // Compares only the length with a sample timestamp, since the actual time varies; this pins the
  // millisecond digits, and the check below the UTC suffix.
  EXPECT_EQ(time.size(), std::string("2026-01-31T12:00:00.123Z").size()) << time;
  EXPECT_EQ(time.back(), 'Z') << time;
}

}  // namespace
}  // namespace roomservice::server
