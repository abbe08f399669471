// Safety of the Redis-shared directory: keys built only from validated or encoded names
// (room names that look like keys or patterns change nothing), tickets never stored in the
// clear, node settings checked at start, and the Redis password taken from a file or the
// environment, used, and never written to a log.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include "roomservice/protocol/ReturnCode.h"
#include "roomservice/server/ClusterConfig.h"
#include "roomservice/server/Digest.h"
#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/RedisRoomDirectory.h"
#include "support/RawClient.h"
#include "support/RedisRegion.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;
namespace keys = server::redis_keys;

std::vector<std::string> AllKeys(RedisServer& redis) { return ScanKeys(redis); }

// Two nodes share one region, and every name makes a full round trip: created through n1, looked
// up in Redis, joined through the other node. The key checks come after the loop, so they cover
// whatever all the rounds left behind.
TEST(RedisSafety, RoomNamesThatLookLikeKeysOrPatternsStayPlainNames) {
  SKIP_WITHOUT_REDIS();
  RedisRegion region;
  ASSERT_TRUE(region.Start({{"eu"}, {"eu"}})) << region.problem;
  // The first and last names have the form of the directory's own keys for the node set and for
  // n1's record. The others bring separators, glob characters, bytes outside ASCII and the text of
  // a command, so a name pasted unencoded into a key or a pattern would show up below.
  const std::vector<std::string> names = {"bq:nodes", "x:y:z", "a b*?[]", "}{", "Zürich", "'; FLUSHALL", "bq:node:n1"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TestClient creator("Creator");
    TestClient joiner("Joiner");
    ASSERT_TRUE(ConnectToMaster(creator, region.Address("n1")));
    ASSERT_TRUE(creator.client.CreateRoom(name));
    ASSERT_TRUE(ServiceUntil({&creator}, [&] { return creator.client.InRoom(); })) << region.Logs();
    const std::string host = HostingNode(region.redis, name);
    ASSERT_FALSE(host.empty());
    // The joiner always enters through the node that does not host the room: n2 if the host is n1,
    // otherwise n1. Joining therefore works only if the name leads to the same room through the
    // shared directory.
    ASSERT_TRUE(ConnectToMaster(joiner, region.Address(host == "n1" ? "n2" : "n1")));
    ASSERT_TRUE(joiner.client.JoinRoom(name));
    ASSERT_TRUE(ServiceUntil({&creator, &joiner}, [&] { return joiner.client.InRoom(); })) << region.Logs();
  }
  // A control character would break the stored record: refused before anything is written.
  TestClient sneaky("Sneaky");
  ASSERT_TRUE(ConnectToMaster(sneaky, region.Address("n1")));
  // Tabs separate the fields of a stored room record, so a tab inside a name could shift the
  // fields after it.
  ASSERT_TRUE(sneaky.client.CreateRoom("TAB\tIN\tNAME"));
  ASSERT_TRUE(ServiceUntil({&sneaky}, [&] { return !sneaky.listener.failures.empty(); }));
  EXPECT_EQ(sneaky.listener.failures.back().first, static_cast<short>(ReturnCode::InvalidArgument));

  // Tickets: only a hash of each is a key, and no value holds one.
  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(region.Node("n1").Port()));
  ASSERT_FALSE(raw.ticket.empty());
  // The lookup goes through the same key helper as the server's, and the stored value is the user
  // id, so a ticket can be resolved without Redis holding its text.
  EXPECT_EQ(region.redis.Client().CommandAnyway({"GET", keys::Ticket(raw.ticket)}).Text(), raw.userId);

  // Every key has one of the directory's shapes; nothing a player typed names a key.
  const std::regex shapes(
      "bq:(nodes|node:n[0-9]+|noderooms:n[0-9]+|(rooms|open|visible|version):[0-9a-f]+|claims:[0-9a-f]+:[0-9a-f]+|"
      "ticket:[0-9a-f]{64})");
  const std::vector<std::string> all = AllKeys(region.redis);
  // Without this check an empty scan would let the loop below pass without testing a single key.
  ASSERT_FALSE(all.empty());
  for (const std::string& key : all) {
    EXPECT_TRUE(std::regex_match(key, shapes)) << key;
    EXPECT_EQ(key.find(raw.ticket), std::string::npos);
    // GET reads string values only. For a set such as the node set, or a hash such as a node's
    // record, Redis answers with an error, and the value check is skipped for that key.
    server::RedisReply value = region.redis.Client().CommandAnyway({"GET", key});
    if (value && !value.IsError()) {
      EXPECT_EQ(value.Text().find(raw.ticket), std::string::npos) << key;
    }
  }
  // The node set still holds exactly the two nodes, whatever the rooms were called.
  server::RedisReply members = region.redis.Client().CommandAnyway({"SMEMBERS", keys::Nodes()});
  // SMEMBERS promises no order, so the members go into a sorted set before they are compared.
  std::set<std::string> nodes;
  for (std::size_t index = 0; index < members.Size(); ++index) nodes.insert(members.TextAt(index));
  EXPECT_EQ(nodes, (std::set<std::string>{"n1", "n2"}));
}

