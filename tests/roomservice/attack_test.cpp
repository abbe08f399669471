// Attacks on the transport of a real binquake-roomd, each from this machine for a second or
// two: the offender is cut off with its cause, the server's memory stays bounded and comes
// back after the attackers leave, and a bystander room on the same listener keeps its relay
// latency (compared with its own baseline measured in the same test, so a loaded machine
// does not fail it).

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>
#include <thread>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RawClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::DisconnectReason;
using protocol::ReturnCode;
using Clock = std::chrono::steady_clock;

constexpr auto OPERATION_LIMIT = static_cast<std::uint32_t>(DisconnectReason::OperationLimit);

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A player alone in a room who raises events to everyone, itself included: the time until
// its own event comes back is the room's relay latency.
class Bystander {
 public:
  bool Enter(const TestServer& server, const std::string& roomName) {
    if (!client.Authenticate(server.Port()) || !client.Connect(server.Port())) return false;
    if (!client.Send(RawJoin(client, protocol::JoinMode::Create, roomName))) return false;
    return client.ReceiveType<protocol::GameJoined>().has_value();
  }

  // The 99th percentile of `samples` relay round trips, in milliseconds (a lost one counts
  // as its whole wait).
  double RelayP99Ms(int samples) {
    std::vector<double> times;
    for (int sample = 0; sample < samples; ++sample) {
      const std::int64_t tag = ++sent;
      const auto start = Clock::now();
      client.Send(protocol::RaiseEvent{9, protocol::Receivers::All, Value(tag)});
      double elapsed = WAIT_MS;
      while (MillisecondsSince(start) < WAIT_MS) {
        std::optional<protocol::EventRelay> relay = client.ReceiveType<protocol::EventRelay>(50);
        if (relay && relay->payload.AsInt() == tag) {
          elapsed = MillisecondsSince(start);
          break;
        }
      }
      times.push_back(elapsed);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::sort(times.begin(), times.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(times.size())));
    return times[std::clamp<std::size_t>(rank, 1, times.size()) - 1];
  }

  RawClient client;

 private:
  static constexpr double WAIT_MS = 3000;
  std::int64_t sent = 0;
};

// Within twice the baseline, plus a floor for the scheduling noise of a busy machine.
void ExpectLatencyKept(double baselineMs, double duringMs) {
  EXPECT_LE(duringMs, 2 * baselineMs + 25.0) << "baseline p99 " << baselineMs << " ms";
}

