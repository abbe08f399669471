// Limits that hold on every way into a room of a real binquake-roomd on loopback: a rejoin's
// merged property table, a join reply too large for one message, tickets under another
// source's churn; and recovery: a silent client noticed by the server, and a stopped server
// by the game, at the configured time-out; tickets that outlive a restart when the node keeps
// its key; and stop lines that say why.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <thread>

#include "roomservice/protocol/Limits.h"
#include "roomservice/protocol/PeerLiveness.h"
#include "roomservice/protocol/ReturnCode.h"
#include "support/RawClient.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::JoinMode;
using protocol::ReturnCode;
using Clock = std::chrono::steady_clock;

// How an attempt to enter a room ended. The joined part is filled only together with code Ok, so a
// test checks the code before it reads the room.
struct JoinOutcome {
  ReturnCode code = ReturnCode::InternalError;  // InternalError: no answer at all
  std::string text;
  std::optional<protocol::GameJoined> joined;
};

// The answer to a JoinGame already sent: the room, or the error.
JoinOutcome AwaitJoin(RawClient& client) {
  // Forty turns of up to 50 ms bound the wait at about 2 s when nothing comes. A message of
  // another kind is passed over and uses up a turn.
  for (int waited = 0; waited < 40; ++waited) {
    std::optional<protocol::Message> reply = client.Receive(50);
    if (!reply) continue;
    if (auto* joined = std::get_if<protocol::GameJoined>(&*reply)) return {ReturnCode::Ok, "", *joined};
    if (auto* error = std::get_if<protocol::ErrorReply>(&*reply))
      return {static_cast<ReturnCode>(error->code), error->message, std::nullopt};
  }
  return {};
}

// A connection of the user holding `ticket` entering `roomName` on the server's entry listener.
JoinOutcome Enter(RawClient& client, const TestServer& server, const std::string& ticket, JoinMode mode,
                  const std::string& roomName, const Table& properties = {}, const std::string& rejoinToken = "") {
  // The ticket decides which user the connection speaks for. A second RawClient given Ann's ticket
  // is Ann again on another connection, which is how the rejoin test uses it. A connection or send
  // that fails returns the default outcome and so looks the same as getting no answer.
  client.ticket = ticket;
  if (!client.Connect(server.Port())) return {};
  protocol::JoinGame request = RawJoin(client, mode, roomName);
  request.properties = properties;
  request.rejoinToken = rejoinToken;
  if (!client.Send(request)) return {};
  return AwaitJoin(client);
}

// Gives a null pointer when the server does not start, so each caller checks the pointer before
// using it. One listener is enough for these tests.
std::unique_ptr<TestServer> StartServer(std::vector<std::string> arguments, std::uint32_t peerTimeoutMs = 1000) {
  TestServerOptions options;
  options.listeners = 1;
  options.peerTimeoutMs = peerTimeoutMs;
  options.extraArguments = std::move(arguments);
  auto server = std::make_unique<TestServer>(options);
  if (!server->Start()) return nullptr;
  return server;
}

// `count` entries named prefix0, prefix1, ... with small values.
Table ManyEntries(const std::string& prefix, int count) {
  Table table;
  for (int index = 0; index < count; ++index) table[prefix + std::to_string(index)] = Value(std::int64_t{index});
  return table;
}

// The two tables use different keys on purpose. Equal keys would overwrite one another, and the
// merged table would be no larger than one alone: 40 and 40 entries make 80 only because the
// prefixes a and b differ.
struct MergeCase {
  const char* name;
  Table atJoin;
  Table atRejoin;  // within the limits alone, beyond them once merged with atJoin
};

void PrintTo(const MergeCase& testCase, std::ostream* out) { *out << testCase.name; }

class RejoinMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(RejoinMergeTest, OversizedMergeIsRefusedAndLaterJoinersStillReadTheRoom) {
  const MergeCase& testCase = GetParam();
  auto server = StartServer({});
  ASSERT_TRUE(server);
  // Here annAgain never authenticates. It enters with Ann's ticket and the rejoin token from her
  // first join.
  RawClient ann, annAgain, bob;
  ASSERT_TRUE(ann.Authenticate(server->Port()));
  ASSERT_TRUE(bob.Authenticate(server->Port()));
  const JoinOutcome created = Enter(ann, *server, ann.ticket, JoinMode::Create, "MERGE", testCase.atJoin);
  ASSERT_EQ(created.code, ReturnCode::Ok) << created.text;

  const JoinOutcome rejoin =
      Enter(annAgain, *server, ann.ticket, JoinMode::Rejoin, "MERGE", testCase.atRejoin, created.joined->rejoinToken);
  EXPECT_EQ(rejoin.code, ReturnCode::InvalidArgument);
  EXPECT_EQ(rejoin.text, "Property table is too large");

