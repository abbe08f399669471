/*
 * Runs one thread over a fixed set of listeners, from their announcement to their shutdown. Run
 * registers the listeners' descriptors with epoll, stays in Serve until the context's stopping
 * flag is set, then hands the same descriptor to ShutDown. Readiness events and the round times in
 * lastRoundMs are both tied to a listener by its position in the vector, which therefore must not
 * be reordered. If epoll cannot be created, the same loops run on plain sleeps.
 */
#include "roomservice/server/ServiceThread.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "roomservice/server/Listener.h"
#include "roomservice/server/ServerContext.h"

namespace roomservice::server {

namespace {
// Longest time a listener goes without a round: ENet resends, pings and notices silent peers
// only inside its service call.
constexpr std::uint64_t SERVICE_INTERVAL_MS = 5;
constexpr int SHUTDOWN_WAIT_MS = 10;
}  // namespace

// The sizes come from the member because the parameter has already been moved from; this relies on
// listeners being declared before lastRoundMs.
ServiceThread::ServiceThread(ServerContext& context, std::vector<Listener*> listeners)
    : context(context), listeners(std::move(listeners)), lastRoundMs(this->listeners.size(), 0) {}

// Destroying a std::thread that is still joinable would terminate the process.
ServiceThread::~ServiceThread() { Join(); }

void ServiceThread::Start() {
  thread = std::thread([this] { Run(); });
}

void ServiceThread::Join() {
  if (thread.joinable()) thread.join();
}

void ServiceThread::Run() {
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) spdlog::error("service thread: no epoll; its listeners are served every {} ms", SERVICE_INTERVAL_MS);
  for (std::size_t position = 0; position < listeners.size(); ++position) {
    listeners[position]->Announce();
    if (epoll < 0) continue;
    epoll_event interest{};
    interest.events = EPOLLIN;
    // Socket and WebSocket descriptor carry the same position, so one listener can yield two
    // events; the ready arrays hold two per listener for that reason.
    interest.data.u64 = position;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, listeners[position]->Socket(), &interest) != 0)
      spdlog::error("service thread: cannot watch listener {}'s socket", listeners[position]->Index());
    // Messages of its WebSocket sessions wake it as datagrams do.
    const int webSockets = listeners[position]->WebSocketWakeFd();
    if (webSockets >= 0 && epoll_ctl(epoll, EPOLL_CTL_ADD, webSockets, &interest) != 0)
      spdlog::error("service thread: cannot watch listener {}'s WebSocket sessions", listeners[position]->Index());
  }
  Serve(epoll);
  ShutDown(epoll);
  if (epoll >= 0) close(epoll);
}

void ServiceThread::Serve(int epoll) {
  const std::chrono::microseconds gap(context.config.serviceRoundGapUs);
  std::vector<epoll_event> ready(2 * listeners.size());
  while (!context.stopping.load(std::memory_order_relaxed)) {
    std::uint64_t nowMs = ServerContext::NowMs();
    const std::uint64_t oldest = *std::min_element(lastRoundMs.begin(), lastRoundMs.end());
    // The clamp keeps the unsigned difference at 0 should a round time lie after nowMs, instead of
    // wrapping to a huge wait.
    const std::uint64_t since = nowMs - std::min(oldest, nowMs);
    const bool pending = std::any_of(listeners.begin(), listeners.end(),
                                     [](const Listener* listener) { return listener->HasPendingDatagrams(); });
    // With the oldest round 2 ms ago the wait is 3 ms; from 5 ms on, or with datagrams pending, it
    // is 0.
    int timeoutMs = pending || since >= SERVICE_INTERVAL_MS ? 0 : static_cast<int>(SERVICE_INTERVAL_MS - since);
    for (const Listener* listener : listeners) {
      const int untilAckDue = listener->MsUntilAckDue();
      if (untilAckDue >= 0) timeoutMs = std::min(timeoutMs, untilAckDue);
    }
    int count = 0;
    if (epoll >= 0) {
      // A failed wait returns -1, which skips the event loop and the gap, but the check for due
      // listeners below still runs.
      count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), timeoutMs);
    } else {
      usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    }
    const auto passStart = std::chrono::steady_clock::now();
    for (int at = 0; at < count; ++at) {
      const std::size_t position = static_cast<std::size_t>(ready[static_cast<std::size_t>(at)].data.u64);
      listeners[position]->ServiceRound();
      lastRoundMs[position] = ServerContext::NowMs();
    }
    // Datagrams that come meanwhile wait for the next round, with the others.
    if (count > 0 && gap.count() > 0) std::this_thread::sleep_until(passStart + gap);
    nowMs = ServerContext::NowMs();
    for (std::size_t position = 0; position < listeners.size(); ++position) {
      // A listener is passed over only when its last round is recent, nothing is pending and no
      // acknowledgement is due this moment; a negative MsUntilAckDue means none is awaited.
      if (nowMs - std::min(lastRoundMs[position], nowMs) < SERVICE_INTERVAL_MS &&
          !listeners[position]->HasPendingDatagrams() && listeners[position]->MsUntilAckDue() != 0)
        continue;
      listeners[position]->ServiceRound();
      lastRoundMs[position] = ServerContext::NowMs();
    }
  }
}

void ServiceThread::ShutDown(int epoll) {
  // Every listener tells its clients at once; then all are served together for the grace.
  for (Listener* listener : listeners) listener->BeginShutdown();
  const std::uint64_t deadline = ServerContext::NowMs() + context.config.shutdownGraceMs;
  std::vector<Listener*> open = listeners;
  std::vector<epoll_event> ready(2 * listeners.size());
  while (!open.empty() && ServerContext::NowMs() < deadline) {
    // The events themselves are not read: the wait only paces the loop, and each listener still
    // open gets a round after it.
    if (epoll >= 0) epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), SHUTDOWN_WAIT_MS);
    else usleep(SHUTDOWN_WAIT_MS * 1000);
    open.erase(std::remove_if(open.begin(), open.end(), [](Listener* listener) { return listener->ShutdownRound(); }),
               open.end());
  }
  // Goes over the full list, so listeners that finished early and those cut short by the deadline
  // both end here.
  for (Listener* listener : listeners) listener->FinishShutdown();
}

}  // namespace roomservice::server
