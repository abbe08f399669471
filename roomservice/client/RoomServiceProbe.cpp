// Whether an ENet room service answers at an address: a connection attempt that is dropped again
// at once.

#include <enet/enet.h>

#include <chrono>
#include <mutex>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/client/LocalRoomService.h"

namespace roomservice {

namespace {

// Read from the steady clock, so a change of the system time can't stretch or cut short the probe.
// Only differences between two readings mean anything.
std::uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool ProbeRoomService(const std::string& address, std::uint32_t timeoutMs) {
  std::string host;
  std::uint16_t port = 0;
  if (!ParseServerAddress(address, host, port)) return false;
  std::optional<std::uint32_t> ip = ParseIpv4(host);
  if (!ip) return false;
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
  ENetHost* probe = enet_host_create(nullptr, 1, 2, 0, 0);
  if (!probe) return false;
  ENetAddress target{};
  target.host = *ip;
  target.port = port;
  ENetPeer* peer = enet_host_connect(probe, &target, 2, 0);
  bool answered = false;
  if (peer) {
    // Minimum and maximum are both timeoutMs, so ENet's own patience matches the loop's deadline;
    // the 0 keeps ENet's default retry limit.
    enet_peer_timeout(peer, 0, timeoutMs, timeoutMs);
    const std::uint64_t deadline = NowMs() + timeoutMs;
    ENetEvent event;
    while (!answered && NowMs() < deadline) {
      // Each call waits at most 20 ms, so the loop can overrun its deadline by about one wait.
      // With a timeoutMs of 0 the loop is never entered and the probe gives false.
      if (enet_host_service(probe, &event, 20) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_CONNECT) answered = true;
      else if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
      else if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    if (answered) {
      // Tells the service at once and awaits no reply, so it can free the place without waiting
      // for a time-out.
      enet_peer_disconnect_now(peer, 0);
      enet_host_flush(probe);
    } else {
      enet_peer_reset(peer);
    }
  }
  enet_host_destroy(probe);
  return answered;
}

bool CanStartLocalRoomService() { return true; }

}  // namespace roomservice