// Largest resident size seen while `work` runs, sampled every few milliseconds.
template <class Work>
long PeakResidentKiB(const TestServer& server, Work work) {
  std::atomic<bool> done{false};
  std::atomic<long> peak{server.ResidentKiB()};
  std::thread sampler([&] {
    while (!done) {
      peak = std::max(peak.load(), server.ResidentKiB());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  work();
  done = true;
  sampler.join();
  return std::max(peak.load(), server.ResidentKiB());
}

// Waits (bounded) until the server's resident size is back within `slackKiB` of `baselineKiB`.
long ResidentAfterLeaving(const TestServer& server, long baselineKiB, long slackKiB) {
  long resident = server.ResidentKiB();
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (resident > baselineKiB + slackKiB && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    resident = server.ResidentKiB();
  }
  return resident;
}

std::unique_ptr<TestServer> StartServer(std::vector<std::string> arguments, int listeners = 2,
                                        std::uint32_t peerTimeoutMs = 1000) {
  TestServerOptions options;
  options.listeners = listeners;
  options.peerTimeoutMs = peerTimeoutMs;
  options.extraArguments = std::move(arguments);
  auto server = std::make_unique<TestServer>(options);
  if (!server->Start()) return nullptr;
  return server;
}

TEST(TransportAttack, PingFloodOfALoggedInConnectionIsCutOffAndTheListenerKeepsItsLatency) {
  auto server = StartServer({});
  ASSERT_TRUE(server);
  Bystander bystander;
  ASSERT_TRUE(bystander.Enter(*server, "BYSTANDER"));
  const double baseline = bystander.RelayP99Ms(40);

  RawClient flooder;
  ASSERT_TRUE(flooder.Connect(server->Port()));
  ASSERT_TRUE(flooder.AuthenticateHere());
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    // Pings carry no message, so only a count below the messages sees them.
    const auto end = Clock::now() + std::chrono::milliseconds(1500);
    while (!stop && Clock::now() < end && flooder.IsConnected()) {
      flooder.SendPings(200);
      flooder.Service();
    }
  });
  const double during = bystander.RelayP99Ms(40);
  stop = true;
  flood.join();

  ASSERT_TRUE(flooder.WaitForDisconnect());
  EXPECT_EQ(flooder.disconnectData, OPERATION_LIMIT);
  ExpectLatencyKept(baseline, during);
  EXPECT_NE(server->ReadLog().find("datagram limit exceeded"), std::string::npos);
}

// Connection requests that never finish their handshake, from a few sockets of one host.
void FloodHalfOpen(std::uint16_t port, int sockets, int connectsPerSocket, int durationMs) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  std::vector<ENetHost*> hosts;
  for (int index = 0; index < sockets; ++index)
    hosts.push_back(enet_host_create(nullptr, static_cast<std::size_t>(connectsPerSocket), 2, 0, 0));
  const auto start = Clock::now();
  for (int connect = 0; connect < connectsPerSocket; ++connect) {
    for (ENetHost* host : hosts) {
      if (!host) continue;
      enet_host_connect(host, &address, 2, 0);
      enet_host_flush(host);  // sends, never reads: the server's answer stays unacknowledged
    }
    const auto due = start + std::chrono::milliseconds(durationMs * (connect + 1) / connectsPerSocket);
    std::this_thread::sleep_until(due);
  }
  for (ENetHost* host : hosts)
    if (host) enet_host_destroy(host);
}

struct HalfOpenCase {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const HalfOpenCase& testCase, std::ostream* out) { *out << testCase.name; }

class HalfOpenFloodTest : public ::testing::TestWithParam<HalfOpenCase> {};

