// Nodes of a region given one ticket key: a ticket from one node's name server opens a room
// on another node with no ticket written to Redis, changed tickets are refused there, random
// tickets of a node without the key still work on a node with it, and the key is checked at
// start and never written to a log.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "roomservice/protocol/ReturnCode.h"
#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TicketSigner.h"
#include "support/RawClient.h"
#include "support/RedisRegion.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;

const std::string KEY = "Eu-region-ticket-key:7f3a9c1e5b2d";  // exactly the 32 bytes needed
const std::regex SIGNED_FORM("[0-9a-f]{32}\\.[0-9]{10}\\.[A-Za-z0-9_-]{20}");

class SignedTicketTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_REDIS(); }
  ~SignedTicketTest() override {
    for (const std::string& file : files) std::remove(file.c_str());
  }

  // A file only this user reads, whose first line is `text`.
  std::string SecretFile(const std::string& text) {
    char pattern[] = "/tmp/ticket-key-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return "";
    fchmod(fd, 0600);
    close(fd);
    std::ofstream(pattern) << text << "\n";
    files.push_back(pattern);
    return pattern;
  }

  // Another node of the region, with its own extra arguments.
  bool AddNode(const std::string& nodeId, const std::vector<std::string>& extra) {
    TestServerOptions options = ClusterNodeOptions(region.redis, nodeId);
    options.extraArguments.insert(options.extraArguments.end(), extra.begin(), extra.end());
    region.nodes.push_back(std::make_unique<TestServer>(options));
    return region.nodes.back()->Start() && WaitUntil([&] { return NodeRegistered(region.redis, nodeId); });
  }

  std::vector<std::string> TicketKeys() {
    const std::string sample = server::redis_keys::Ticket("");
    return ScanKeys(region.redis, sample.substr(0, sample.rfind(':') + 1) + "*");
  }

  // A raw create of a room on the node's entry with the given ticket: the joined user id,
  // or the error code as text.
  static std::string CreateWithTicket(std::uint16_t port, const std::string& ticket, const std::string& roomName) {
    RawClient client;
    client.ticket = ticket;
    if (!client.Connect(port)) return "no connection";
    if (!client.Send(RawJoin(client, protocol::JoinMode::Create, roomName))) return "not sent";
    std::optional<protocol::Message> reply = client.Receive(2000);
    if (!reply) return "no reply";
    if (auto* joined = std::get_if<protocol::GameJoined>(&*reply)) return joined->userId;
    if (auto* error = std::get_if<protocol::ErrorReply>(&*reply)) return "error " + std::to_string(error->code);
    return "unexpected reply";
  }

  std::vector<std::string> files;
  RedisRegion region;
  TestClient ann{"Ann"};
  TestClient bob{"Bob"};
};

TEST_F(SignedTicketTest, TicketFromOneNodeOpensARoomOnAnotherWithNoTicketInRedis) {
  ASSERT_TRUE(region.Start({{"eu"}, {"eu"}}, {}, {"--ticket-key-file", SecretFile(KEY)})) << region.problem;
  // Both reach the region through n1, whose load then puts their room on n2: n2's game
  // server checks tickets that n1's name server issued.
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n1")));
  ASSERT_TRUE(WaitUntil([&] { return PublishedSessions(region.redis, "n1") >= 2; }, 3000, {&ann, &bob}));
  RoomOptions options;
  options.maxPlayers = 2;
  options.publishUserId = true;
  ASSERT_TRUE(MeetInRoom(ann, bob, "SIGNED", options)) << region.Logs();
  ASSERT_EQ(HostingNode(region.redis, "SIGNED"), "n2");
  const std::string annId = ann.client.LocalPlayer().userId;
  EXPECT_EQ(annId.size(), 32u);
  ASSERT_NE(bob.client.MasterClient(), nullptr);
  EXPECT_EQ(bob.client.MasterClient()->userId, annId);
  ASSERT_TRUE(ann.client.RaiseEvent(2, Value(std::int64_t{5})));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !bob.listener.events.empty(); }));

  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(region.Node("n1").Port()));
  ASSERT_TRUE(std::regex_match(raw.ticket, SIGNED_FORM)) << raw.ticket;
  EXPECT_EQ(TicketKeys(), std::vector<std::string>{});

  // On n2, n1's ticket is the player; a changed one is no one.
  std::string otherUser = raw.ticket;
  otherUser.replace(0, 32, server::RandomHex(16));
  std::string laterExpiry = raw.ticket;
  laterExpiry[33] = laterExpiry[33] == '9' ? '8' : '9';
  server::TicketSigner otherKey("another-key-of-another-region-0123");
  const std::string invalid = "error " + std::to_string(static_cast<short>(ReturnCode::InvalidAuthentication));
  struct Case {
    const char* what;
    std::string ticket;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"the ticket as issued", raw.ticket, raw.userId},
      {"another user id", otherUser, invalid},
      {"another expiry", laterExpiry, invalid},
      {"signed with another key", otherKey.Sign(raw.userId, 60000), invalid},
      {"a random ticket nobody issued", server::RandomHex(16), invalid},
  };
  const std::uint16_t n2 = region.Node("n2").Port();
  for (std::size_t index = 0; index < cases.size(); ++index) {
    SCOPED_TRACE(cases[index].what);
    EXPECT_EQ(CreateWithTicket(n2, cases[index].ticket, "RAW" + std::to_string(index)), cases[index].outcome)
        << region.Logs();
  }
  EXPECT_EQ(TicketKeys(), std::vector<std::string>{});
  EXPECT_EQ(region.Logs().find(KEY), std::string::npos);
}

