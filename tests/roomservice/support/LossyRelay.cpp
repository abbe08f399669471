/*
 * One thread polls the listening socket and the upstream sockets, makes a random draw for each
 * datagram it forwards, and holds the survivors in a queue until their delay has passed. Start
 * binds the port before launching that thread, so Port() is valid once Start has returned true.
 * The maps, queue and generator are locals of Run and need no lock; the stop flag and the counters
 * are atomic because other threads use them.
 */
#include "LossyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <queue>
#include <random>
#include <vector>

namespace roomservice::testing {

namespace {
using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

int BoundSocket(std::uint16_t port) {
  const int handle = socket(AF_INET, SOCK_DGRAM, 0);
  if (handle < 0) return -1;
  sockaddr_in address = Loopback(port);
  if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(handle);
    return -1;
  }
  return handle;
}

struct Pending {
  Clock::time_point due;
  int fromSocket;  // the socket to send through
  sockaddr_in to;
  std::vector<char> data;
  // With std::greater this turns the priority queue around, so the earliest due time is on top.
  bool operator>(const Pending& other) const { return due > other.due; }
};
}  // namespace

LossyRelay::LossyRelay(std::uint16_t serverPort, LinkFaults faults) : serverPort(serverPort), faults(faults) {}

LossyRelay::~LossyRelay() {
  // The thread must have ended before the listening socket closes, since Run still polls and sends
  // on it.
  stopping = true;
  if (thread.joinable()) thread.join();
  if (listenSocket >= 0) close(listenSocket);
}

bool LossyRelay::Start() {
  listenSocket = BoundSocket(0);
  if (listenSocket < 0) return false;
  sockaddr_in bound{};
  socklen_t length = sizeof(bound);
  getsockname(listenSocket, reinterpret_cast<sockaddr*>(&bound), &length);
  port = ntohs(bound.sin_port);
  thread = std::thread([this] { Run(); });
  return true;
}

void LossyRelay::Run() {
  std::mt19937 random(faults.seed);
  std::bernoulli_distribution lose(faults.lossRate);
  std::map<std::uint64_t, int> upstreamOf;  // client address -> upstream socket
  std::map<int, sockaddr_in> clientOf;      // upstream socket -> client address
  std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> pending;
  const sockaddr_in serverAddress = Loopback(serverPort);
  std::vector<char> buffer(65536);

  // The bytes are copied because the next recvfrom overwrites the shared buffer.
  auto schedule = [&](int fromSocket, const sockaddr_in& to, const char* data, ssize_t size) {
    if (lose(random)) {
      ++dropped;
      return;
    }
    ++passed;
    pending.push(Pending{Clock::now() + std::chrono::milliseconds(faults.delayMs), fromSocket, to,
                         std::vector<char>(data, data + size)});
  };

  while (!stopping) {
    // Rebuilt each round, so an upstream socket opened in this round is polled from the next. The
    // 1 ms timeout keeps due datagrams and the stop flag from waiting on traffic.
    std::vector<pollfd> handles{{listenSocket, POLLIN, 0}};
    for (const auto& [socket, client] : clientOf) handles.push_back({socket, POLLIN, 0});
    poll(handles.data(), handles.size(), 1);
    for (const pollfd& handle : handles) {
      if (!(handle.revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof(from);
      const ssize_t size =
          recvfrom(handle.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (size <= 0) continue;
      if (handle.fd == listenSocket) {
        const std::uint64_t key = (static_cast<std::uint64_t>(from.sin_addr.s_addr) << 16) | from.sin_port;
        auto found = upstreamOf.find(key);
        if (found == upstreamOf.end()) {
          const int upstream = BoundSocket(0);
          if (upstream < 0) continue;
          found = upstreamOf.emplace(key, upstream).first;
          clientOf[upstream] = from;
        }
        schedule(found->second, serverAddress, buffer.data(), size);
      } else {
        // Replies leave through the listening socket, so the client sees them come from the port
        // it sent to.
        schedule(listenSocket, clientOf[handle.fd], buffer.data(), size);
      }
    }
    const auto now = Clock::now();
    while (!pending.empty() && pending.top().due <= now) {
      // A reference into the queue, so pop must come after sendto.
      const Pending& next = pending.top();
      sendto(next.fromSocket, next.data.data(), next.data.size(), 0, reinterpret_cast<const sockaddr*>(&next.to),
             sizeof(next.to));
      pending.pop();
    }
  }
  // Datagrams still pending at this point are discarded unsent.
  for (const auto& [socket, client] : clientOf) close(socket);
}

}  // namespace roomservice::testing
