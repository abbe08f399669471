#pragma once
// The room service in one process: the name-server, master-server and game-server roles
// for a list of regions, served by listenerCount ENet hosts on serviceThreads threads.
//
//     RoomServer server(config);
//     if (!server.Start(error)) ...;      // binds every port, then starts the threads
//     ...                                 // serve until told to stop
//     server.RequestStop();               // from any thread
//     server.Wait();                      // rooms closed, clients told, threads joined
//
// Logging goes through spdlog's default logger: one line per connection, room and error.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/server/ServerConfig.h"
#include "roomservice/server/ServerMetrics.h"

namespace roomservice::server {

class ServerContext;
class Listener;
class ServiceThread;
class RedisClient;
class RedisTicketShare;
class TicketSigner;
class NodeRegistry;
class WebSocketDoor;

class RoomServer {
 public:
  explicit RoomServer(ServerConfig config);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  // Opens all listeners; false (with the reason) if a port cannot be bound or the
  // configuration is unusable. Nothing keeps running after a failed start.
  bool Start(std::string& error);
  // Thread-safe; the listeners notice within a few milliseconds.
  void RequestStop();
  // Take no new rooms (creators are refused with ServerFull; with other nodes they are sent
  // there, and the others are told); the running rooms go on. Stop once RoomCount() is 0
  // (or a deadline passed).
  void Drain();
  bool Draining() const;
  bool SharesRegion() const;
  // Blocks until every listener thread has shut down.
  void Wait();

  std::uint16_t Port() const;                // the entry (name server) port
  std::uint16_t WebSocketPort() const;       // the WebSocket door's TCP port (0: none)
  std::vector<std::uint16_t> Ports() const;  // every listener's port, entry first
  std::size_t ConnectedClients() const;
  std::size_t RoomCount() const;  // rooms this process hosts
  // Counters since start, with the clients, rooms and drain state of this moment.
  MetricsSnapshot Metrics() const;

 private:
  bool StartCluster(std::string& error);

  bool OpenWebSocketDoor(std::string& error);

  std::unique_ptr<ServerContext> context;
  // Before the listeners, so it goes after them: their sessions hold its connections.
  std::unique_ptr<WebSocketDoor> door;
  std::vector<std::unique_ptr<Listener>> listeners;
  std::vector<std::unique_ptr<ServiceThread>> threads;  // serve the listeners; go first
  // Only with a shared region; destroyed before the context that refers to them.
  std::unique_ptr<RedisClient> redis;
  std::unique_ptr<RedisTicketShare> ticketShare;
  std::unique_ptr<TicketSigner> ticketSigner;
  std::unique_ptr<NodeRegistry> registry;
};

// Checks a configuration before use; "" when it is usable, otherwise what is wrong.
std::string ValidateConfig(const ServerConfig& config);

}  // namespace roomservice::server
