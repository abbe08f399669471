// Reliable events over a bad link: a relay on loopback loses 10 % of the datagrams in each
// direction and delays the rest by 100 ms. Reliable events must still arrive exactly once
// and in order. The server runs with one listener, so every hop stays behind the relay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LossyRelay.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

void ExpectReliableEventsOnceAndInOrder(std::vector<std::string> serverArguments) {
  TestServerOptions options;
  options.listeners = 1;
  options.peerTimeoutMs = 10000;
  options.extraArguments = std::move(serverArguments);
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  LossyRelay relay(server.Port(), LinkFaults{0.10, 100, 11});
  ASSERT_TRUE(relay.Start());
  const std::string relayAddress = "127.0.0.1:" + std::to_string(relay.Port());

  TestClient sender("Sender");
  TestClient receiver("Receiver");
  for (TestClient* client : {&sender, &receiver}) {
    ConnectionSettings settings = TestSettings(relayAddress);
    settings.connectTimeoutMs = 8000;
    settings.disconnectTimeoutMs = 15000;
    ASSERT_TRUE(client->client.ConnectUsingSettings(settings));
  }
  ASSERT_TRUE(ServiceUntil(
      {&sender, &receiver},
      [&] { return sender.listener.Saw("OnConnectedToMaster") && receiver.listener.Saw("OnConnectedToMaster"); },
      20000));
  ASSERT_TRUE(sender.client.CreateRoom("LOSSY"));
  ASSERT_TRUE(ServiceUntil(
      {&sender, &receiver}, [&] { return sender.client.InRoom(); }, 20000));
  ASSERT_TRUE(receiver.client.JoinRoom("LOSSY"));
  ASSERT_TRUE(ServiceUntil(
      {&sender, &receiver}, [&] { return sender.listener.Saw("OnPlayerEnteredRoom 2"); }, 20000));

  constexpr int EVENT_COUNT = 200;
  int sent = 0;
  // Two events a millisecond-ish frame while both sides keep servicing, then wait for the rest.
  ASSERT_TRUE(ServiceUntil(
      {&sender, &receiver},
      [&] {
        for (int burst = 0; burst < 2 && sent < EVENT_COUNT; ++burst) {
          if (!sender.client.RaiseEvent(2, Value(ValueArray{Value(sent)}), EventReceivers::Others)) return false;
          ++sent;
        }
        return sent == EVENT_COUNT && receiver.listener.events.size() >= EVENT_COUNT;
      },
      30000))
      << "received " << receiver.listener.events.size();
  ServiceFor({&sender, &receiver}, 500);  // a duplicate would show up now

  ASSERT_EQ(receiver.listener.events.size(), static_cast<std::size_t>(EVENT_COUNT));
  for (int index = 0; index < EVENT_COUNT; ++index) {
    const EventData& event = receiver.listener.events[index];
    EXPECT_EQ(event.content.AsArray().at(0).AsInt(), index);
    EXPECT_EQ(event.senderActorNumber, 1);
  }
  EXPECT_GT(relay.Dropped(), 10u);  // the link really lost datagrams
  EXPECT_TRUE(sender.listener.disconnects.empty());
  EXPECT_TRUE(receiver.listener.disconnects.empty());
}

TEST(LossyLink, ReliableEventsArriveOnceAndInOrder) { ExpectReliableEventsOnceAndInOrder({}); }

// Acknowledgements held back to ride in later datagrams: lost ones are resent all the same.
TEST(LossyLink, ReliableEventsArriveOnceAndInOrderWithHeldAcknowledgements) {
  ExpectReliableEventsOnceAndInOrder({"--ack-hold-ms", "50"});
}

}  // namespace
}  // namespace roomservice::testing