// Each row starts a server of its own against a running Redis and expects the start to fail, with
// a log that names the setting at fault.
TEST(RedisSafety, NodeSettingsAreCheckedBeforeServing) {
  SKIP_WITHOUT_REDIS();
  RedisServer redis;
  ASSERT_TRUE(redis.Start());
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* message;
  };
  // A row spoils one setting and keeps the others usable, so the message can be tied to it. In the
  // time-out row three beats of 1000 ms need at least 3000 ms, and 2500 falls short. Port 0 in the
  // public address is not what these rows are refused for.
  const std::vector<Case> cases = {
      {"node id with a colon",
       {"--redis", redis.Address(), "--node-id", "bad:id", "--public-address", "127.0.0.1:0"},
       "node id"},
      {"node id with a blank",
       {"--redis", redis.Address(), "--node-id", "a b", "--public-address", "127.0.0.1:0"},
       "node id"},
      {"node id missing", {"--redis", redis.Address(), "--public-address", "127.0.0.1:0"}, "node id"},
      {"public address missing", {"--redis", redis.Address(), "--node-id", "n9"}, "--public-address"},
      {"public address without port",
       {"--redis", redis.Address(), "--node-id", "n9", "--public-address", "host"},
       "--public-address"},
      {"Redis address without port",
       {"--redis", "127.0.0.1", "--node-id", "n9", "--public-address", "127.0.0.1:0"},
       "Redis address"},
      {"time-out shorter than three beats",
       {"--redis", redis.Address(), "--node-id", "n9", "--public-address", "127.0.0.1:0", "--heartbeat-ms", "1000",
        "--node-timeout-ms", "2500"},
       "three heartbeat"},
      {"node id without Redis", {"--node-id", "n9"}, "need --redis"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TestServerOptions options;
    options.extraArguments = test.arguments;
    TestServer node(options);
    EXPECT_FALSE(node.Start());
    // A failed start alone could have another cause, so the log must also hold the text that
    // belongs to this row.
    EXPECT_NE(node.ReadLog().find(test.message), std::string::npos) << node.ReadLog();
  }
  // Redis keeps no empty sets, so a missing key means that no refused node is listed.
  EXPECT_EQ(redis.Client().CommandAnyway({"EXISTS", keys::Nodes()}).Integer(), 0);
}

TEST(RedisSafety, PasswordComesFromAFileOrTheEnvironmentAndIsNeverLogged) {
  SKIP_WITHOUT_REDIS();
  const std::string password = "pw-Quokka-4471";
  const std::string wrong = "pw-Wombat-9902";
  RedisRegion region(password);
  // mkstemp replaces the X characters in place, so this must be a writable array and not a string
  // literal.
  char pattern[] = "/tmp/redis-password-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string file = pattern;
  // The temporary stream is closed at the end of this statement, so the file is complete before n1
  // reads it. The newline is not part of the password, and n1 can log in only if it is dropped on
  // reading.
  std::ofstream(file) << password << "\n";
  ASSERT_TRUE(region.Start({{"eu"}}, {}, {"--redis-password-file", file})) << region.problem;

  // The variable is set only while the node starts, and is removed again so that no later node
  // picks up the value by accident. The node joins region.nodes, which owns it from then on.
  auto startWithEnvironment = [&](const std::string& nodeId, const std::string& value) {
    setenv("BINQUAKE_REDIS_PASSWORD", value.c_str(), 1);
    region.nodes.push_back(std::make_unique<TestServer>(ClusterNodeOptions(region.redis, nodeId)));
    const bool started = region.nodes.back()->Start();
    unsetenv("BINQUAKE_REDIS_PASSWORD");
    return started;
  };
  ASSERT_TRUE(startWithEnvironment("n2", password));
  // A wrong password does not stop the node from starting; it shows only once the node tries to
  // use Redis.
  ASSERT_TRUE(startWithEnvironment("n3", wrong));
  ASSERT_TRUE(WaitUntil([&] { return NodeRegistered(region.redis, "n2"); })) << region.Logs();

  // n1 (password from a file) and n2 (from the environment) serve one region.
  TestClient ann("Ann");
  TestClient bob("Bob");
  ASSERT_TRUE(ConnectToMaster(ann, region.Address("n1")));
  ASSERT_TRUE(ConnectToMaster(bob, region.Address("n2")));
  ASSERT_TRUE(MeetInRoom(ann, bob, "SECRET")) << region.Logs();

  // n3's password is wrong: it says so, never registers, and refuses matchmaking.
  TestClient carol("Carol");
  ASSERT_TRUE(ConnectToMaster(carol, region.Address("n3")));
  ASSERT_TRUE(carol.client.CreateRoom("NOPE"));
  ASSERT_TRUE(ServiceUntil({&carol}, [&] { return !carol.listener.failures.empty(); }));
  EXPECT_EQ(carol.listener.failures.back().first, static_cast<short>(ReturnCode::InternalError));
  EXPECT_FALSE(NodeRegistered(region.redis, "n3"));
  const std::string logs = region.Logs();
  // This comes first for a reason: it proves that the collected logs include n3's refusal, so the
  // two searches that find nothing below are meaningful.
  EXPECT_NE(logs.find("refused this node's password"), std::string::npos);
  EXPECT_EQ(logs.find(password), std::string::npos);
  EXPECT_EQ(logs.find(wrong), std::string::npos);
  std::remove(file.c_str());
}