TEST_P(HalfOpenFloodTest, NewcomersStillGetInAndTheRoomKeepsItsLatency) {
  // A small listener that a flood fills in a fraction of a second. Forged sources send a
  // datagram or two each, which no per-source rate catches: those rates are lifted here.
  std::vector<std::string> arguments = {"--peers-per-listener",      "64", "--max-datagrams-per-second", "0",
                                        "--max-commands-per-second", "0",  "--max-bytes-per-second",     "0"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  auto server = StartServer(arguments, 1);
  ASSERT_TRUE(server);
  Bystander bystander;
  ASSERT_TRUE(bystander.Enter(*server, "BYSTANDER"));
  const double baseline = bystander.RelayP99Ms(40);

  std::thread flood([&] { FloodHalfOpen(server->Port(), 4, 300, 1500); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the listener is full of them by now
  const double during = bystander.RelayP99Ms(30);
  // Each gets in at its first request: a client whose request finds no free slot is
  // ignored by ENet and asks again only after half a second.
  std::vector<double> admittedAfterMs;
  for (int newcomer = 0; newcomer < 3; ++newcomer) {
    RawClient client;
    const auto start = Clock::now();
    const bool admitted = client.Connect(server->Port(), 2000) && client.AuthenticateHere();
    admittedAfterMs.push_back(admitted ? MillisecondsSince(start) : 1e9);
  }
  flood.join();

  for (double milliseconds : admittedAfterMs) EXPECT_LT(milliseconds, 400.0);
  ExpectLatencyKept(baseline, during);
}

INSTANTIATE_TEST_SUITE_P(Sources, HalfOpenFloodTest,
                         ::testing::Values(
                             // The per-address cap: the flood's oldest requests make way for newer ones of its host.
                             HalfOpenCase{"OneHost", {}},
                             // As from many forged addresses: no per-address cap applies, the listener's does.
                             HalfOpenCase{"ManyAddresses", {"--max-handshakes-per-address", "0"}}),
                         [](const ::testing::TestParamInfo<HalfOpenCase>& info) { return info.param.name; });

TEST(TransportAttack, ParkedFragmentsAreBoundedPerListenerAndTheMemoryComesBack) {
  constexpr long LISTENER_CAP_KIB = 1024;
  auto server = StartServer({"--max-unfinished-bytes-per-listener", std::to_string(LISTENER_CAP_KIB * 1024)});
  ASSERT_TRUE(server);
  Bystander bystander;
  ASSERT_TRUE(bystander.Enter(*server, "BYSTANDER"));
  const long baseline = server->ResidentKiB();

  // Each attacker asks the server to park 240 KB, far more than one peer may (64 KiB);
  // together 11 MB, far more than the listener may.
  constexpr int ATTACKERS = 48;
  std::vector<std::unique_ptr<RawClient>> attackers;
  const long peak = PeakResidentKiB(*server, [&] {
    for (int index = 0; index < ATTACKERS; ++index) {
      auto attacker = std::make_unique<RawClient>();
      if (!attacker->Connect(server->Port())) continue;
      for (int message = 0; message < 16; ++message) attacker->SendUnfinishedMessage(15000);
      attackers.push_back(std::move(attacker));
      // The ones in already, and the bystander, keep answering while the others connect: on a
      // loaded machine the connects together outlast the server's peer time-out (a second),
      // and a peer dropped as silent is not one cut off for its fragments.
      for (auto& connected : attackers) connected->Service();
      bystander.client.Service();
    }
    // The server checks its peers every 100 ms: at least 300 ms, and on a loaded machine until
    // the check has cut the first holder off (bounded, so that a server that never does fails).
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    bool anyCutOff = false;
    for (int round = 0; round < 30 || (!anyCutOff && Clock::now() < deadline); ++round) {
      for (auto& attacker : attackers) {
        attacker->Service();
        anyCutOff |= !attacker->IsConnected();
      }
      bystander.client.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  ASSERT_EQ(attackers.size(), static_cast<std::size_t>(ATTACKERS));
  const double during = bystander.RelayP99Ms(20);

  // The cap plus one more for the peers' own bookkeeping and what arrives between checks.
  EXPECT_LT(peak - baseline, 2 * LISTENER_CAP_KIB + 1024) << "baseline " << baseline << " KiB";
  // The oldest holders were cut off for it, with the cause; the others stayed.
  int cutOff = 0;
  for (auto& attacker : attackers) {
    if (attacker->IsConnected()) continue;
    ++cutOff;
    EXPECT_EQ(attacker->disconnectData, OPERATION_LIMIT);
  }
  EXPECT_GT(cutOff, 0);
  EXPECT_LT(cutOff, ATTACKERS);
  EXPECT_NE(server->ReadLog().find("unfinished messages"), std::string::npos);

  // The bystander's room went on (its latency during the attack is that of a busy moment).
  EXPECT_LT(during, 1000.0);

  // Gone without a word; the server notices after its peer time-out, and gives the memory
  // back (within what its allocator keeps of scattered small blocks).
  attackers.clear();
  EXPECT_LT(ResidentAfterLeaving(*server, baseline, 1536) - baseline, 1536) << "peak " << peak << " KiB";
}

TEST(TransportAttack, SlowReaderIsDisconnectedWithItsCauseBeforeItsRepliesPileUp) {
  constexpr long QUEUE_CAP_KIB = 128;
  // A long peer time-out: only the queue cap may end the reader's connection.
  auto server = StartServer({"--max-queued-bytes-per-peer", std::to_string(QUEUE_CAP_KIB * 1024)}, 2, 10000);
  ASSERT_TRUE(server);
  RawClient reader, talker;
  for (RawClient* client : {&reader, &talker}) ASSERT_TRUE(client->Authenticate(server->Port()));
  ASSERT_TRUE(reader.Connect(server->Port()));
  ASSERT_TRUE(reader.Send(RawJoin(reader, protocol::JoinMode::Create, "SLOW")));
  ASSERT_TRUE(reader.ReceiveType<protocol::GameJoined>());
  ASSERT_TRUE(talker.Connect(server->Port()));
  ASSERT_TRUE(talker.Send(RawJoin(talker, protocol::JoinMode::Join, "SLOW")));
  ASSERT_TRUE(talker.ReceiveType<protocol::GameJoined>());
  const long baseline = server->ResidentKiB();

  // The talker's events pile up for the reader, which neither reads nor acknowledges them:
  // 240 KiB, nearly twice the cap.
  const Value payload(std::string(2000, 'x'));
  const long peak = PeakResidentKiB(*server, [&] {
    for (int index = 0; index < 120; ++index) {
      talker.Send(protocol::RaiseEvent{1, protocol::Receivers::Others, payload});
      talker.Service();
    }
    for (int round = 0; round < 40; ++round) {
      talker.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  ASSERT_TRUE(reader.WaitForDisconnect(5000));
  EXPECT_EQ(reader.disconnectData, OPERATION_LIMIT);
  EXPECT_NE(server->ReadLog().find("does not read its replies"), std::string::npos);
  EXPECT_LT(peak - baseline, 4 * QUEUE_CAP_KIB + 2048);
  // The talker stays, and hears that the reader is gone.
  EXPECT_TRUE(talker.ReceiveType<protocol::PlayerLeft>(3000));
  EXPECT_TRUE(talker.IsConnected());
}

TEST(TransportAttack, MessageFarBeyondTheLimitIsAnsweredAndItsSenderDisconnected) {
  auto server = StartServer({});
  ASSERT_TRUE(server);
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server->Port()));
  // Larger than ENet reassembles for this server: its reliable channel cannot go on.
  ASSERT_TRUE(raw.SendBytes(std::vector<std::uint8_t>(40 * 1024, 0x90)));
  std::optional<protocol::ErrorReply> error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<short>(ReturnCode::MessageTooLarge));
  ASSERT_TRUE(raw.WaitForDisconnect());
  EXPECT_EQ(raw.disconnectData, OPERATION_LIMIT);
}

// Quotas per source address and per user, over all listeners.
class SourceLimitTest : public ::testing::Test {
 protected:
  // The clients of these cases sit idle while others are refused: a peer time-out longer than
  // any case keeps them from being dropped for silence on a slow machine.
  void Start(std::vector<std::string> arguments) {
    server = StartServer(std::move(arguments), 2, 10000);
    ASSERT_TRUE(server);
  }
  // A connection of `user` (its ticket) creating `roomName`: the reply's error code, or
  // Ok once it is in the room. The connection stays open in `holders`.
  ReturnCode Create(const RawClient& user, const std::string& roomName, std::string* errorText = nullptr) {
    auto client = std::make_unique<RawClient>();
    client->ticket = user.ticket;
    if (!client->Connect(server->Port()) || !client->Send(RawJoin(*client, protocol::JoinMode::Create, roomName)))
      return ReturnCode::InternalError;
    for (int waited = 0; waited < 40; ++waited) {
      std::optional<protocol::Message> reply = client->Receive(50);
      if (!reply) continue;
      if (std::holds_alternative<protocol::GameJoined>(*reply)) {
        holders.push_back(std::move(client));
        return ReturnCode::Ok;
      }
      if (auto* error = std::get_if<protocol::ErrorReply>(&*reply)) {
        if (errorText) *errorText = error->message;
        return static_cast<ReturnCode>(error->code);
      }
    }
    return ReturnCode::InternalError;
  }

  std::unique_ptr<TestServer> server;
  std::vector<std::unique_ptr<RawClient>> holders;
};

TEST_F(SourceLimitTest, ConnectionsBeyondTheAddressQuotaAreRefusedWithACauseUntilOneLeaves) {
  Start({"--max-connections-per-address", "3"});
  RawClient first, second, third, refused;
  for (RawClient* client : {&first, &second, &third}) ASSERT_TRUE(client->Connect(server->Port()));
  ASSERT_TRUE(refused.Connect(server->Port()));
  ASSERT_TRUE(refused.WaitForDisconnect());
  EXPECT_EQ(refused.disconnectData, static_cast<std::uint32_t>(DisconnectReason::MaxClients));
  EXPECT_TRUE(second.IsConnected());

  // Refusals again and again from one address make one log line per interval.
  for (int attempt = 0; attempt < 5; ++attempt) {
    RawClient again;
    ASSERT_TRUE(again.Connect(server->Port()));
    ASSERT_TRUE(again.WaitForDisconnect());
  }
  const std::string log = server->ReadLog();
  std::size_t refusals = 0;
  for (std::size_t at = log.find("too many connections"); at != std::string::npos;
       at = log.find("too many connections", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 1u) << log;

  ASSERT_TRUE(first.Leave());
  RawClient later;
  ASSERT_TRUE(later.Connect(server->Port()));
  EXPECT_TRUE(later.AuthenticateHere());
  EXPECT_TRUE(later.IsConnected());
}

struct RoomQuotaCase {
  const char* name;
  std::vector<std::string> arguments;
  bool oneUser;  // every room by the same user, else each by a user of its own
  const char* refusalText;
};

void PrintTo(const RoomQuotaCase& testCase, std::ostream* out) { *out << testCase.name; }

class RoomQuotaTest : public SourceLimitTest, public ::testing::WithParamInterface<RoomQuotaCase> {};

TEST_P(RoomQuotaTest, ThirdRoomIsRefusedUntilAnEarlierOneCloses) {
  const RoomQuotaCase& testCase = GetParam();
  Start(testCase.arguments);
  std::vector<RawClient> users(3);
  for (RawClient& user : users) ASSERT_TRUE(user.Authenticate(server->Port()));
  auto userFor = [&](int room) -> RawClient& { return users[testCase.oneUser ? 0 : room]; };

  EXPECT_EQ(Create(userFor(0), "QUOTA0"), ReturnCode::Ok);
  EXPECT_EQ(Create(userFor(1), "QUOTA1"), ReturnCode::Ok);
  std::string refusal;
  EXPECT_EQ(Create(userFor(2), "QUOTA2", &refusal), ReturnCode::ServerFull);
  EXPECT_EQ(refusal, testCase.refusalText);

  // The first room closes with its last player; its place is free again.
  ASSERT_TRUE(holders.front()->Send(protocol::LeaveGame{3, false}));
  ASSERT_TRUE(holders.front()->ReceiveType<protocol::OkReply>());
  EXPECT_EQ(Create(userFor(2), "QUOTA2"), ReturnCode::Ok);
}

INSTANTIATE_TEST_SUITE_P(
    Quotas, RoomQuotaTest,
    ::testing::Values(
        RoomQuotaCase{"PerUser", {"--max-rooms-per-user", "2"}, true, "You have too many open rooms"},
        RoomQuotaCase{"PerAddress", {"--max-rooms-per-address", "2"}, false, "Too many open rooms from this address"}),
    [](const ::testing::TestParamInfo<RoomQuotaCase>& info) { return info.param.name; });

TEST(LogLimit, OneLinePerCauseAndIntervalThenTheCountOfTheOthers) {
  auto server = StartServer({"--log-interval-ms", "500"});
  ASSERT_TRUE(server);
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server->Port()));
  const std::vector<std::uint8_t> garbage = {0xde, 0xad, 0xbe, 0xef};
  for (int index = 0; index < 30; ++index) ASSERT_TRUE(raw.SendBytes(garbage));
  for (int index = 0; index < 30; ++index) ASSERT_TRUE(raw.ReceiveType<protocol::ErrorReply>());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(raw.SendBytes(garbage));
  ASSERT_TRUE(raw.ReceiveType<protocol::ErrorReply>());

  const std::string log = server->ReadLog();
  std::size_t lines = 0;
  for (std::size_t at = log.find("refused message"); at != std::string::npos; at = log.find("refused message", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << log;
  EXPECT_NE(log.find("(29 more such lines from 127.0.0.1 held back)"), std::string::npos) << log;
}

}  // namespace
}  // namespace roomservice::testing
