// Connecting to a real binquake-roomd: the states on the way to the master server, the
// region text, regions, and the causes of failed or ended connections.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>

#include "support/RawClient.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.ReadLog(); }
  TestServer server;
};

TEST_F(ConnectionTest, PassesThroughNameServerToMasterServer) {
  TestClient player("Ann");
  EXPECT_EQ(player.client.State(), ClientState::PeerCreated);
  EXPECT_FALSE(player.client.IsConnected());
  ASSERT_TRUE(player.client.ConnectUsingSettings(TestSettings(server.Address())));
  EXPECT_TRUE(player.client.IsConnected());

  std::vector<ClientState> states = {player.client.State()};
  ASSERT_TRUE(ServiceUntil({&player}, [&] {
    if (states.empty() || states.back() != player.client.State()) states.push_back(player.client.State());
    return player.listener.Saw("OnConnectedToMaster");
  }));
  // The states the lobby's status line shows, in this order; a frame may skip short ones
  // (several steps can happen within one Service()), but none may come out of order.
  const std::vector<ClientState> order = {ClientState::ConnectingToNameServer,
                                          ClientState::ConnectedToNameServer,
                                          ClientState::Authenticating,
                                          ClientState::Authenticated,
                                          ClientState::DisconnectingFromNameServer,
                                          ClientState::ConnectingToMasterServer,
                                          ClientState::Authenticating,
                                          ClientState::ConnectedToMasterServer};
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), ClientState::ConnectingToNameServer);
  EXPECT_EQ(states.back(), ClientState::ConnectedToMasterServer);
  auto position = order.begin();
  for (ClientState seen : states) {
    position = std::find(position, order.end(), seen);
    ASSERT_NE(position, order.end()) << ClientStateName(seen) << " out of order";
    ++position;
  }
  EXPECT_EQ(player.listener.statesSeen.back(), ClientState::ConnectedToMasterServer);
  EXPECT_TRUE(player.client.IsConnectedAndReady());
  EXPECT_TRUE(player.listener.Saw("OnRegionListReceived"));
}

TEST_F(ConnectionTest, ReportsRegionCodeFollowedByTwoCharactersAndTheRegionList) {
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server.Address(), "us"));
  const std::string& region = player.client.CurrentRegion();
  ASSERT_EQ(region.size(), 4u) << region;
  EXPECT_EQ(region.substr(0, 2), "us");
  ASSERT_EQ(player.client.Regions().size(), 2u);
  EXPECT_EQ(player.client.Regions()[0].code, "eu");
  EXPECT_EQ(player.client.Regions()[1].code, "us");
}

// A host name goes through the look-up thread. "localhost" comes from /etc/hosts, so the
// test asks no name server (tests send nothing off this machine); for the same reason the
// failed look-up (DnsExceptionOnConnect) is not tested here.
TEST_F(ConnectionTest, ConnectsByHostName) {
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, "localhost:" + std::to_string(server.Port())));
  EXPECT_TRUE(player.client.IsConnectedAndReady());
}

TEST_F(ConnectionTest, UserIdsComeFromTheServerAndDiffer) {
  TestClient first("Ann");
  TestClient second("Bob");
  ASSERT_TRUE(ConnectToMaster(first, server.Address()));
  ASSERT_TRUE(ConnectToMaster(second, server.Address()));
  EXPECT_GE(first.client.LocalPlayer().userId.size(), 16u);
  EXPECT_NE(first.client.LocalPlayer().userId, second.client.LocalPlayer().userId);
}

TEST_F(ConnectionTest, RefusesASecondConnectWhileConnected) {
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server.Address()));
  EXPECT_FALSE(player.client.ConnectUsingSettings(TestSettings(server.Address())));
  EXPECT_FALSE(player.client.ReconnectToMaster());
  EXPECT_FALSE(player.client.ReconnectAndRejoin());
}

TEST_F(ConnectionTest, SettingsWithoutApplicationIdCannotStart) {
  TestClient player("Ann");
  ConnectionSettings settings = TestSettings(server.Address());
  settings.appId = "";
  EXPECT_FALSE(player.client.ConnectUsingSettings(settings));
  EXPECT_EQ(player.client.State(), ClientState::PeerCreated);
}

TEST_F(ConnectionTest, DisconnectEndsWithClientLogicCause) {
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server.Address()));
  player.client.Disconnect();
  ASSERT_TRUE(ServiceUntil({&player}, [&] { return !player.listener.disconnects.empty(); }));
  EXPECT_EQ(player.listener.disconnects, std::vector<DisconnectCause>{DisconnectCause::DisconnectByClientLogic});
  EXPECT_EQ(player.client.State(), ClientState::Disconnected);
  EXPECT_FALSE(player.client.IsConnected());
}

// Switching the region: a disconnect, then a connection to the other region, asked for
// while the disconnect is still under way.
TEST_F(ConnectionTest, ConnectToRegionRightAfterDisconnectReachesTheNewRegion) {
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server.Address(), "eu"));
  player.client.Disconnect();
  EXPECT_TRUE(player.client.ConnectToRegion("us"));
  ASSERT_TRUE(ServiceUntil({&player}, [&] { return player.listener.Count("OnConnectedToMaster") == 2; }));
  EXPECT_EQ(player.listener.disconnects, std::vector<DisconnectCause>{DisconnectCause::DisconnectByClientLogic});
  EXPECT_EQ(player.client.CurrentRegion().substr(0, 2), "us");
}