  const JoinOutcome later = Enter(bob, *server, bob.ticket, JoinMode::Join, "MERGE");
  ASSERT_EQ(later.code, ReturnCode::Ok) << later.text;
  // Ann and Bob, so the refused rejoin has added no third player.
  ASSERT_EQ(later.joined->players.size(), 2u);
  // Ann still has exactly the table she came with, so no part of the refused one was merged before
  // the limit was noticed.
  EXPECT_EQ(later.joined->players.front().properties, testCase.atJoin);
  // The refused rejoin took nothing over: Ann's first connection still plays.
  EXPECT_TRUE(ann.ReceiveType<protocol::PlayerJoined>());
  EXPECT_TRUE(ann.IsConnected());
}

// One case exceeds the number of entries with small values, the other the size in bytes: two
// entries of 1500 characters each, 3000 together.
INSTANTIATE_TEST_SUITE_P(Limits, RejoinMergeTest,
                         ::testing::Values(MergeCase{"Entries", ManyEntries("a", 40), ManyEntries("b", 40)},
                                           MergeCase{"Bytes", Table{{"a", Value(std::string(1500, 'a'))}},
                                                     Table{{"b", Value(std::string(1500, 'b'))}}}),
                         [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(JoinReplySize, AJoinWhoseReplyWouldNotFitIsRefusedBeforeTheSeatIsTaken) {
  // One table of 600 characters is within the 700 bytes allowed for properties and fits into a
  // message of 1024. A reply that lists two players with such tables needs over 1200 bytes and
  // cannot fit.
  auto server = StartServer({"--max-message-bytes", "1024", "--max-property-bytes", "700"});
  ASSERT_TRUE(server);
  RawClient ann, bob, carol;
  for (RawClient* user : {&ann, &bob, &carol}) ASSERT_TRUE(user->Authenticate(server->Port()));
  const Table large{{"bio", Value(std::string(600, 'x'))}};
  ASSERT_EQ(Enter(ann, *server, ann.ticket, JoinMode::Create, "FULLREPLY", large).code, ReturnCode::Ok);

  // Two such tables and the room's other records are more than one message holds.
  const JoinOutcome refused = Enter(bob, *server, bob.ticket, JoinMode::Join, "FULLREPLY", large);
  EXPECT_EQ(refused.code, ReturnCode::MessageTooLarge);
  EXPECT_FALSE(refused.text.empty());
  // Waits 300 ms for something that must not come. A check made after seating would have told Ann
  // about the new player before refusing him.
  EXPECT_FALSE(ann.ReceiveType<protocol::PlayerJoined>(300)) << "the refused player was seated";

  // Carol brings no properties, so her reply carries just Ann's table and fits. The same room
  // still takes her, which shows that it was the size of the reply that kept Bob out.
  const JoinOutcome small = Enter(carol, *server, carol.ticket, JoinMode::Join, "FULLREPLY");
  ASSERT_EQ(small.code, ReturnCode::Ok) << small.text;
  // Ann and Carol. A seat wrongly kept for Bob would make this 3.
  EXPECT_EQ(small.joined->players.size(), 2u);
}

TEST(TicketChurn, AnotherSourcesChurnLeavesALiveSeatsTicketValid) {
  // With 8 tickets in all and 4 for each address, the churning source can hold at most 4, which
  // leaves space for Ann's. With the total limit alone, 20 newer tickets would push hers out.
  auto server = StartServer({"--max-tickets", "8", "--max-tickets-per-address", "4"});
  ASSERT_TRUE(server);
  RawClient ann;
  ASSERT_TRUE(ann.Authenticate(server->Port()));
  ASSERT_EQ(Enter(ann, *server, ann.ticket, JoinMode::Create, "SEATED").code, ReturnCode::Ok);

  // Another source asks for far more tickets than the whole store holds.
  std::vector<std::string> churned;
  for (int attempt = 0; attempt < 20; ++attempt) {
    RawClient churner("127.0.0.2");
    ASSERT_TRUE(churner.Authenticate(server->Port()));
    // The connection ends with each turn of the loop, so the ticket is copied out to be tried
    // later.
    churned.push_back(churner.ticket);
  }

  struct Check {
    const char* whose;
    std::string ticket;
    ReturnCode expected;
  };
  // The two churned tickets guard against passing for the wrong reason. The newest being valid
  // shows that new tickets are still issued at the limit, and the first being invalid shows that
  // older ones were really dropped.
  const std::vector<Check> checks = {
      {"the seated player's", ann.ticket, ReturnCode::Ok},
      {"the churner's newest", churned.back(), ReturnCode::Ok},
      {"the churner's first", churned.front(), ReturnCode::InvalidAuthentication},
  };
  int room = 0;
  for (const Check& check : checks) {
    RawClient client;
    const JoinOutcome outcome =
        Enter(client, *server, check.ticket, JoinMode::Create, "CHECK" + std::to_string(room++));
    EXPECT_EQ(outcome.code, check.expected) << check.whose << " ticket: " << outcome.text;
  }
}

TEST(SilentPeer, IsNoticedAtTheConfiguredTimeOutWhileLivePeersStay) {
  constexpr std::uint32_t TIMEOUT_MS = 1500;
  auto server = StartServer({}, TIMEOUT_MS);
  ASSERT_TRUE(server);
  RawClient ann, bob;
  ASSERT_TRUE(ann.Authenticate(server->Port()));
  ASSERT_TRUE(bob.Authenticate(server->Port()));
  ASSERT_EQ(Enter(ann, *server, ann.ticket, JoinMode::Create, "QUIET").code, ReturnCode::Ok);
  const JoinOutcome joined = Enter(bob, *server, bob.ticket, JoinMode::Join, "QUIET");
  ASSERT_EQ(joined.code, ReturnCode::Ok);
  ASSERT_TRUE(ann.ReceiveType<protocol::PlayerJoined>());

  // Bob's process stops answering from here on: no acknowledgement, no ping.
  bob.Service();
  const auto silentFrom = Clock::now();
  std::optional<protocol::PlayerLeft> left;
  // Gives up after 4 * 1500 = 6000 ms. Receiving on Ann's connection in short steps also keeps her
  // answering the server while Bob is silent.
  while (!left && Clock::now() - silentFrom < std::chrono::milliseconds(4 * TIMEOUT_MS))
    left = ann.ReceiveType<protocol::PlayerLeft>(50);
  const auto noticedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silentFrom);
  ASSERT_TRUE(left) << "never noticed";
  EXPECT_EQ(left->actorNumber, joined.joined->actorNumber);
  // Bob did not leave by himself, so his seat is marked inactive.
  EXPECT_TRUE(left->becameInactive);
  // Its last acknowledgement may be up to a ping interval older than its last service.
  EXPECT_GE(noticedAfter.count(), TIMEOUT_MS - protocol::PingIntervalFor(TIMEOUT_MS));
  // At most 1500 + 700 = 2200 ms; the 700 ms allow for the server's own checks and for a slow
  // machine.
  EXPECT_LE(noticedAfter.count(), TIMEOUT_MS + 700);
  // Ann, quiet too but answering, was kept all along.
  EXPECT_TRUE(ann.IsConnected());
}

TEST(SilentServer, TheGameNoticesAStoppedServerAtItsConfiguredTimeOut) {
  auto server = StartServer({});
  ASSERT_TRUE(server);
  TestClient ann("Ann");
  ASSERT_TRUE(ConnectToMaster(ann, server->Address()));
  ASSERT_TRUE(ann.client.CreateRoom("STOPPED"));
  ASSERT_TRUE(ServiceUntil({&ann}, [&] { return ann.client.InRoom(); }));
  // Taken from the settings for test clients, so the bounds below follow that value if it is
  // changed.
  const std::uint32_t timeoutMs = TestSettings(server->Address()).disconnectTimeoutMs;

  // SIGSTOP cannot be caught and leaves the sockets open. The client therefore gets neither a
  // goodbye nor a network error and has only the silence to go by.
  server->Signal(SIGSTOP);
  const auto stoppedAt = Clock::now();
  const bool noticed = ServiceUntil(
      {&ann}, [&] { return !ann.listener.disconnects.empty(); }, 4 * timeoutMs);
  const auto noticedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt);
  // Comes before the ASSERT, which would leave the function. A stopped process does not act on
  // SIGTERM until it is continued, so the server must be running again for its teardown.
  server->Signal(SIGCONT);
  ASSERT_TRUE(noticed);
  EXPECT_EQ(ann.listener.disconnects.front(), DisconnectCause::ClientTimeout);
  EXPECT_GE(noticedAfter.count(), timeoutMs - protocol::PingIntervalFor(timeoutMs));
  EXPECT_LE(noticedAfter.count(), timeoutMs + 700);
}

