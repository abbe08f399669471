// A server that holds acknowledgements back to ride in its next datagram to the peer: two
// ENet clients in a room relay events both ways, which all arrive once and in order, and
// neither client ever resends (a held acknowledgement that came too late, or never, would
// make ENet resend). A lone event with no reply is acknowledged all the same. The clients
// reach the server through a relay that delays every datagram by 20 ms, so that their
// round trips vary enough at first for the server to hold acknowledgements at all (on bare
// loopback the round trip hardly varies and the bound keeps holds near zero).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "support/LossyRelay.h"
#include "support/RawClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::EventRelay;
using protocol::RaiseEvent;
using protocol::Receivers;

class AckHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestServerOptions options;
    options.listeners = 1;
    options.peerTimeoutMs = 10000;
    options.extraArguments = {"--ack-hold-ms", "50"};
    server = std::make_unique<TestServer>(options);
    ASSERT_TRUE(server->Start());
    relay = std::make_unique<LossyRelay>(server->Port(), LinkFaults{0.0, 20, 3});
    ASSERT_TRUE(relay->Start());
    for (RawClient* client : {&ann, &bob}) ASSERT_TRUE(client->Authenticate(relay->Port()));
    ASSERT_TRUE(ann.Connect(relay->Port()));
    ASSERT_TRUE(ann.Send(RawJoin(ann, protocol::JoinMode::Create, "HOLD")));
    ASSERT_TRUE(ann.ReceiveType<protocol::GameJoined>());
    ASSERT_TRUE(bob.Connect(relay->Port()));
    ASSERT_TRUE(bob.Send(RawJoin(bob, protocol::JoinMode::Join, "HOLD")));
    ASSERT_TRUE(bob.ReceiveType<protocol::GameJoined>());
    ASSERT_TRUE(ann.ReceiveType<protocol::PlayerJoined>());
  }

  // The server's count of held acknowledgements, from the line its listener logs as it stops.
  struct Held {
    long held = -1, merged = -1, alone = -1;
  };
  Held StopAndCountHeld() {
    server->Stop();
    const std::string log = server->ReadLog();
    Held counts;
    static const std::regex line(R"(acknowledgements: (\d+) held, (\d+) rode in another datagram, (\d+) went alone)");
    std::smatch found;
    if (std::regex_search(log, found, line)) {
      counts.held = std::stol(found[1].str());
      counts.merged = std::stol(found[2].str());
      counts.alone = std::stol(found[3].str());
    }
    return counts;
  }

  // Services both until `done`, within `timeoutMs`.
  template <class Done>
  bool ServiceUntil(Done done, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      ann.Service();
      bob.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::unique_ptr<TestServer> server;
  std::unique_ptr<LossyRelay> relay;
  RawClient ann, bob;
};

TEST_F(AckHoldTest, EventsRelayedBothWaysArriveInOrderWithoutAResend) {
  constexpr int EVENTS = 100;
  std::vector<std::int64_t> atAnn, atBob;
  auto take = [](RawClient& client, std::vector<std::int64_t>& into) {
    while (std::optional<protocol::Message> message = client.Receive(0))
      if (const auto* relay = std::get_if<EventRelay>(&*message)) into.push_back(relay->payload.AsInt());
  };
  for (int index = 0; index < EVENTS; ++index) {
    // Turns that overlap: each side's event and the other's acknowledgement meet at the server.
    ASSERT_TRUE(ann.Send(RaiseEvent{1, Receivers::Others, Value(std::int64_t{index})}));
    if (index % 3 != 0) {
      ASSERT_TRUE(bob.Send(RaiseEvent{1, Receivers::Others, Value(std::int64_t{1000 + index})}));
    }
    for (int step = 0; step < 3; ++step) {
      ann.Service();
      bob.Service();
      take(ann, atAnn);
      take(bob, atBob);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::vector<std::int64_t> expectedAtBob, expectedAtAnn;
  for (int index = 0; index < EVENTS; ++index) {
    expectedAtBob.push_back(index);
    if (index % 3 != 0) expectedAtAnn.push_back(1000 + index);
  }
  ASSERT_TRUE(ServiceUntil([&] {
    take(ann, atAnn);
    take(bob, atBob);
    return atAnn.size() >= expectedAtAnn.size() && atBob.size() >= expectedAtBob.size() && ann.AllAcknowledged() &&
           bob.AllAcknowledged();
  })) << atBob.size()
      << " at bob, " << atAnn.size() << " at ann";
  EXPECT_EQ(atBob, expectedAtBob);
  EXPECT_EQ(atAnn, expectedAtAnn);
  EXPECT_EQ(ann.Resends(), 0u);
  EXPECT_EQ(bob.Resends(), 0u);
  const Held counts = StopAndCountHeld();
  EXPECT_GT(counts.merged, 0) << "no acknowledgement rode in a relay";
}

TEST_F(AckHoldTest, ALoneEventIsAcknowledgedWithoutAResend) {
  // Let the handshake's traffic settle, so the event is all the server has to answer.
  ASSERT_TRUE(ServiceUntil([&] { return ann.AllAcknowledged() && bob.AllAcknowledged(); }));
  const std::uint64_t resendsBefore = ann.Resends();
  ASSERT_TRUE(ann.Send(RaiseEvent{1, Receivers::Others, Value(std::int64_t{7})}));
  ann.Service();
  ASSERT_TRUE(ServiceUntil([&] { return ann.AllAcknowledged(); }, 2000));
  EXPECT_EQ(ann.Resends(), resendsBefore);
  // Bob only reads: no reply rides back to ann.
  std::optional<EventRelay> arrived = bob.ReceiveType<EventRelay>(2000);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->payload.AsInt(), 7);
  const Held counts = StopAndCountHeld();
  EXPECT_GT(counts.alone, 0) << "no held acknowledgement went out at its deadline";
}

}  // namespace
}  // namespace roomservice::testing