struct FailedConnectCase {
  const char* name;
  std::string server;  // "" : the test server
  std::string appId;
  std::string region;
  DisconnectCause cause;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const FailedConnectCase& testCase, std::ostream* out) { *out << testCase.name; }

class FailedConnectTest : public ConnectionTest, public ::testing::WithParamInterface<FailedConnectCase> {};

TEST_P(FailedConnectTest, ReportsItsCause) {
  const FailedConnectCase& testCase = GetParam();
  TestClient player("Ann");
  ConnectionSettings settings =
      TestSettings(testCase.server.empty() ? server.Address() : testCase.server, testCase.region);
  if (!testCase.appId.empty()) settings.appId = testCase.appId;
  ASSERT_TRUE(player.client.ConnectUsingSettings(settings));
  ASSERT_TRUE(ServiceUntil(
      {&player}, [&] { return !player.listener.disconnects.empty(); }, 8000));
  EXPECT_EQ(player.listener.disconnects.front(), testCase.cause)
      << DisconnectCauseName(player.listener.disconnects.front());
  EXPECT_FALSE(player.listener.Saw("OnConnectedToMaster"));
  EXPECT_EQ(player.client.State(), ClientState::Disconnected);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedConnectTest,
    ::testing::Values(
        FailedConnectCase{"UnknownRegion", "", "", "mars", DisconnectCause::InvalidRegion},
        FailedConnectCase{"BadAddress", "127.0.0.1:notaport", "", "eu", DisconnectCause::ServerAddressInvalid},
        FailedConnectCase{"EmptyHost", ":5070", "", "eu", DisconnectCause::ServerAddressInvalid},
        // Port 9 (discard) on loopback: nothing answers.
        FailedConnectCase{"NobodyListening", "127.0.0.1:9", "", "eu", DisconnectCause::ExceptionOnConnect}),
    [](const ::testing::TestParamInfo<FailedConnectCase>& info) { return info.param.name; });

TEST(ConnectionLimits, ApplicationIdOtherThanTheServersIsRefused) {
  TestServerOptions options;
  options.extraArguments = {"--app-id", "binquake-test"};
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  TestClient player("Ann");
  ConnectionSettings settings = TestSettings(server.Address());
  settings.appId = "someone-else";
  ASSERT_TRUE(player.client.ConnectUsingSettings(settings));
  ASSERT_TRUE(ServiceUntil({&player}, [&] { return !player.listener.disconnects.empty(); }));
  EXPECT_EQ(player.listener.disconnects.front(), DisconnectCause::InvalidAuthentication);

  TestClient allowed("Bob");
  EXPECT_TRUE(ConnectToMaster(allowed, server.Address()));
}

TEST(ConnectionLimits, ClientsBeyondTheLimitAreRefusedWithMaxCcu) {
  TestServerOptions options;
  options.listeners = 1;
  options.extraArguments = {"--max-clients", "1"};
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  TestClient first("Ann");
  ASSERT_TRUE(ConnectToMaster(first, server.Address()));
  TestClient second("Bob");
  ASSERT_TRUE(second.client.ConnectUsingSettings(TestSettings(server.Address())));
  ASSERT_TRUE(ServiceUntil({&first, &second}, [&] { return !second.listener.disconnects.empty(); }));
  EXPECT_EQ(second.listener.disconnects.front(), DisconnectCause::MaxCcuReached);
  EXPECT_TRUE(first.client.IsConnectedAndReady());
}

TEST(ConnectionLimits, NewcomersBeyondOneListenersSlotsAreAllGreetedAtTheEntry) {
  // The entry listener only greets, and greetings come in bursts: it is not held to the
  // slots of a game listener, so more newcomers than that are connected at once.
  TestServerOptions options;
  options.listeners = 3;
  options.peerTimeoutMs = 10000;  // the clients below are not serviced while they wait
  options.extraArguments = {"--peers-per-listener", "4"};
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  std::vector<std::unique_ptr<RawClient>> newcomers;
  for (int index = 0; index < 12; ++index) {
    newcomers.push_back(std::make_unique<RawClient>());
    ASSERT_TRUE(newcomers.back()->Connect(server.Port())) << "newcomer " << index << " found no slot";
  }
  // And each is served on the connection it holds: it gets a user id.
  for (auto& newcomer : newcomers) {
    ASSERT_TRUE(newcomer->AuthenticateHere());
    EXPECT_FALSE(newcomer->userId.empty());
  }
}

TEST(ConnectionShutdown, ServerStopTellsClientsWithServerLogicCause) {
  TestServer server;
  ASSERT_TRUE(server.Start());
  TestClient player("Ann");
  ASSERT_TRUE(ConnectToMaster(player, server.Address()));
  ASSERT_TRUE(player.client.CreateRoom("SHUTDOWN"));
  ASSERT_TRUE(ServiceUntil({&player}, [&] { return player.client.InRoom(); }));
  // SIGTERM in the background while the client keeps servicing.
  std::thread stopper([&] { server.Stop(); });
  const bool told = ServiceUntil({&player}, [&] { return !player.listener.disconnects.empty(); });
  stopper.join();
  ASSERT_TRUE(told);
  EXPECT_EQ(player.listener.disconnects.front(), DisconnectCause::DisconnectByServerLogic);
  const std::string log = server.ReadLog();
  EXPECT_NE(log.find("room SHUTDOWN closed (server shutdown)"), std::string::npos) << log;
}

}  // namespace
}  // namespace roomservice::testing
