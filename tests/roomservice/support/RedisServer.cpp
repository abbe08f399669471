/*
 * Runs a redis-server child process in a folder of its own and reads back what the room-service
 * nodes store in it. Start chooses a port and Spawn launches the process, then waits for a PING to
 * be answered; the port is kept afterwards so that nodes and clients can find Redis again. The
 * free functions build node options that point at this server, or query its keys through the
 * shared Client().
 */
#include "RedisServer.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <hiredis/hiredis.h>

#include "roomservice/process/ChildProcess.h"
#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/RedisRoomDirectory.h"

namespace roomservice::testing {

std::string RedisServerPath() {
  std::vector<std::string> folders = {"/usr/bin", "/usr/sbin", "/usr/local/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::stringstream stream(path);
    std::string folder;
    while (std::getline(stream, folder, ':'))
      if (!folder.empty()) folders.insert(folders.begin(), folder);
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder + "/redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

RedisServer::RedisServer(std::string password) : password(std::move(password)) {
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char pattern[] = "/tmp/redis-test-XXXXXX";
  directory = mkdtemp(pattern);
}

RedisServer::~RedisServer() {
  // The client's connection closes before the server stops. The files go last, because rmdir
  // removes only an empty folder; redis.conf exists only when there is a password, and removing an
  // absent file does no harm.
  client.reset();
  Stop();
  for (const char* file : {"/redis.conf", "/redis.log"}) std::remove((directory + file).c_str());
  rmdir(directory.c_str());
}

bool RedisServer::Spawn() {
  const std::string program = RedisServerPath();
  if (program.empty()) return false;
  std::vector<std::string> arguments = {program};
  if (!password.empty()) {
    // The password goes through a file, not the command line that every process can read.
    const std::string config = directory + "/redis.conf";
    std::ofstream file(config, std::ios::trunc);
    file << "requirepass " << password << "\n";
    file.close();
    chmod(config.c_str(), 0600);
    // redis-server takes a config file only as its first argument, so it must come before the
    // options.
    arguments.push_back(config);
  }
  const std::vector<std::string> options = {"--port",
                                            std::to_string(port),
                                            "--bind",
                                            "127.0.0.1",
                                            "--save",
                                            "",
                                            "--appendonly",
                                            "no",
                                            "--dir",
                                            directory,
                                            "--daemonize",
                                            "no",
                                            "--protected-mode",
                                            "yes",
                                            "--logfile",
                                            directory + "/redis.log"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  process::SpawnOptions spawn;
  spawn.arguments = std::move(arguments);
  // Being ready means answering PONG with this password, which says more than an open port. The
  // probe yields 0 until then.
  server::RedisClient probe("127.0.0.1", port, password, 200);
  const process::Started started = process::StartAndWaitForPort(
      spawn,
      [&] {
        server::RedisReply reply = probe.CommandAnyway({"PING"});
        return reply && reply.Text() == "PONG" ? port : std::uint16_t{0};
      },
      std::chrono::seconds(5));
  // Stored before the outcome is checked, so that Stop can end a process that started but did not
  // answer in time.
  pid = started.pid;
  if (started.outcome == process::WaitOutcome::Serving) return true;
  Stop();
  return false;
}

bool RedisServer::Start() {
  // Once a port has worked it is the only one tried: the nodes were given this address, and a
  // restart elsewhere would be lost to them.
  if (port != 0) return Spawn();
  // Another process may take the free port before Redis binds it: try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port = process::FreeTcpPort();
    if (port != 0 && Spawn()) return true;
  }
  // Back to 0, so that a later Start looks for a new port instead of insisting on the last one
  // that failed.
  port = 0;
  return false;
}

void RedisServer::Stop() {
  process::StopAndWait(pid, SIGTERM);
  pid = 0;
}

bool RedisServer::Restart() {
  Stop();
  return Start();
}

server::RedisClient& RedisServer::Client() {
  // Made on first use because the port is not known before Start; call it only after Start has
  // succeeded. The same client is returned from then on.
  if (!client) client = std::make_unique<server::RedisClient>("127.0.0.1", port, password, 1000);
  return *client;
}

// Call it once Redis has started, since Address() holds the port. With the default timing a node
// may miss about six beats (600 / 100 ms) before its time-out. extraArguments is set here, so add
// more to the returned options.
TestServerOptions ClusterNodeOptions(const RedisServer& redis, const std::string& nodeId,
                                     std::vector<std::string> regions, NodeTiming timing) {
  TestServerOptions options;
  options.regions = std::move(regions);
  options.peerTimeoutMs = timing.peerTimeoutMs;
  options.drainTimeoutSeconds = 3;
  options.extraArguments = {"--redis",
                            redis.Address(),
                            "--node-id",
                            nodeId,
                            "--public-address",
                            "127.0.0.1:0",
                            "--heartbeat-ms",
                            std::to_string(timing.heartbeatMs),
                            "--node-timeout-ms",
                            std::to_string(timing.nodeTimeoutMs),
                            "--redis-timeout-ms",
                            "200",
                            "--log-level",
                            "debug"};
  return options;
}

// Application id, version and region, one per line. The first two must match what the test
// requests send, or HostingNode looks in the wrong hash.
std::string TestScope(const std::string& region) { return std::string("binquake-test\n1\n") + region; }

// The result is also empty when the command fails or the stored entry cannot be read, so "" alone
// does not prove that the room is gone.
std::string HostingNode(RedisServer& redis, const std::string& roomName, const std::string& region) {
  namespace keys = server::redis_keys;
  server::RedisReply reply =
      redis.Client().CommandAnyway({"HGET", keys::Rooms(keys::ScopePart(TestScope(region))), roomName});
  if (!reply || reply.IsNil()) return "";
  std::optional<server::RoomEntry> entry =
      server::RedisRoomDirectory::EntryOf(TestScope(region), roomName, reply.Text());
  return entry ? entry->nodeId : "";
}

int PublishedSessions(RedisServer& redis, const std::string& nodeId) {
  server::RedisReply reply = redis.Client().CommandAnyway({"HGET", server::redis_keys::Node(nodeId), "sessions"});
  if (!reply || reply.IsNil()) return -1;
  const std::string text = reply.Text();
  char* end = nullptr;
  const long sessions = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12" gives 12, while "12x" and an empty value give -1.
  return end != text.c_str() && *end == '\0' ? static_cast<int>(sessions) : -1;
}

// SCAN may return a key more than once, so the result can hold duplicates. If a reply lacks its
// two parts, the keys found so far are returned.
std::vector<std::string> ScanKeys(RedisServer& redis, const std::string& pattern) {
  std::vector<std::string> found;
  std::string cursor = "0";
  do {
    server::RedisReply reply = redis.Client().CommandAnyway({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
    if (reply.Size() != 2) break;
    cursor = std::string(reply.Raw()->element[0]->str, reply.Raw()->element[0]->len);
    // A batch may be empty before the scan is over; only a cursor of "0" ends it. Keys are copied
    // by length, as they may hold zero bytes.
    const redisReply* batch = reply.Raw()->element[1];
    for (std::size_t index = 0; index < batch->elements; ++index)
      found.emplace_back(batch->element[index]->str, batch->element[index]->len);
  } while (cursor != "0");
  return found;
}

bool NodeRegistered(RedisServer& redis, const std::string& nodeId) {
  server::RedisReply reply = redis.Client().CommandAnyway({"EXISTS", server::redis_keys::Node(nodeId)});
  return reply.Integer() == 1;
}

}  // namespace roomservice::testing
