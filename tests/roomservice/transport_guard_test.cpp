// The per-source datagram accounting, the log limiter and the quota table on their own:
// datagrams built by hand, time given by the test.

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "roomservice/server/DatagramGuard.h"
#include "roomservice/server/LogLimiter.h"
#include "roomservice/server/QuotaTable.h"

namespace roomservice::server {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t HOST = 0x0100007f;
constexpr std::uint64_t T0 = 1'000'000;

void Put16(Bytes& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value));
}
void Put32(Bytes& bytes, std::uint32_t value) {
  Put16(bytes, static_cast<std::uint16_t>(value >> 16));
  Put16(bytes, static_cast<std::uint16_t>(value));
}
Bytes Header(std::uint16_t peerId = 3) {
  Bytes bytes;
  Put16(bytes, static_cast<std::uint16_t>(peerId | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
  Put16(bytes, 1234);  // sent time
  return bytes;
}
Bytes Pings(int count) {
  Bytes bytes = Header();
  for (int index = 0; index < count; ++index) {
    bytes.push_back(static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_PING) |
                    static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    bytes.push_back(0xFF);
    Put16(bytes, static_cast<std::uint16_t>(index + 1));
  }
  return bytes;
}
Bytes FragmentStart(std::uint32_t totalLength, std::uint32_t number = 0) {
  Bytes bytes = Header();
  bytes.push_back(static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_FRAGMENT) |
                  static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
  bytes.push_back(0);
  Put16(bytes, 1);
  Put16(bytes, 1);    // start sequence
  Put16(bytes, 100);  // data length
  Put32(bytes, 10);   // fragment count
  Put32(bytes, number);
  Put32(bytes, totalLength);
  Put32(bytes, number * 100);
  bytes.resize(bytes.size() + 100, 0);
  return bytes;
}

ServerConfig Limits(double datagrams, double commands, double bytes) {
  ServerConfig config;
  config.maxDatagramsPerSecond = datagrams;
  config.maxCommandsPerSecond = commands;
  config.maxBytesPerSecond = bytes;
  return config;
}

struct FloodCase {
  const char* name;
  ServerConfig config;
  Bytes datagram;
  int allowedAtOnce;  // datagrams of the kind that pass before the source is over its limit
};
void PrintTo(const FloodCase& testCase, std::ostream* out) { *out << testCase.name; }

class DatagramFloodTest : public ::testing::TestWithParam<FloodCase> {};

TEST_P(DatagramFloodTest, SourceIsCutOffAtItsBurstAndLetInAgainOnceQuiet) {
  const FloodCase& testCase = GetParam();
  DatagramGuard guard(testCase.config, 16384);
  auto inspect = [&](std::uint16_t port, std::uint64_t nowMs) {
    return guard.Inspect(HOST, port, testCase.datagram.data(), testCase.datagram.size(), nowMs).overLimit;
  };
  for (int index = 0; index < testCase.allowedAtOnce; ++index) ASSERT_FALSE(inspect(5000, T0)) << index;
  EXPECT_TRUE(inspect(5000, T0));
  // Another source (same address, other port: another peer) is not affected.
  EXPECT_FALSE(inspect(5001, T0));
  // Still flooding a little later, though some tokens came back; let in after a quiet second.
  EXPECT_TRUE(inspect(5000, T0 + 200));
  EXPECT_FALSE(inspect(5000, T0 + 1200));
}

INSTANTIATE_TEST_SUITE_P(Measures, DatagramFloodTest,
                         ::testing::Values(
                             // Twice the rate may come at once.
                             FloodCase{"Datagrams", Limits(10, 0, 0), Pings(1), 20},
                             // Each ping in a datagram counts: 50 per datagram against a burst of 200.
                             FloodCase{"CommandsInsideDatagrams", Limits(0, 100, 0), Pings(50), 4},
                             // 8 + 50 * 4 bytes per datagram against a burst of 1000 bytes.
                             FloodCase{"Bytes", Limits(0, 0, 500), Pings(50), 4}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return info.param.name; });

TEST(DatagramGuard, ReportsConnectRequestsPeersAndOversizedFragmentStarts) {
  const ServerConfig config = Limits(0, 0, 0);
  DatagramGuard guard(config, 16384);

  Bytes connect;
  Put16(connect, static_cast<std::uint16_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                     static_cast<std::uint16_t>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
  Put16(connect, 1);
  ENetProtocolConnect command{};
  command.header.command = static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) |
                           static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
  command.connectID = 0xA1B2C3D4;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&command);
  connect.insert(connect.end(), raw, raw + sizeof(command));
  DatagramGuard::Verdict verdict = guard.Inspect(HOST, 5000, connect.data(), connect.size(), T0);
  EXPECT_TRUE(verdict.connect);
  EXPECT_EQ(verdict.connectId, 0xA1B2C3D4u);
  EXPECT_EQ(verdict.peerId, ENET_PROTOCOL_MAXIMUM_PEER_ID);

  const Bytes small = FragmentStart(16384), large = FragmentStart(16385), later = FragmentStart(60000, 3);
  verdict = guard.Inspect(HOST, 5000, small.data(), small.size(), T0);
  EXPECT_FALSE(verdict.oversized);
  EXPECT_TRUE(verdict.fragments);
  EXPECT_EQ(verdict.peerId, 3);
  EXPECT_TRUE(guard.Inspect(HOST, 5000, large.data(), large.size(), T0).oversized);
  // Only the start of a message says so; ENet has refused it already when later pieces come.
  EXPECT_FALSE(guard.Inspect(HOST, 5000, later.data(), later.size(), T0).oversized);

  // Garbage and truncated commands are counted, never read past their end.
  const Bytes whole = FragmentStart(60000);
  const Bytes truncated(whole.begin(), whole.begin() + 10);
  verdict = guard.Inspect(HOST, 5000, truncated.data(), truncated.size(), T0);
  EXPECT_FALSE(verdict.oversized);
  EXPECT_FALSE(verdict.overLimit);
}

TEST(DatagramGuard, ForgetsQuietSources) {
  const ServerConfig config = Limits(10, 0, 0);
  DatagramGuard guard(config, 16384);
  const Bytes ping = Pings(1);
  for (std::uint16_t port = 1; port <= 100; ++port) guard.Inspect(HOST, port, ping.data(), ping.size(), T0);
  guard.Inspect(HOST, 7, ping.data(), ping.size(), T0 + 4000);
  guard.Prune(T0 + 6000);
  EXPECT_EQ(guard.TrackedSources(), 1u);
}

TEST(DatagramGuard, FullTableLetsNewSourcesPassUnmeteredUntilQuietOnesMakeRoom) {
  const ServerConfig config = Limits(10, 0, 0);
  DatagramGuard guard(config, 16384);
  const Bytes ping = Pings(1);
  // As from forged sources, one datagram each.
  for (std::size_t index = 0; index < DatagramGuard::MAX_SOURCES; ++index)
    guard.Inspect(static_cast<std::uint32_t>(index), 9, ping.data(), ping.size(), T0);
  auto floodPasses = [&](std::uint64_t nowMs) {
    for (int index = 0; index < 30; ++index)
      if (guard.Inspect(HOST, 5000, ping.data(), ping.size(), nowMs).overLimit) return false;
    return true;
  };
  EXPECT_TRUE(floodPasses(T0));  // not shut out with the forged ones
  // A second on, the forged sources are quiet and make room: the newcomer is metered again.
  EXPECT_FALSE(floodPasses(T0 + 1500));
  EXPECT_LT(guard.TrackedSources(), 10u);
}

TEST(LogLimiter, OneLinePerSourceAndCauseThenTheCountHeldBack) {
  LogLimiter limiter(1000);
  std::size_t heldBack = 99;
  EXPECT_TRUE(limiter.Allow("10.0.0.1", "refused", T0, heldBack));
  EXPECT_EQ(heldBack, 0u);
  for (int index = 0; index < 5; ++index) EXPECT_FALSE(limiter.Allow("10.0.0.1", "refused", T0 + 10, heldBack));
  // Another cause, another source: lines of their own.
  EXPECT_TRUE(limiter.Allow("10.0.0.1", "messages", T0 + 10, heldBack));
  EXPECT_TRUE(limiter.Allow("10.0.0.2", "refused", T0 + 10, heldBack));
  EXPECT_TRUE(limiter.Allow("10.0.0.1", "refused", T0 + 1000, heldBack));
  EXPECT_EQ(heldBack, 5u);
  EXPECT_FALSE(limiter.Allow("10.0.0.1", "refused", T0 + 1500, heldBack));
}

TEST(QuotaTable, HoldsAtMostTheLimitPerKeyAndZeroMeansNoLimit) {
  QuotaTable quota(2);
  EXPECT_TRUE(quota.TryAcquire("a"));
  EXPECT_TRUE(quota.TryAcquire("a"));
  EXPECT_FALSE(quota.TryAcquire("a"));
  EXPECT_TRUE(quota.TryAcquire("b"));
  quota.Release("a");
  EXPECT_EQ(quota.Held("a"), 1u);
  EXPECT_TRUE(quota.TryAcquire("a"));
  quota.Release("unknown");  // never held: nothing changes
  EXPECT_EQ(quota.Held("b"), 1u);

  QuotaTable unlimited(0);
  for (int index = 0; index < 1000; ++index) ASSERT_TRUE(unlimited.TryAcquire("a"));
}

}  // namespace
}  // namespace roomservice::server
