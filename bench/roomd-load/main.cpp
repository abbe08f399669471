// roomd-load: a load program for binquake-roomd (built with the benchmarks, run by hand).
//
// R rooms with two clients each; every client raises E small reliable events per second
// for the other player of its room, and the room relays them. Prints the relay latency
// (p50, p99, p99.9, max), the matchmaking time (create or join request to being in the room),
// messages per second, and the servers' CPU use and peak memory; last, all of it as one JSON
// line (CPU per 1,000 relayed events/s, memory per idle connected client, lost events).
//
//   roomd-load --rooms 5000 --events-per-second 10 --seconds 10
//   roomd-load --nodes 3 --rooms 15000 ...    a region of three nodes sharing a redis-server
//   roomd-load --nodes 3 --node-cpus 0-2/3-5/6-8 --redis-cpus 9 --load-cpus 10-14 ...
//                                              each on cores of its own, as on separate machines
//   roomd-load --churn-rooms 100000 --rooms 2000  rooms created and closed in a row, 2000 at a time
//   roomd-load --transport ws ...              every client through the WebSocket door, as browsers
//
// By default it starts binquake-roomd itself on a free loopback port (with --nodes N, N
// nodes and a redis-server; clients start at the nodes in turn, so most rooms have players
// that came in through different nodes); --port attaches to a running server (give
// --server-pid for its CPU and memory figures). Loopback only.

#include <CLI/CLI.hpp>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "CpuSets.h"
#include "LoadWorker.h"
#include "ProcessStats.h"
#include "Processes.h"
#include "roomservice/process/ChildProcess.h"
#include "roomservice/server/RedisClient.h"
#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/SecureRandom.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> NodeArguments(const std::string& program, int listeners, int serviceThreads,
                                       int peersPerListener, const std::string& logLevel, const std::string& portFile) {
  return {program, "--bind", "127.0.0.1", "--port", "0", "--internal-port-base", "0", "--listeners",
          std::to_string(listeners), "--service-threads", std::to_string(serviceThreads), "--peers-per-listener",
          std::to_string(peersPerListener), "--max-clients", "40000", "--max-rooms", "40000",
          // Every load client comes from this machine's one address.
          "--max-connections-per-address", "0", "--max-handshakes-per-address", "0", "--max-rooms-per-address", "0",
          "--max-tickets-per-address", "0",
          // One load thread's clients share one UDP socket, which the server meters as one
          // source: limits far above the load keep the metering (and its cost) without
          // taking a whole thread's clients for a flood.
          "--max-datagrams-per-second", "1e9", "--max-commands-per-second", "1e9", "--max-bytes-per-second", "1e12",
          "--log-level", logLevel, "--port-file", portFile,
          // The load is over when the process is stopped: no drain.
          "--drain-timeout-s", "0"};
}

// Rooms and sessions of every node, as the nodes last published them.
void PrintSpread(std::uint16_t redisPort, int nodes) {
  roomservice::server::RedisClient redis("127.0.0.1", redisPort, "", 1000);
  for (int node = 1; node <= nodes; ++node) {
    const std::string key = roomservice::server::redis_keys::Node("n" + std::to_string(node));
    roomservice::server::RedisReply reply = redis.CommandAnyway({"HMGET", key, "rooms", "sessions"});
    std::printf("node n%d: %s rooms, %s sessions\n", node, reply.TextAt(0).c_str(), reply.TextAt(1).c_str());
  }
}