// What other nodes wrote to Redis is input like any other: a record that does not hold
// exactly the expected, valid fields routes nobody anywhere.
TEST(RedisSafety, RoomRecordsReadFromRedisAreCheckedBeforeUse) {
  server::RoomEntry entry;
  entry.scope = TestScope();
  entry.name = "ROOM";
  entry.nodeId = "n2";
  entry.host = "10.1.2.3";
  entry.port = 5071;
  entry.listenerIndex = 1;
  entry.playerCount = 1;
  entry.maxPlayers = 2;
  const std::string good = server::RedisRoomDirectory::RecordOf(entry);
  // The round trip shows that the unspoiled record is accepted, so each row below fails because of
  // its one change. Scope and name are not in the record; the caller passes them in.
  ASSERT_EQ(server::RedisRoomDirectory::EntryOf(entry.scope, entry.name, good), entry);
  // A record is eight fields separated by tabs, starting with node id, host, port and listener.
  // Port 70000 is above 65535, and 50x1 starts with digits, so a parser that stops at the first
  // bad character would wrongly read 50. The escape \x01 ends at the dot, which is no hex digit.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"missing field", "n2\t10.1.2.3\t5071\t1\t1\t2\t1"},
      {"extra field", good + "\t1"},
      {"node id with a colon", "n:2\t10.1.2.3\t5071\t1\t1\t2\t1\t1"},
      {"port out of range", "n2\t10.1.2.3\t70000\t1\t1\t2\t1\t1"},
      {"negative listener", "n2\t10.1.2.3\t5071\t-1\t1\t2\t1\t1"},
      {"room larger than the protocol allows", "n2\t10.1.2.3\t5071\t1\t1\t300\t1\t1"},
      {"not a number", "n2\t10.1.2.3\t50x1\t1\t1\t2\t1\t1"},
      {"control character in the host", "n2\t10.1.\x01.3\t5071\t1\t1\t2\t1\t1"},
  };
  for (const auto& [what, record] : bad)
    EXPECT_EQ(server::RedisRoomDirectory::EntryOf(entry.scope, entry.name, record), std::nullopt) << what;
}

TEST(RedisSafety, AddressesAreHostAndPort) {
  struct Case {
    std::string text;
    bool allowZero;
    bool ok;
    std::string host;
    std::uint16_t port;
  };
  // The edges of the port range are covered: 1 is accepted, 65536 is one too many, and 0 passes
  // only where the caller allows it. In refused rows the expected host and port are mere fillers.
  const std::vector<Case> cases = {
      {"127.0.0.1:6379", false, true, "127.0.0.1", 6379},
      {"redis.internal:1", false, true, "redis.internal", 1},
      {"127.0.0.1:0", true, true, "127.0.0.1", 0},
      {"127.0.0.1:0", false, false, "", 0},
      {"127.0.0.1", false, false, "", 0},
      {":6379", false, false, "", 0},
      {"host:65536", false, false, "", 0},
      {"host:63x9", false, false, "", 0},
      {"two words:6379", false, false, "", 0},
      {"a/b:6379", false, false, "", 0},
  };
  for (const Case& test : cases) {
    std::string host;
    std::uint16_t port = 0;
    EXPECT_EQ(server::ParseHostPort(test.text, host, port, test.allowZero), test.ok) << test.text;
    // The outputs are compared only after a successful parse; for refused text just the return
    // value counts.
    if (test.ok) {
      EXPECT_EQ(host, test.host);
      EXPECT_EQ(port, test.port);
    }
  }
}

}  // namespace
}  // namespace roomservice::testing
