// The room session: its settings from the build's settings, and the service on this machine that
// it starts when none answers, so that two games of one machine meet with no set-up; with an
// address given it starts nothing.
#include <signal.h>

#include <gtest/gtest.h>

#include "e2e/support/OnlineWorld.h"
#include "roomservice/process/ChildProcess.h"
#include "services/BuildSettings.h"

namespace bq::test {
namespace {

// Each row gets its own BuildSettings, so no key carries over to the next one. The first two rows
// leave the time-outs out and so pin their defaults, 5000 and 10000; the second also shows that an
// address alone is enough to turn the local start off.
TEST(RoomSessionSettings, ComeFromTheBuildSettings) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    std::string server;
    bool startsLocal;
    std::uint32_t connectMs;
    std::uint32_t disconnectMs;
  };
  const Case cases[] = {
      {"nothing given: this machine, started when needed", {}, roomservice::DEFAULT_SERVER_ADDRESS, true, 5000, 10000},
      {"an address given", {{"roomService", "10.1.2.3:6000"}}, "10.1.2.3:6000", false, 5000, 10000},
      {"short time-outs",
       {{"roomService", "127.0.0.1:7000"},
        {"roomService.connectTimeoutMs", "300"},
        {"roomService.disconnectTimeoutMs", "900"}},
       "127.0.0.1:7000",
       false,
       300,
       900},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    BuildSettings build;
    for (const auto& [key, value] : testCase.settings) build.Set(key, value);
    // Starts as false, so the first row passes only if SettingsFromBuild writes true through the
    // pointer.
    bool startsLocal = false;
    roomservice::ConnectionSettings settings = RoomSession::SettingsFromBuild(build, &startsLocal);
    EXPECT_EQ(settings.server, testCase.server);
    EXPECT_EQ(startsLocal, testCase.startsLocal);
    EXPECT_EQ(settings.connectTimeoutMs, testCase.connectMs);
    EXPECT_EQ(settings.disconnectTimeoutMs, testCase.disconnectMs);
    EXPECT_EQ(settings.appId, RoomSession::APP_ID);
  }
}

TEST(RoomSessionLocalService, TwoGamesOfOneMachineMeetWithNoSetUp) {
  LogCapture log;
  // A free port means that no service answers there at first: the first game has to start one, and
  // the second, given the same address, has to find it.
  const std::string address = "127.0.0.1:" + std::to_string(roomservice::process::FreeUdpPort());
  OnlineWorld first(address, 1, true);
  OnlineWorld second(address, 2, true);
  ASSERT_TRUE(first.session().ConnectUsingSettings());
  // The session already counts as connected here, before any frame has run and before the client
  // is ready.
  EXPECT_TRUE(first.session().IsConnected()) << "connecting while the service is being started";
  ASSERT_TRUE(first.RunUntil([&] { return first.client().IsConnectedAndReady(); }, {}, 10));
  ASSERT_TRUE(first.session().LocalServiceResult());
  // Kept because the test itself has to stop this process at the end.
  pid_t started = first.session().LocalServiceResult()->pid;
  EXPECT_EQ(first.session().LocalServiceResult()->status, roomservice::LocalRoomServiceStatus::Started)
      << first.session().LocalServiceResult()->message;

  // The second game connects only once the first is ready, so the service is already up and the
  // result is AlreadyRunning, not Started.
  ASSERT_TRUE(second.session().ConnectUsingSettings());
  ASSERT_TRUE(second.RunUntil([&] { return second.client().IsConnectedAndReady(); }, {}, 10));
  EXPECT_EQ(second.session().LocalServiceResult()->status, roomservice::LocalRoomServiceStatus::AlreadyRunning);

  ASSERT_TRUE(first.client().CreateRoom("LOCAL"));
  ASSERT_TRUE(first.RunUntil([&] { return first.client().InRoom(); }));
  ASSERT_TRUE(second.client().JoinRoom("LOCAL"));
  ASSERT_TRUE(second.RunUntil([&] {
    // This RunUntil drives the second game, so the condition steps the first one too; without its
    // frames the first client would not take in the join and its player count would not reach 2.
    first.Frame();
    return second.client().InRoom() && first.client().CurrentRoom()->PlayerCount() == 2;
  }));
  roomservice::process::StopAndWait(started, SIGTERM);
}

TEST(RoomSessionLocalService, AGivenAddressStartsNothing) {
  LogCapture log;
  const std::string address = "127.0.0.1:" + std::to_string(roomservice::process::FreeUdpPort());
  OnlineWorld game(address, 3, false);
  ASSERT_TRUE(game.session().ConnectUsingSettings());
  // Nobody listens on the free port, so the attempt has to fail by itself within the limit.
  ASSERT_TRUE(game.RunUntil([&] { return !game.session().IsConnected(); }, {}, 5));
  EXPECT_EQ(game.client().LastDisconnectCause(), roomservice::DisconnectCause::ExceptionOnConnect);
  // No result at all, not even a failed one, shows that the local start was not tried; the probe
  // then confirms that the port is still silent.
  EXPECT_FALSE(game.session().LocalServiceResult());
  EXPECT_FALSE(roomservice::ProbeRoomService(address, 100));
}

TEST(RoomSessionLocalService, DisconnectingWhileTheServiceIsCheckedConnectsNothing) {
  LogCapture log;
  const std::string address = "127.0.0.1:" + std::to_string(roomservice::process::FreeUdpPort());
  OnlineWorld game(address, 4, true);
  ASSERT_TRUE(game.session().ConnectUsingSettings());
  // No frame runs between the two calls, so the disconnect lands while the check for a local
  // service is still open.
  game.session().Disconnect();
  EXPECT_FALSE(game.session().IsConnected());
  // The check finishes in spite of the disconnect, and its late result is what could wrongly set
  // off a connection. The extra half second gives that time to show; PeerCreated means that the
  // client has not begun to connect.
  ASSERT_TRUE(game.RunUntil([&] { return game.session().LocalServiceResult().has_value(); }, {}, 10));
  game.RunFor(0.5);
  EXPECT_EQ(game.client().State(), roomservice::ClientState::PeerCreated);
  // The service was started although the game no longer wants it, so it is stopped here by the pid
  // in the result.
  roomservice::process::StopAndWait(game.session().LocalServiceResult()->pid, SIGTERM);
}

}  // namespace
}  // namespace bq::test