// Rooms created and closed in a row: waves of `roomsPerWave` rooms (new names each time)
// join, and all their clients leave; the servers' resident memory after each wave shows
// whether closed rooms and sessions give their memory back. Returns the failed clients.
int Churn(const roomd_load::LoadConfig& config, int totalRooms, int roomsPerWave, int threads,
          const std::function<double()>& residentMiB) {
  const double atStart = residentMiB();
  double afterFirst = 0, highest = atStart;
  int failed = 0, waves = 0;
  const auto start = Clock::now();
  for (int first = 0; first < totalRooms; first += roomsPerWave, ++waves) {
    const int rooms = std::min(roomsPerWave, totalRooms - first);
    const int waveThreads = std::min(threads, rooms);
    std::vector<std::unique_ptr<roomd_load::LoadWorker>> workers;
    for (int worker = 0, room = first; worker < waveThreads; ++worker) {
      const int count = rooms / waveThreads + (worker < rooms % waveThreads ? 1 : 0);
      workers.push_back(std::make_unique<roomd_load::LoadWorker>(worker, room, count, config));
      room += count;
    }
    for (auto& worker : workers) worker->Start();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    auto settled = [&] {
      int done = 0;
      for (auto& worker : workers) done += worker->joined.load() + worker->failed.load();
      return done >= 2 * rooms;
    };
    while (!settled() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    int joined = 0;
    for (auto& worker : workers) {
      worker->Stop();  // every client says goodbye: its seat and then its room close
      failed += worker->failed.load();
      joined += worker->joined.load();
    }
    workers.clear();
    const double now = residentMiB();
    if (waves == 0) afterFirst = now;
    highest = std::max(highest, now);
    if (waves % 10 == 0 || first + rooms >= totalRooms)
      std::printf(
          "churn: %d of %d rooms created and closed, %d clients in rooms this wave, servers' resident memory "
          "%.1f MiB\n",
          first + rooms, totalRooms, joined, now);
  }
  // The last rooms close as the servers notice their clients gone.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double atEnd = residentMiB();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf(
      "churn: %d rooms in %d waves in %.1f s, %d clients failed; resident memory %.1f MiB before, %.1f after the "
      "first wave, %.1f at the end (highest %.1f)\n",
      totalRooms, waves, seconds, failed, atStart, afterFirst, atEnd, highest);
  std::printf(
      "{\"churn_rooms\":%d,\"rooms_per_wave\":%d,\"seconds\":%.1f,\"failed_clients\":%d,"
      "\"resident_mib\":{\"start\":%.1f,\"after_first_wave\":%.1f,\"end\":%.1f,\"highest\":%.1f}}\n",
      totalRooms, roomsPerWave, seconds, failed, atStart, afterFirst, atEnd, highest);
  return failed;
}

}  // namespace

