#pragma once
// A UDP relay on loopback that loses and delays datagrams, to put a bad network between a
// client and the server. Clients send to the relay's port; for each client address the
// relay uses its own upstream socket, so the server sees separate peers. Both directions
// pass the same loss and delay. The relay runs on a thread of its own until destroyed.

#include <atomic>
#include <cstdint>
#include <thread>

namespace roomservice::testing {

struct LinkFaults {
  double lossRate = 0.1;        // share of datagrams dropped, each direction
  std::uint32_t delayMs = 100;  // added to each datagram that passes, each direction
  std::uint32_t seed = 7;
};

class LossyRelay {
 public:
  LossyRelay(std::uint16_t serverPort, LinkFaults faults);
  ~LossyRelay();
  bool Start();
  std::uint16_t Port() const { return port; }
  std::uint64_t Dropped() const { return dropped.load(); }
  std::uint64_t Passed() const { return passed.load(); }

 private:
  void Run();

  std::uint16_t serverPort;
  LinkFaults faults;
  int listenSocket = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> passed{0};
  std::thread thread;
};

}  // namespace roomservice::testing