// A key file of its own for each test, gone with the test.
class KeyFiles {
 public:
  ~KeyFiles() {
    for (const std::string& path : paths) std::filesystem::remove(path);
  }
  std::string Write(const std::string& name, const std::string& key) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("binquake-key-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path) << key << "\n";
    paths.push_back(path.string());
    return paths.back();
  }

 private:
  std::vector<std::string> paths;
};

// One restart with the key the node had before and the one it has after it. The ticket from before
// is to be accepted only where ticketKept is true.
struct RestartCase {
  const char* name;
  const char* keyBefore;  // "" : no key
  const char* keyAfter;
  bool ticketKept;
};

void PrintTo(const RestartCase& testCase, std::ostream* out) { *out << testCase.name; }

class RestartTicketTest : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartTicketTest, APriorTicketIsTakenOnlyWithTheSameKey) {
  const RestartCase& testCase = GetParam();
  KeyFiles keys;
  auto keyArguments = [&](const char* key, const char* file) {
    // An empty key stands for a node without the flag, not for a key file with nothing in it.
    if (*key == '\0') return std::vector<std::string>{};
    // The files before and after the restart have different names even when the key is the same,
    // so a ticket that is kept depends on the key's text and not on the path of its file.
    return std::vector<std::string>{"--ticket-key-file", keys.Write(std::string(testCase.name) + file, key)};
  };
  auto before = StartServer(keyArguments(testCase.keyBefore, "-before"));
  ASSERT_TRUE(before);
  RawClient ann;
  ASSERT_TRUE(ann.Authenticate(before->Port()));
  const std::string userBefore = ann.userId;
  // The first server is gone before the second one starts, so the second can judge the ticket only
  // by the ticket itself and its key.
  before->Stop();

