#pragma once
// binquake-roomd's HTTP endpoint for operators, on a TCP port of its own (cpp-httplib, two
// threads): /healthz answers 200 while the process runs, /readyz 200 only once the service
// listens and until it drains (503 before and after), /metrics the figures as Prometheus text.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "roomservice/server/ServerMetrics.h"

namespace httplib {
class Server;
}

enum class ServiceState { Starting, Serving, Draining };

class MetricsEndpoint {
 public:
  using Collect = std::function<roomservice::server::MetricsSnapshot()>;
  MetricsEndpoint();
  ~MetricsEndpoint();  // Stop()

  // Binds address:port and serves on a thread; false (and why) when the port cannot be had.
  // `collect` is called on the endpoint's threads once the state is Serving or Draining.
  bool Start(const std::string& address, std::uint16_t port, Collect collect, std::string& error);
  void SetState(ServiceState state) { this->state = state; }
  void Stop();

 private:
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<ServiceState> state{ServiceState::Starting};
  Collect collect;
};