static int Run(int argc, char** argv) {
  int rooms = 5000;
  int eventsPerSecond = 10;
  double seconds = 10;
  double warmupSeconds = 2;
  int threads = 16;
  // The server's own defaults (ServerConfig.h).
  int listeners = 16;
  int serviceThreads = 4;
  int peersPerListener = 1000;
  int port = 0;
  int serverPid = 0;
  int nodes = 1;
  bool shared = false;
  int heartbeatMs = 1000;
  double connectsPerSecond = 0;
  std::string logLevel = "info";
  std::string serverLog = "/dev/null";
  std::string server = BINQUAKE_ROOMD_PATH;
  std::string nodeCpus, redisCpus, loadCpus;
  bool sharedTickets = false;
  std::string transport = "enet";
  int wsPort = 0;
  int ackHoldMs = -1;

  roomd_load::LoadConfig config;
  CLI::App app{"roomd-load: relay latency and throughput of binquake-roomd"};
  app.add_option("--rooms", rooms, "rooms, two clients each")->capture_default_str();
  app.add_option("--events-per-second", eventsPerSecond, "events each client sends per second")->capture_default_str();
  app.add_option("--seconds", seconds, "length of the measurement")->capture_default_str();
  app.add_option("--warmup-seconds", warmupSeconds, "sending before measuring")->capture_default_str();
  app.add_option("--threads", threads, "load threads (each holds at most 700 clients)")->capture_default_str();
  app.add_option("--listeners", listeners, "listeners of the started server")->capture_default_str();
  app.add_option("--service-threads", serviceThreads, "threads serving the listeners of the started server")
      ->capture_default_str();
  app.add_option("--peers-per-listener", peersPerListener, "connections per listener of the started server")
      ->capture_default_str();
  app.add_option("--server", server, "binquake-roomd to start")->capture_default_str();
  app.add_option("--server-log-level", logLevel, "log level of the started server")->capture_default_str();
  app.add_option("--server-log", serverLog, "where the started server's log goes")->capture_default_str();
  app.add_option("--port", port, "use a running server on 127.0.0.1:PORT instead of starting one");
  app.add_option("--room-prefix", config.roomPrefix,
                 "room names are this and a number (another load program on the same service needs another)")
      ->capture_default_str();
  app.add_option("--server-pid", serverPid, "pid of that running server, for CPU and memory");
  app.add_option("--nodes", nodes, "nodes of one region to start, sharing a redis-server (1: one server alone)")
      ->capture_default_str();
  app.add_flag("--shared", shared, "with --nodes 1: serve through Redis all the same");
  app.add_option("--heartbeat-ms", heartbeatMs, "heartbeat of the started nodes")->capture_default_str();
  app.add_option("--connects-per-second", connectsPerSecond,
                 "arrival rate of new clients while ramping up (0: as fast as possible)")
      ->capture_default_str();
  app.add_flag("--redis-tickets", sharedTickets,
               "nodes share their tickets through Redis instead of signing them with one key");
  app.add_option("--node-cpus", nodeCpus, "cores of each started node, e.g. 0-2/3-5/6-8 (one set per node)");
  app.add_option("--redis-cpus", redisCpus, "cores of the started redis-server, e.g. 9");
  app.add_option("--load-cpus", loadCpus, "cores of this load program, e.g. 10-14");
  int churnRooms = 0;
  app.add_option("--churn-rooms", churnRooms,
                 "instead of relaying: this many rooms created and closed in a row, --rooms at a time, "
                 "with the servers' memory after each wave");
  app.add_option("--transport", transport, "how the clients connect: enet, or ws through the WebSocket door")
      ->check(CLI::IsMember({"enet", "ws"}))
      ->capture_default_str();
  app.add_option("--ws-port", wsPort, "with --port: the running server's WebSocket door (its --ws-port)");
  app.add_flag("--busy-poll", config.busyPoll,
               "load threads read without waiting, so the server is not billed for waking them (uses their cores "
               "fully)");
  app.add_option("--ack-hold-ms", ackHoldMs, "--ack-hold-ms of the started server (-1: its default)")
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  const bool overWebSockets = transport == "ws";
  if (overWebSockets && (nodes > 1 || shared)) {
    std::fprintf(stderr, "--transport ws drives one node alone (no --nodes, no --shared)\n");
    return 2;
  }
  if (overWebSockets && port != 0 && wsPort == 0) {
    std::fprintf(stderr, "--transport ws with --port needs the server's --ws-port\n");
    return 2;
  }
  // Line by line also into a file: the header's entry ports let another load program
  // join the same service while this one runs.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  nodes = std::max(1, nodes);
  const bool withRedis = nodes > 1 || shared;

  std::vector<cpu_set_t> nodeSets;
  std::optional<cpu_set_t> redisSet, loadSet;
  if (!nodeCpus.empty()) {
    auto parsed = roomd_load::ParseCpuLists(nodeCpus);
    if (!parsed || static_cast<int>(parsed->size()) != nodes) {
      std::fprintf(stderr, "--node-cpus needs one valid core list per node, separated by '/'\n");
      return 2;
    }
    nodeSets = *parsed;
  }
  auto parseOne = [](const char* flag, const std::string& list, std::optional<cpu_set_t>& set) {
    if (list.empty() || (set = roomd_load::ParseCpuList(list))) return true;
    std::fprintf(stderr, "%s: not a valid core list: %s\n", flag, list.c_str());
    return false;
  };
  if (!parseOne("--redis-cpus", redisCpus, redisSet) || !parseOne("--load-cpus", loadCpus, loadSet)) return 2;
  // Before any thread starts, so that every load thread keeps to these cores.
  if (loadSet && sched_setaffinity(0, sizeof(*loadSet), &*loadSet) != 0) {
    std::perror("--load-cpus");
    return 2;
  }

  // Every client is a UDP connection of this process: make room for them.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const int clients = rooms * 2;
  // ENet walks every peer of a host on each call: keep the load hosts small too.
  threads = std::max(threads, (clients + 699) / 700);
  // The processes measured: the started nodes, or the one given by --server-pid.
  std::vector<pid_t> pids;
  if (serverPid) pids.push_back(serverPid);
  std::vector<std::uint16_t> entryPorts;
  std::vector<std::string> portFiles;
  roomd_load::Started redis;
  std::string folder;
  if (port != 0) {
    entryPorts.push_back(static_cast<std::uint16_t>(port));
  } else {
    char pattern[] = "/tmp/roomd-load-XXXXXX";
    folder = mkdtemp(pattern);
    if (withRedis) {
      const std::string redisProgram = roomd_load::FindRedisServer();
      if (redisProgram.empty()) {
        std::fprintf(stderr, "--nodes needs redis-server (Debian package redis-server)\n");
        return 1;
      }
      redis = roomd_load::StartRedis(redisProgram, folder, redisSet ? &*redisSet : nullptr);
      if (redis.pid == 0) {
        std::fprintf(stderr, "redis-server did not come up\n");
        return 1;
      }
    }
    // The nodes inherit the environment: one key for the whole region, new for each run.
    if (withRedis && !sharedTickets) setenv("BINQUAKE_TICKET_KEY", roomservice::server::RandomHex(32).c_str(), 1);
    for (int node = 1; node <= nodes; ++node) {
      const std::string portFile = folder + "/n" + std::to_string(node) + ".port";
      std::vector<std::string> arguments =
          NodeArguments(server, listeners, serviceThreads, peersPerListener, logLevel, portFile);
      if (ackHoldMs >= 0) arguments.insert(arguments.end(), {"--ack-hold-ms", std::to_string(ackHoldMs)});
      if (overWebSockets) {
        wsPort = roomservice::process::FreeTcpPort();  // for the started server's door
        arguments.insert(arguments.end(), {"--ws-port", std::to_string(wsPort)});
      }
      if (withRedis) {
        const std::vector<std::string> cluster = {"--redis",           "127.0.0.1:" + std::to_string(redis.port),
                                                  "--node-id",         "n" + std::to_string(node),
                                                  "--public-address",  "127.0.0.1:0",
                                                  "--heartbeat-ms",    std::to_string(heartbeatMs),
                                                  "--node-timeout-ms", std::to_string(5 * heartbeatMs)};
        arguments.insert(arguments.end(), cluster.begin(), cluster.end());
      }
      const std::string log =
          serverLog == "/dev/null" ? serverLog : serverLog + (nodes > 1 ? "." + std::to_string(node) : "");
      const cpu_set_t* cpus = nodeSets.empty() ? nullptr : &nodeSets[static_cast<std::size_t>(node - 1)];
      const roomd_load::Started started = roomd_load::StartWithPortFile(arguments, log, portFile, cpus);
      if (started.port == 0) {
        std::fprintf(stderr, "node %d (%s) did not come up\n", node, server.c_str());
        return 1;
      }
      pids.push_back(started.pid);
      entryPorts.push_back(started.port);
      portFiles.push_back(portFile);
    }
    // Let every node see the others before the first client comes.
    if (withRedis) std::this_thread::sleep_for(std::chrono::milliseconds(3 * heartbeatMs));
  }
  std::printf("roomd-load: %d rooms, %d clients%s, %d events/s each, %d load threads, %d node(s)%s, entry port(s)",
              rooms, clients, overWebSockets ? " over WebSockets" : "", eventsPerSecond, threads,
              static_cast<int>(entryPorts.size()),
              !withRedis      ? ""
              : sharedTickets ? " sharing a redis-server and their tickets in it"
                              : " sharing a redis-server, tickets signed with one key");
  for (std::uint16_t entry : entryPorts) std::printf(" %u", entry);
  std::printf("\n");

  config.entryPorts = entryPorts;
  config.webSocketPort = overWebSockets ? static_cast<std::uint16_t>(wsPort) : 0;
  config.connectsPerSecond = connectsPerSecond / threads;
  config.eventsPerSecond = eventsPerSecond;
  auto serversResidentMiB = [&] {
    double total = 0;
    for (pid_t pid : pids) total += roomd_load::ResidentMiB(pid);
    return total;
  };
  auto stopStarted = [&] {
    if (port != 0) return;
    for (pid_t pid : pids) roomd_load::StopProcess(pid);
    roomd_load::StopProcess(redis.pid);
    for (const std::string& file : portFiles) std::remove(file.c_str());
    std::remove((folder + "/redis.log").c_str());
    rmdir(folder.c_str());
  };
  if (churnRooms > 0) {
    const int failed = Churn(config, churnRooms, rooms, threads, serversResidentMiB);
    stopStarted();
    return failed == 0 ? 0 : 1;
  }
  std::vector<std::unique_ptr<roomd_load::LoadWorker>> workers;
  int firstRoom = 0;
  for (int worker = 0; worker < threads; ++worker) {
    const int count = rooms / threads + (worker < rooms % threads ? 1 : 0);
    workers.push_back(std::make_unique<roomd_load::LoadWorker>(worker, firstRoom, count, config));
    firstRoom += count;
  }
  auto residentBytes = [&] {
    double total = 0;
    for (pid_t pid : pids) total += roomd_load::ResidentMiB(pid) * 1024 * 1024;
    return total;
  };
  const double residentBeforeClients = residentBytes();
  const double redisCpuAtStart = redis.pid ? roomd_load::CpuSeconds(redis.pid) : 0;
  const auto rampStart = Clock::now();
  for (auto& worker : workers) worker->Start();

  auto sum = [&](auto member) {
    std::uint64_t total = 0;
    for (auto& worker : workers) total += static_cast<std::uint64_t>((worker.get()->*member).load());
    return total;
  };
  while (sum(&roomd_load::LoadWorker::joined) + sum(&roomd_load::LoadWorker::failed) <
             static_cast<std::uint64_t>(clients) &&
         Clock::now() - rampStart < std::chrono::seconds(180))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double rampSeconds = std::chrono::duration<double>(Clock::now() - rampStart).count();
  const double redisCpuAfterRamp = redis.pid ? roomd_load::CpuSeconds(redis.pid) : 0;
  std::printf("joined: %llu of %d clients in %.1f s (%llu failed)\n",
              static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::joined)), clients, rampSeconds,
              static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::failed)));

  if (sum(&roomd_load::LoadWorker::failed) > 0) {
    static const char* STEPS[] = {"idle",           "name connect", "name auth", "name close",
                                  "master connect", "master auth",  "waiting",   "matchmaking",
                                  "master close",   "game connect", "game join", "in room"};
    std::printf("failed in:");
    for (int step = 0; step < 12; ++step) {
      int count = 0;
      for (auto& worker : workers) count += worker->failedAt[step].load();
      if (count > 0) std::printf(" %s %d;", STEPS[step], count);
    }
    std::printf("\n");
  }
  // Every client connected and in its room, nothing sent yet: what an idle client costs.
  const double residentIdle = residentBytes();
  for (auto& worker : workers) worker->sending = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
  auto cpuSeconds = [&] {
    double total = 0;
    for (pid_t pid : pids) total += roomd_load::CpuSeconds(pid);
    return total;
  };
  const double cpuBefore = cpuSeconds();
  const std::uint64_t datagramsInBefore = sum(&roomd_load::LoadWorker::datagramsIn);
  const std::uint64_t datagramsOutBefore = sum(&roomd_load::LoadWorker::datagramsOut);
  const double ownCpuBefore = roomd_load::CpuSeconds(getpid());
  const auto measureStart = Clock::now();
  for (auto& worker : workers) worker->measuring = true;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  for (auto& worker : workers) worker->measuring = false;
  const double measured = std::chrono::duration<double>(Clock::now() - measureStart).count();
  const double cpuAfter = cpuSeconds();
  const std::uint64_t datagramsIn = sum(&roomd_load::LoadWorker::datagramsIn) - datagramsInBefore;
  const std::uint64_t datagramsOut = sum(&roomd_load::LoadWorker::datagramsOut) - datagramsOutBefore;
  const double ownCpuAfter = roomd_load::CpuSeconds(getpid());
  const double redisCpuAfter = redis.pid ? roomd_load::CpuSeconds(redis.pid) : 0;
  for (auto& worker : workers) worker->sending = false;
  // Relays still on their way (reliable ones may be resent) arrive, or count as lost.
  const auto drainStart = Clock::now();
  while (sum(&roomd_load::LoadWorker::relayedInAll) < sum(&roomd_load::LoadWorker::sentInAll) &&
         Clock::now() - drainStart < std::chrono::seconds(3))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t sentInAll = sum(&roomd_load::LoadWorker::sentInAll);
  const std::uint64_t relayedInAll = sum(&roomd_load::LoadWorker::relayedInAll);
  double peakMiB = 0, residentMiB = 0;
  for (pid_t pid : pids) {
    peakMiB += roomd_load::PeakResidentMiB(pid);
    residentMiB += roomd_load::ResidentMiB(pid);
  }
  if (withRedis) PrintSpread(redis.port, nodes);
  for (auto& worker : workers) worker->Stop();

  roomd_load::LatencyHistogram latency;
  roomd_load::LatencyHistogram matchmaking;
  roomd_load::LatencyHistogram joining;
  for (auto& worker : workers) {
    latency.Merge(worker->histogram);
    matchmaking.Merge(worker->matchmaking);
    joining.Merge(worker->joining);
  }
  const double sentRate = static_cast<double>(sum(&roomd_load::LoadWorker::sent)) / measured;
  const double relayedRate = static_cast<double>(latency.Total()) / measured;
  std::printf("relay latency: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms (%llu events)\n",
              latency.PercentileMs(0.50), latency.PercentileMs(0.99), latency.PercentileMs(0.999), latency.MaxMs(),
              static_cast<unsigned long long>(latency.Total()));
  std::printf("matchmaking: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%llu joins)\n", matchmaking.PercentileMs(0.50),
              matchmaking.PercentileMs(0.99), matchmaking.MaxMs(),
              static_cast<unsigned long long>(matchmaking.Total()));
  std::printf("joining: p50 %.2f ms, p99 %.2f ms, max %.2f ms (name server to in the room)\n",
              joining.PercentileMs(0.50), joining.PercentileMs(0.99), joining.MaxMs());
  std::printf("messages: %.0f sent/s, %.0f relayed/s over %.1f s; %llu error replies\n", sentRate, relayedRate,
              measured, static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::errors)));
  // Every datagram of the load threads' hosts comes from or goes to the server.
  const double relayedEvents = static_cast<double>(latency.Total());
  const double serverDatagramsOutPerEvent = relayedEvents > 0 ? static_cast<double>(datagramsIn) / relayedEvents : -1;
  const double serverDatagramsInPerEvent = relayedEvents > 0 ? static_cast<double>(datagramsOut) / relayedEvents : -1;
  if (!overWebSockets)
    std::printf("datagrams per relayed event: %.3f from the server, %.3f to it\n", serverDatagramsOutPerEvent,
                serverDatagramsInPerEvent);
  if (!pids.empty()) {
    std::printf("server%s: CPU %.0f%% of one core, peak memory %.1f MiB (resident now %.1f MiB)\n",
                pids.size() > 1 ? "s together" : "", 100.0 * (cpuAfter - cpuBefore) / measured, peakMiB, residentMiB);
  }
  if (redis.pid) {
    // Every matchmaking step of the region goes through the one Redis.
    std::printf("redis: CPU %.0f%% of one core while the clients joined, %.0f%% while they played\n",
                100.0 * (redisCpuAfterRamp - redisCpuAtStart) / std::max(rampSeconds, 1e-3),
                100.0 * (redisCpuAfter - redisCpuAfterRamp) / std::max(warmupSeconds + measured, 1e-3));
  }
  // On one machine the load program competes with the servers for the cores.
  std::printf("load program: CPU %.0f%% of one core, on a machine of %u cores\n",
              100.0 * (ownCpuAfter - ownCpuBefore) / measured, std::thread::hardware_concurrency());
  auto describe = [](const char* what, const std::string& list) {
    if (!list.empty()) std::printf("  %s on cores %s\n", what, list.c_str());
  };
  // One line for scripts and for laying runs beside other relays' figures.
  const double serverCpuPercent = pids.empty() ? -1 : 100.0 * (cpuAfter - cpuBefore) / measured;
  const std::uint64_t joinedClients = sum(&roomd_load::LoadWorker::joined);
  std::printf(
      "{\"transport\":\"%s\",\"rooms\":%d,\"clients\":%llu,\"events_per_client_per_s\":%d,\"nodes\":%d,"
      "\"sent_per_s\":%.0f,\"relayed_per_s\":%.0f,\"server_cpu_percent\":%.1f,"
      "\"server_cpu_percent_per_1000_events_per_s\":%.3f,"
      "\"latency_ms\":{\"p50\":%.2f,\"p99\":%.2f,\"p99_9\":%.2f,\"max\":%.2f},"
      "\"memory_per_idle_client_bytes\":%.0f,\"lost_events\":%lld,\"events_sent_in_all\":%llu,"
      "\"server_datagrams_out_per_event\":%.3f,\"server_datagrams_in_per_event\":%.3f,\"busy_poll\":%s}\n",
      transport.c_str(), rooms, static_cast<unsigned long long>(joinedClients), eventsPerSecond, nodes, sentRate,
      relayedRate, serverCpuPercent,
      relayedRate > 0 && serverCpuPercent >= 0 ? serverCpuPercent / (relayedRate / 1000.0) : -1.0,
      latency.PercentileMs(0.50), latency.PercentileMs(0.99), latency.PercentileMs(0.999), latency.MaxMs(),
      pids.empty() || joinedClients == 0 ? -1.0
                                         : (residentIdle - residentBeforeClients) / static_cast<double>(joinedClients),
      static_cast<long long>(sentInAll) - static_cast<long long>(relayedInAll),
      static_cast<unsigned long long>(sentInAll), serverDatagramsOutPerEvent, serverDatagramsInPerEvent,
      config.busyPoll ? "true" : "false");
  describe("nodes", nodeCpus);
  describe("redis-server", redisCpus);
  describe("load program", loadCpus);
  stopStarted();
  return 0;
}

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    // Whatever the run did not handle ends the program with a reason, not an abort.
    std::fprintf(stderr, "roomd-load: %s\n", error.what());
    return 1;
  }
}
