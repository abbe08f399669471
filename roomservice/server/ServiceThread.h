#pragma once
// One thread serving several listeners. It sleeps in epoll on their sockets and gives a
// listener a service round when datagrams wait for it, or when the listener's ENet timers
// (resends, pings, time-outs) may be due. Each listener is served by one thread only, so a
// listener's rooms and sessions still need no locks; fewer threads than listeners means
// fewer wake-ups, and a busy thread reads many datagrams per round.

#include <cstdint>
#include <thread>
#include <vector>

namespace roomservice::server {

class Listener;
class ServerContext;

class ServiceThread {
 public:
  ServiceThread(ServerContext& context, std::vector<Listener*> listeners);
  ~ServiceThread();
  ServiceThread(const ServiceThread&) = delete;
  ServiceThread& operator=(const ServiceThread&) = delete;

  void Start();
  // Blocks until the server is stopping and every listener of this thread has shut down.
  void Join();

  // Listener `index` of `listenerCount` goes to this thread of `threadCount`.
  static int ThreadOf(int index, int threadCount) { return index % threadCount; }

 private:
  void Run();
  void Serve(int epoll);
  void ShutDown(int epoll);

  ServerContext& context;
  std::vector<Listener*> listeners;
  std::vector<std::uint64_t> lastRoundMs;  // by position in `listeners`
  std::thread thread;
};

}  // namespace roomservice::server
