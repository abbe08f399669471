// Several listeners served by one thread: rooms on each of them relay in order, nothing
// crosses between them, and stopping the server closes every room and tells every client.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

constexpr int ROOMS = 4;
constexpr int EVENTS = 40;

// The listener each room of the log was created on.
std::set<std::string> ListenersOfRooms(const std::string& log) {
  std::set<std::string> listeners;
  for (std::size_t at = log.find(" on listener "); at != std::string::npos; at = log.find(" on listener ", at + 1)) {
    const std::size_t line = log.rfind('\n', at);
    if (log.find("room SHARED", line == std::string::npos ? 0 : line) > at) continue;
    const std::size_t number = at + std::string(" on listener ").size();
    listeners.insert(log.substr(number, log.find_first_not_of("0123456789", number) - number));
  }
  return listeners;
}

TEST(ServiceThreads, OneThreadServesTheRoomsOfEveryListenerAndStopsThemAll) {
  TestServerOptions options;
  options.listeners = 4;
  options.extraArguments = {"--service-threads", "1"};
  TestServer server(options);
  ASSERT_TRUE(server.Start()) << server.ReadLog();

  std::vector<std::unique_ptr<TestClient>> players;
  for (int index = 0; index < 2 * ROOMS; ++index) {
    players.push_back(std::make_unique<TestClient>("P" + std::to_string(index)));
    ASSERT_TRUE(ConnectToMaster(*players.back(), server.Address()));
  }
  for (int room = 0; room < ROOMS; ++room)
    ASSERT_TRUE(MeetInRoom(*players[2 * room], *players[2 * room + 1], "SHARED" + std::to_string(room)));
  const auto serviceAll = [&](const std::function<bool()>& done) {
    std::initializer_list<TestClient*> all = {players[0].get(), players[1].get(), players[2].get(), players[3].get(),
                                              players[4].get(), players[5].get(), players[6].get(), players[7].get()};
    return ServiceUntil(all, done);
  };
  // The game listeners share the rooms out: the one thread serves more than one of them.
  EXPECT_GE(ListenersOfRooms(server.ReadLog()).size(), 2u) << server.ReadLog();

  // Every player raises a burst at once for the other of its room: a round then reads many
  // datagrams of several rooms and listeners, and each receiver still gets its sender's
  // events once each, in order.
  for (auto& player : players) player->listener.Clear();
  for (int index = 0; index < EVENTS; ++index)
    for (int player = 0; player < 2 * ROOMS; ++player)
      ASSERT_TRUE(players[player]->client.RaiseEvent(3, Value(ValueArray{Value(player), Value(index)})));
  ASSERT_TRUE(serviceAll([&] {
    for (auto& player : players)
      if (player->listener.events.size() < static_cast<std::size_t>(EVENTS)) return false;
    return true;
  }));
  for (int player = 0; player < 2 * ROOMS; ++player) {
    const auto& events = players[player]->listener.events;
    ASSERT_EQ(events.size(), static_cast<std::size_t>(EVENTS)) << "player " << player;
    const int partner = player ^ 1;
    for (int index = 0; index < EVENTS; ++index) {
      EXPECT_EQ(events[index].content.AsArray().at(0).AsInt(), partner) << "player " << player;
      EXPECT_EQ(events[index].content.AsArray().at(1).AsInt(), index) << "player " << player;
    }
  }

  int exitStatus = -1;
  std::thread stopper([&] {
    server.Signal(SIGTERM);
    exitStatus = server.Wait();
  });
  const bool told = serviceAll([&] {
    for (auto& player : players)
      if (player->listener.disconnects.empty()) return false;
    return true;
  });
  stopper.join();
  EXPECT_TRUE(told);
  EXPECT_EQ(exitStatus, 0);
  const std::string log = server.ReadLog();
  for (int room = 0; room < ROOMS; ++room)
    EXPECT_NE(log.find("room SHARED" + std::to_string(room) + " closed (server shutdown)"), std::string::npos) << log;
  for (int listener = 0; listener < options.listeners; ++listener)
    EXPECT_NE(log.find("listener " + std::to_string(listener) + " stopped"), std::string::npos) << log;
}

}  // namespace
}  // namespace roomservice::testing
