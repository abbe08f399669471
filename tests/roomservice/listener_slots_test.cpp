// A listener keeps ENet's count of peer slots just above the highest one in use, so that
// its rounds walk the connected peers only. Clients still get in while the count must grow,
// peers in high slots go on being served after the low ones are given up, and freed low
// slots are taken again.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using Players = std::vector<std::unique_ptr<TestClient>>;

void AddRoom(Players& players, const std::string& server, const std::string& room) {
  for (int seat = 0; seat < 2; ++seat) {
    players.push_back(std::make_unique<TestClient>(room + "-" + std::to_string(seat)));
    ASSERT_TRUE(ConnectToMaster(*players.back(), server)) << room;
  }
  ASSERT_TRUE(MeetInRoom(*players[players.size() - 2], *players.back(), room));
}

// Both players of the room raise `count` events for each other; each gets the other's, in order.
void Relay(TestClient& first, TestClient& second, int count) {
  first.listener.Clear();
  second.listener.Clear();
  for (int index = 0; index < count; ++index) {
    ASSERT_TRUE(first.client.RaiseEvent(1, Value(index)));
    ASSERT_TRUE(second.client.RaiseEvent(1, Value(index)));
  }
  ASSERT_TRUE(ServiceUntil({&first, &second},
                           [&] {
                             return first.listener.events.size() >= static_cast<std::size_t>(count) &&
                                    second.listener.events.size() >= static_cast<std::size_t>(count);
                           }))
      << first.listener.events.size() << " and " << second.listener.events.size() << " of " << count;
  for (TestClient* receiver : {&first, &second}) {
    ASSERT_EQ(receiver->listener.events.size(), static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) EXPECT_EQ(receiver->listener.events[index].content.AsInt(), index);
  }
}

TEST(ListenerSlots, HighSlotsAreServedAfterLowOnesFreeAndFreedSlotsAreTakenAgain) {
  TestServerOptions options;
  options.listeners = 1;          // name server, master server and rooms on one host of few slots
  options.peerTimeoutMs = 10000;  // players wait unserved while others join
  options.extraArguments = {"--peers-per-listener", "24"};
  TestServer server(options);
  ASSERT_TRUE(server.Start()) << server.ReadLog();

  // The early players take the low slots, the late room's players the slots above them.
  Players early;
  for (int room = 0; room < 4; ++room)
    ASSERT_NO_FATAL_FAILURE(AddRoom(early, server.Address(), "EARLY" + std::to_string(room)));
  Players late;
  ASSERT_NO_FATAL_FAILURE(AddRoom(late, server.Address(), "LATE"));
  ASSERT_NO_FATAL_FAILURE(Relay(*late[0], *late[1], 20));

  // The low slots are given up; a few listener ticks let the slot count shrink to what is
  // in use, which must still reach the late players' slots.
  for (auto& player : early) player->client.Disconnect();
  for (auto& player : early) ASSERT_TRUE(ServiceUntil({player.get()}, [&] { return !player->client.IsConnected(); }));
  ServiceFor({late[0].get(), late[1].get()}, 400);
  ASSERT_NO_FATAL_FAILURE(Relay(*late[0], *late[1], 20));

  // Newcomers take the freed low slots and more: everyone relays.
  Players again;
  for (int room = 0; room < 4; ++room)
    ASSERT_NO_FATAL_FAILURE(AddRoom(again, server.Address(), "AGAIN" + std::to_string(room)));
  ServiceFor({late[0].get(), late[1].get()}, 200);
  ASSERT_NO_FATAL_FAILURE(Relay(*late[0], *late[1], 20));
  for (std::size_t first = 0; first < again.size(); first += 2)
    ASSERT_NO_FATAL_FAILURE(Relay(*again[first], *again[first + 1], 20));
}

}  // namespace
}  // namespace roomservice::testing
