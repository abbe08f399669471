/*
 * Answers health, readiness and metrics requests over HTTP from threads of its own. Start
 * registers the handlers, binds the port and returns once the listening thread runs; Stop ends
 * that thread and frees the server. The handlers share two things with the owner: the atomic
 * state, which decides the answers, and the collect function, which must stay callable until Stop
 * has returned.
 */
#include "MetricsEndpoint.h"

#include <httplib.h>

#include <chrono>

#include "PrometheusText.h"

namespace {
// Scrapes and probes come one at a time from a few sources; two threads are plenty.
constexpr std::size_t ENDPOINT_THREADS = 2;
constexpr int IO_TIMEOUT_SECONDS = 5;
}  // namespace

MetricsEndpoint::MetricsEndpoint() = default;

MetricsEndpoint::~MetricsEndpoint() { Stop(); }

bool MetricsEndpoint::Start(const std::string& address, std::uint16_t port, Collect collectSnapshot,
                            std::string& error) {
  collect = std::move(collectSnapshot);
  server = std::make_unique<httplib::Server>();
  // httplib owns the pool returned here and deletes it when listening ends.
  server->new_task_queue = [] { return new httplib::ThreadPool(ENDPOINT_THREADS); };
  server->set_read_timeout(IO_TIMEOUT_SECONDS, 0);
  server->set_write_timeout(IO_TIMEOUT_SECONDS, 0);
  server->Get("/healthz",
              [](const httplib::Request&, httplib::Response& response) { response.set_content("ok\n", "text/plain"); });
  // Serving returns early with the default status 200; the other two states fall through to the
  // 503 below.
  server->Get("/readyz", [this](const httplib::Request&, httplib::Response& response) {
    switch (state.load()) {
      case ServiceState::Serving: response.set_content("ready\n", "text/plain"); return;
      case ServiceState::Starting: response.set_content("starting\n", "text/plain"); break;
      case ServiceState::Draining: response.set_content("draining\n", "text/plain"); break;
    }
    response.status = 503;
  });
  server->Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
    // Start may be called before the service itself is up, so collect is left alone until the
    // state has moved on.
    if (state.load() == ServiceState::Starting) {
      response.status = 503;
      response.set_content("starting\n", "text/plain");
      return;
    }
    response.set_content(PrometheusText(collect()), "text/plain; version=0.0.4; charset=utf-8");
  });
  // Binding here rather than on the thread lets a port already in use be reported to the caller.
  if (!server->bind_to_port(address, port)) {
    error = "cannot listen for metrics on " + address + ":" + std::to_string(port);
    server.reset();
    return false;
  }
  thread = std::thread([this] { server->listen_after_bind(); });
  // A stop before the thread runs would be lost and the join below never end.
  while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

// The order matters: stop makes the listening call return, join waits for it, and only then may
// the server go, as the thread still uses it. A second call finds no server and returns.
void MetricsEndpoint::Stop() {
  if (!server) return;
  server->stop();
  if (thread.joinable()) thread.join();
  server.reset();
}