TEST_F(SignedTicketTest, RandomTicketOfANodeWithoutTheKeyStillOpensARoomOnANodeWithIt) {
  ASSERT_TRUE(region.Start({{"eu"}})) << region.problem;
  ASSERT_TRUE(AddNode("n2", {"--ticket-key-file", SecretFile(KEY)})) << region.Logs();

  RawClient old;
  ASSERT_TRUE(old.Authenticate(region.Node("n1").Port()));
  EXPECT_FALSE(server::TicketSigner::HasSignedForm(old.ticket)) << old.ticket;
  EXPECT_EQ(TicketKeys().size(), 1u);  // n1 shares its random ticket through Redis
  EXPECT_EQ(CreateWithTicket(region.Node("n2").Port(), old.ticket, "MOVED"), old.userId) << region.Logs();

  RawClient signedOne;
  ASSERT_TRUE(signedOne.Authenticate(region.Node("n2").Port()));
  EXPECT_TRUE(std::regex_match(signedOne.ticket, SIGNED_FORM)) << signedOne.ticket;
  EXPECT_EQ(TicketKeys().size(), 1u);  // n2 wrote none
  EXPECT_EQ(region.Logs().find(KEY), std::string::npos);
}

TEST_F(SignedTicketTest, KeyThatIsMissingOrTooShortIsRefusedAtStartWithoutShowingIt) {
  ASSERT_TRUE(region.redis.Start());
  const std::string shortKey = KEY.substr(0, 31);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* environment;  // BINQUAKE_TICKET_KEY, if set
    const char* message;
  };
  const std::vector<Case> cases = {
      {"31 bytes in the key file", {"--ticket-key-file", SecretFile(shortKey)}, nullptr, "at least 32 bytes"},
      {"31 bytes in the environment", {}, shortKey.c_str(), "at least 32 bytes"},
      {"empty key file", {"--ticket-key-file", SecretFile("")}, nullptr, "at least 32 bytes"},
      {"empty environment variable", {}, "", "at least 32 bytes"},
      {"key file that cannot be read",
       {"--ticket-key-file", "/nonexistent/ticket.key"},
       nullptr,
       "cannot read the ticket key file"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TestServerOptions options = ClusterNodeOptions(region.redis, "n9");
    options.extraArguments.insert(options.extraArguments.end(), test.arguments.begin(), test.arguments.end());
    TestServer node(options);
    if (test.environment) setenv("BINQUAKE_TICKET_KEY", test.environment, 1);
    const bool started = node.Start();
    unsetenv("BINQUAKE_TICKET_KEY");
    EXPECT_FALSE(started);
    EXPECT_EQ(node.ExitStatus(), 2);
    const std::string log = node.ReadLog();
    EXPECT_NE(log.find(test.message), std::string::npos) << log;
    EXPECT_EQ(log.find(shortKey), std::string::npos) << log;
  }
  EXPECT_FALSE(NodeRegistered(region.redis, "n9"));

  // The whole key from the environment is taken.
  setenv("BINQUAKE_TICKET_KEY", KEY.c_str(), 1);
  const bool started = AddNode("n1", {});
  unsetenv("BINQUAKE_TICKET_KEY");
  ASSERT_TRUE(started) << region.Logs();
  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(region.Node("n1").Port()));
  EXPECT_TRUE(std::regex_match(raw.ticket, SIGNED_FORM)) << raw.ticket;
  EXPECT_EQ(region.Logs().find(KEY), std::string::npos);
}

}  // namespace
}  // namespace roomservice::testing