  auto after = StartServer(keyArguments(testCase.keyAfter, "-after"));
  ASSERT_TRUE(after);
  RawClient again;
  const JoinOutcome outcome = Enter(again, *after, ann.ticket, JoinMode::Create, "AGAIN");
  if (testCase.ticketKept) {
    ASSERT_EQ(outcome.code, ReturnCode::Ok) << outcome.text;
    // It is not enough that the ticket is accepted: it must still stand for the same user.
    EXPECT_EQ(outcome.joined->userId, userBefore);
  } else {
    EXPECT_EQ(outcome.code, ReturnCode::InvalidAuthentication);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, RestartTicketTest,
                         ::testing::Values(RestartCase{"SameKey", "k3y-0f-th1s-n0de-that-is-l0ng-en0ugh-00",
                                                       "k3y-0f-th1s-n0de-that-is-l0ng-en0ugh-00", true},
                                           RestartCase{"OtherKey", "k3y-0f-th1s-n0de-that-is-l0ng-en0ugh-00",
                                                       "an0ther-k3y-that-is-als0-l0ng-en0ugh-11", false},
                                           RestartCase{"NoKey", "", "", false}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) { return info.param.name; });

TEST(ServerStart, AKeyTooShortForASingleNodeIsRefused) {
  KeyFiles keys;
  TestServerOptions options;
  options.extraArguments = {"--ticket-key-file", keys.Write("short", "short")};
  TestServer server(options);
  EXPECT_FALSE(server.Start());
  // The searched text stops before the number, so the test holds that there is a minimum length
  // without fixing what it is.
  EXPECT_NE(server.ReadLog().find("the ticket key must be at least"), std::string::npos) << server.ReadLog();
}

struct StopCase {
  const char* name;
  int signal;  // 0: none, the server stops by itself
  std::vector<std::string> arguments;
  const char* line;
};

void PrintTo(const StopCase& testCase, std::ostream* out) { *out << testCase.name; }

class StopLineTest : public ::testing::TestWithParam<StopCase> {};

// No client ever connects in these cases, so nothing holds the server back: a signal or one idle
// second must end it well within the 5 s allowed.
TEST_P(StopLineTest, TheLastLineNamesWhyTheServerStopped) {
  const StopCase& testCase = GetParam();
  auto server = StartServer(testCase.arguments);
  ASSERT_TRUE(server);
  if (testCase.signal != 0) server->Signal(testCase.signal);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!server->HasExited() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(server->HasExited());
  // The case's line ends with a newline, so "SIGTERM" alone is told apart from a longer reason
  // such as "SIGTERM, drained".
  EXPECT_NE(server->ReadLog().find(testCase.line), std::string::npos) << server->ReadLog();
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, StopLineTest,
    ::testing::Values(StopCase{"Sigterm", SIGTERM, {}, "binquake-roomd stopped: SIGTERM\n"},
                      StopCase{"Sigint", SIGINT, {}, "binquake-roomd stopped: SIGINT\n"},
                      StopCase{"Idle", 0, {"--idle-exit-s", "1"}, "binquake-roomd stopped: idle for 1 s\n"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
}  // namespace roomservice::testing
