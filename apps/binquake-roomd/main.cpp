// binquake-roomd: the room service of Binquake. Serves the name-server, master-server and
// game-server roles for a list of regions in the foreground, logging one line per
// connection, room and error. SIGTERM drains first (no new rooms here, the running ones may
// end), SIGINT stops at once, SIGHUP reopens the log file (ServiceLoop.h). With --redis the
// node shares its regions with other nodes (ClusterOptions.h). Under systemd it reports when
// it is ready and when it stops (ServiceNotify.h); --metrics-port serves its figures over HTTP.

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "ClusterOptions.h"
#include "LogOutput.h"
#include "MetricsEndpoint.h"
#include "OperatorOptions.h"
#include "ServiceLoop.h"
#include "ServiceNotify.h"
#include "roomservice/server/RoomServer.h"

namespace {

// Empty parts are dropped, so "eu,,us" gives eu and us. Spaces are kept: "eu, us" gives a second
// region that begins with a space.
std::vector<std::string> SplitRegions(const std::string& text) {
  std::vector<std::string> regions;
  std::stringstream stream(text);
  std::string region;
  while (std::getline(stream, region, ','))
    if (!region.empty()) regions.push_back(region);
  return regions;
}

// Written after every listener is bound, through a rename so a reader never sees half a file.
bool WritePortFile(const std::string& path, std::uint16_t port) {
  // The temporary file sits beside the target, because a rename replaces a file in one step only
  // within one file system.
  const std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename, so the text has left its buffer when
    // the file gets its final name.
    std::ofstream file(temporary, std::ios::trunc);
    if (!file) return false;
    file << port << "\n";
    if (!file) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

// Takes the service from its flags to its end, in an order that matters: parse, open the log,
// check the config, block signals, start, announce readiness, wait, stop. Returns 0 after a
// regular stop, 2 for a usage error and 1 when something cannot be started or opened.
static int Run(int argc, char** argv) {
  // Most flags write straight into this config, so its initial values are the defaults that --help
  // shows.
  roomservice::server::ServerConfig config;
  // These four are not plain fields of the config: they are converted, checked or used by Run
  // itself after the parse.
  std::string regions = "eu";
  std::string portFile;
  std::string nodeTag = "0";
  unsigned idleExitSeconds = 0;

  CLI::App app{"binquake-roomd: the Binquake room service (name, master and game server roles)"};
  // A flag given twice (on the command line) takes its last value.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // CLI11 copies the option defaults into an option when it is added, so the policy set above has
  // to stay ahead of this first flag.
  app.add_option("--bind", config.bindAddress, "address to listen on")->capture_default_str();
  app.add_option("--port", config.port, "entry (name server) UDP port; 0 picks a free one")->capture_default_str();
  app.add_option("--internal-port-base", config.internalPortBase,
                 "first port of the other listeners; -1: the ports after --port, 0: free ports")
      ->capture_default_str();
  app.add_option("--public-host", config.publicHost,
                 "host name clients use to reach the other listeners (default: the one they used)");
  app.add_option("--listeners", config.listenerCount, "ENet hosts (UDP ports), each serving every role")
      ->capture_default_str();
  app.add_option("--service-threads", config.serviceThreads, "threads serving the listeners (at most --listeners)")
      ->capture_default_str();
  app.add_option("--batch-datagrams", config.batchDatagrams,
                 "read and send the listeners' datagrams in batches (recvmmsg / sendmmsg)")
      ->capture_default_str();
  app.add_option("--ack-hold-ms", config.ackHoldMs,
                 "longest an acknowledgement waits to ride in the next datagram to its peer (with "
                 "--batch-datagrams; 0: sent at once)")
      ->capture_default_str();
  app.add_option("--service-round-gap-us", config.serviceRoundGapUs,
                 "time a busy service thread lets pass between rounds, to batch datagrams (0: none)")
      ->capture_default_str();
  app.add_option("--peers-per-listener", config.peersPerListener, "connections per listener (at most 4095)")
      ->capture_default_str();
  app.add_option("--ws-port", config.wsPort,
                 "TCP port of the WebSocket door for browsers, ws://HOST:PORT/UDPPORT (0: none)")
      ->capture_default_str();
  app.add_option("--ws-threads", config.wsThreads, "I/O threads of the WebSocket door")->capture_default_str();
  app.add_option("--ws-tls-cert", config.wsTlsCert, "PEM certificate (chain) file: the WebSocket door speaks wss://");
  app.add_option("--ws-tls-key", config.wsTlsKey, "PEM private key file of --ws-tls-cert");
  // Read as one string and split after the parse, so the repeat policy applies to the whole list:
  // of two --regions flags the last replaces the first instead of adding to it.
  app.add_option("--regions", regions, "comma-separated region codes, e.g. eu,us,asia")->capture_default_str();
  // Read as a string so that a value of the wrong length can be refused below instead of being cut
  // to its first character.
  app.add_option("--node-tag", nodeTag, "one character reported after the region code")->capture_default_str();
  app.add_option("--app-id", config.appId, "accept only this application id (default: any)");
  app.add_option("--max-clients", config.maxClients, "connections over all listeners")->capture_default_str();
  app.add_option("--max-rooms", config.maxRooms, "rooms over all listeners")->capture_default_str();
  app.add_option("--max-players-per-room", config.maxPlayersPerRoom, "room size limit (1-255)")->capture_default_str();
  app.add_option("--max-objects-per-room", config.maxObjectsPerRoom, "networked objects per room")
      ->capture_default_str();
  app.add_option("--max-player-ttl-ms", config.maxPlayerTtlMs, "longest player time-to-live a room may ask for")
      ->capture_default_str();
  app.add_option("--max-empty-room-ttl-ms", config.maxEmptyRoomTtlMs, "longest empty-room time-to-live")
      ->capture_default_str();
  app.add_option("--max-message-bytes", config.maxMessageBytes, "largest message accepted")->capture_default_str();
  app.add_option("--max-property-bytes", config.maxPropertyBytes, "largest property table per player")
      ->capture_default_str();
  app.add_option("--max-nickname-bytes", config.maxNicknameBytes, "longest nickname")->capture_default_str();
  app.add_option("--max-room-name-bytes", config.maxRoomNameBytes, "longest room name")->capture_default_str();
  app.add_option("--max-messages-per-second", config.maxMessagesPerSecond, "sustained messages per connection")
      ->capture_default_str();
  app.add_option("--message-burst", config.messageBurst, "messages per connection allowed at once")
      ->capture_default_str();
  app.add_option("--max-datagrams-per-second", config.maxDatagramsPerSecond,
                 "UDP datagrams per source and second, pings included (twice as many at once; 0: no limit)")
      ->capture_default_str();
  app.add_option("--max-commands-per-second", config.maxCommandsPerSecond,
                 "ENet commands per source and second (twice as many at once; 0: no limit)")
      ->capture_default_str();
  app.add_option("--max-bytes-per-second", config.maxBytesPerSecond,
                 "received bytes per source and second (twice as many at once; 0: no limit)")
      ->capture_default_str();
  app.add_option("--max-unfinished-bytes-per-peer", config.maxUnfinishedBytesPerPeer,
                 "unfinished fragmented messages one connection may park (0: ENet's own 32 MiB)")
      ->capture_default_str();
  app.add_option("--max-unfinished-bytes-per-listener", config.maxUnfinishedBytesPerListener,
                 "unfinished messages over one listener; beyond it the oldest one's connection is cut off (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-queued-bytes-per-peer", config.maxQueuedBytesPerPeer,
                 "replies queued for a connection that does not read them before it is disconnected (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                 "connections from one IP address over all listeners (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-handshakes-per-address", config.maxHandshakesPerAddress,
                 "half-open connections from one IP address per listener; a newer one replaces the oldest (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-handshakes-per-listener", config.maxHandshakesPerListener,
                 "half-open connections per listener; a newer one replaces the oldest (0: no cap)")
      ->capture_default_str();
  app.add_option("--handshake-timeout-ms", config.handshakeTimeoutMs,
                 "a connection whose ENet handshake has not finished after this is dropped")
      ->capture_default_str();
  app.add_option("--max-rooms-per-user", config.maxRoomsPerUser, "open rooms one user may have created (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-rooms-per-address", config.maxRoomsPerAddress,
                 "open rooms created from one IP address (0: no cap)")
      ->capture_default_str();
  app.add_option("--max-tickets", config.maxTickets, "live random tickets kept (the oldest go beyond it)")
      ->capture_default_str();
  app.add_option("--max-tickets-per-address", config.maxTicketsPerAddress,
                 "live tickets issued to one IP address; a newer one replaces its oldest (0: no cap)")
      ->capture_default_str();
  app.add_option("--log-interval-ms", config.logIntervalMs,
                 "warnings about one source: one line per cause per interval, with a count")
      ->capture_default_str();
  app.add_option("--peer-timeout-ms", config.peerTimeoutMs, "a silent connection is dropped after this")
      ->capture_default_str();
  app.add_option("--lobby-update-ms", config.lobbyUpdateMs, "how often lobby room lists are refreshed")
      ->capture_default_str();
  app.add_option("--ticket-lifetime-s", config.ticketLifetimeSeconds, "how long an authentication ticket lives")
      ->capture_default_str();
  app.add_option("--shutdown-grace-ms", config.shutdownGraceMs, "time given to disconnect notices on shutdown")
      ->capture_default_str();
  app.add_option("--idle-exit-s", idleExitSeconds, "exit after this long without clients (0: never)")
      ->capture_default_str();
  app.add_option("--port-file", portFile, "write the entry port to this file once listening");
  // Both option structs live until Run ends. The parser writes into them, and the drain time is
  // worked out from this one again after the server has started.
  OperatorOptions operatorOptions;
  AddOperatorOptions(app, operatorOptions);
  ClusterOptions cluster;
  AddClusterOptions(app, cluster);
  app.set_version_flag("--version", std::string("binquake-roomd ") + BINQUAKE_VERSION);
  // ConfigError is a kind of ParseError, so its handler must stand first or the general one would
  // take it.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ConfigError& error) {
    // CLI11 says "INI was not able to parse KEY"; an operator wants the file and the key.
    std::fprintf(stderr, "binquake-roomd: the config file %s: %s (no such flag, or one that takes no value there)\n",
                 app.get_config_ptr()->as<std::string>().c_str(), error.what());
    return 2;
  } catch (const CLI::ParseError& error) {
    // --help and --version end here with status 0; a usage error (an unknown flag, a bad
    // value, a missing config file) prints why and ends with 2.
    return app.exit(error) == 0 ? 0 : 2;
  }

  // The log is opened before the remaining checks, so their errors already go where the operator
  // asked. When opening fails there is no such log yet, and the reason goes to standard error
  // directly.
  std::string logError;
  const std::unique_ptr<LogOutput> logs =
      LogOutput::Install(operatorOptions.logLevel, operatorOptions.logFormat, operatorOptions.logFile, logError);
  if (!logs) {
    std::fprintf(stderr, "binquake-roomd: %s\n", logError.c_str());
    return 1;
  }
  config.regions = SplitRegions(regions);
  // size() counts bytes, so one accented letter in UTF-8, two bytes long, is refused as well; an
  // empty value is too.
  if (nodeTag.size() != 1) {
    spdlog::error("--node-tag must be exactly one character");
    return 2;
  }
  config.nodeTag = nodeTag[0];
  // Goes before ValidateConfig because it still fills fields, among them the public host when
  // --public-host was not given. The validation then sees the finished config.
  if (std::string problem = ApplyClusterOptions(cluster, config); !problem.empty()) {
    spdlog::error("{}", problem);
    return 2;
  }
  // A value out of its range is a usage error too, found before any port is bound.
  if (std::string problem = roomservice::server::ValidateConfig(config); !problem.empty()) {
    spdlog::error("{}", problem);
    return 2;
  }

  // Before any thread starts, so that only the main thread takes these signals.
  const sigset_t signals = BlockServiceSignals();

  // Declared before the endpoint and so destroyed after it: on an early return the endpoint's
  // thread has ended before the server it reads goes away.
  roomservice::server::RoomServer server(config);
  MetricsEndpoint endpoint;
  std::string error;
  // The endpoint starts ahead of the server so that probes get an answer during the start:
  // /healthz says ok while /readyz still gives 503. Without a metrics port it is not started, and
  // the later SetState and Stop calls do no harm, since one only stores a value and the other
  // returns at once.
  if (operatorOptions.metricsPort != 0 &&
      !endpoint.Start(
          operatorOptions.metricsAddress, operatorOptions.metricsPort, [&] { return server.Metrics(); }, error)) {
    spdlog::error("cannot start: {}", error);
    return 1;
  }
  if (!server.Start(error)) {
    spdlog::error("cannot start: {}", error);
    return 1;
  }
  // The port is asked of the server, not of the config: with --port 0 the real number is known
  // only once it is bound.
  spdlog::info("binquake-roomd serving regions {} on {}:{} ({} listeners)", regions, config.bindAddress, server.Port(),
               config.listenerCount);
  if (operatorOptions.metricsPort != 0)
    spdlog::info("metrics on http://{}:{}/metrics", operatorOptions.metricsAddress, operatorOptions.metricsPort);
  // A failure here ends the service, since a program waiting for the file to learn the port would
  // not find the service.
  if (!portFile.empty() && !WritePortFile(portFile, server.Port())) {
    spdlog::error("cannot write the port file {}", portFile);
    // RequestStop only asks; Wait returns when the server has finished. The listeners are already
    // running here, so a plain return would skip this orderly stop.
    server.RequestStop();
    server.Wait();
    spdlog::info("binquake-roomd stopped: error (cannot write the port file)");
    return 1;
  }
  // Readiness is announced last, after the listeners are bound and the port file is written, so
  // whoever waits for it can connect at once.
  endpoint.SetState(ServiceState::Serving);
  NotifyReady("serving regions " + regions + " on port " + std::to_string(server.Port()));

  // The callbacks below capture locals of Run by reference. That holds because ServeUntilStopped
  // calls them on this same thread and returns before those locals go.
  ServiceLoopOptions loop;
  loop.idleExitSeconds = idleExitSeconds;
  // The parsed app is passed because only it knows which of the two drain flags was given.
  loop.drainTimeoutMs = operatorOptions.DrainTimeoutMs(app);
  // Runs as soon as the drain begins, so /readyz turns to 503 while the running rooms go on, and
  // traffic for new rooms can be sent elsewhere.
  loop.onDrain = [&] {
    endpoint.SetState(ServiceState::Draining);
    NotifyStopping("draining: no new rooms, " + std::to_string(server.RoomCount()) + " room(s) may end");
  };
  // This is ordinary code on the main thread, not a signal handler, so it may log, allocate and
  // open files.
  loop.onHangUp = [&] {
    if (!logs->WritesToFile()) {
      spdlog::info("SIGHUP received: no log file to reopen (the log goes to standard error)");
      return;
    }
    std::string reopenError;
    // The message itself shows the result: after a success it is the first line this callback
    // writes to the new file, after a failure it goes to the old one.
    if (logs->Reopen(reopenError)) spdlog::info("SIGHUP received: log file {} reopened", logs->FilePath());
    else spdlog::error("SIGHUP received: {}; the log goes on into the old file", reopenError);
  };
  // Blocks here for the whole service time; what follows is the shutdown.
  const std::string stopReason = ServeUntilStopped(server, signals, loop);
  // Needed though onDrain sets the same state: SIGINT, an idle exit and a drain time of 0 end the
  // loop without a drain. After a drain it repeats the value, while the notice to systemd now
  // carries the reason for the stop.
  endpoint.SetState(ServiceState::Draining);
  NotifyStopping("stopping: " + stopReason);
  // The server stops before the endpoint, so the figures can still be read while clients are being
  // disconnected. The server object outlives both steps, so collecting from it remains valid.
  server.RequestStop();
  server.Wait();
  endpoint.Stop();
  spdlog::info("binquake-roomd stopped: {}", stopReason);
  return 0;
}

// Catches what is thrown on the main thread; an exception that escapes another thread still
// terminates the program. The reason goes to standard error because the log may not be open yet.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    // Whatever the run did not handle ends the program with a reason, not an abort.
    std::fprintf(stderr, "binquake-roomd: %s\n", error.what());
    return 1;
  }
}
