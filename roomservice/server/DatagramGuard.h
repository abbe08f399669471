#pragma once
// Looks at every UDP datagram a listener receives before ENet does (its intercept hook):
// counts datagrams, ENet commands and bytes per source (address and port) against token
// buckets, and reports what the listener must act on: a source over its limits (its
// datagrams are dropped from then on), a connection request, and the start of a fragmented
// message larger than the listener takes. Acknowledgements and pings cost as much as
// messages here, so a flood of them cannot stall the listener.
//
// The table of sources is bounded: sources silent for a few seconds are forgotten, sooner
// when it is full, and while it stays full (forged sources) a new source is not metered.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "roomservice/server/ServerConfig.h"

namespace roomservice::server {

class DatagramGuard {
 public:
  struct Verdict {
    bool overLimit = false;        // drop the datagram; the source floods
    bool connect = false;          // it asks for a new connection
    bool oversized = false;        // it starts a fragmented message beyond maxPacketBytes
    bool fragments = false;        // it carries pieces of fragmented messages
    std::uint16_t peerId = 0xFFF;  // the peer slot it names (0xFFF: none)
    std::uint32_t connectId = 0;   // of a connection request, as ENet keeps it
  };

  // Sources tracked at most: four times the peers of the largest listener, about 1 MiB.
  static constexpr std::size_t MAX_SOURCES = 16384;

  DatagramGuard(const ServerConfig& config, std::size_t maxPacketBytes);

  Verdict Inspect(std::uint32_t host, std::uint16_t port, const std::uint8_t* data, std::size_t length,
                  std::uint64_t nowMs);
  // Forgets sources that have been quiet; call now and then.
  void Prune(std::uint64_t nowMs);
  std::size_t TrackedSources() const { return sources.size(); }

 private:
  struct Bucket {
    double datagrams = 0, commands = 0, bytes = 0;
    std::uint64_t lastMs = 0;
    bool flooding = false;  // over a limit until the buckets have refilled
  };
  // Returns false when the source is over one of its limits.
  bool Charge(Bucket& bucket, double commands, double bytes, std::uint64_t nowMs) const;
  void Forget(std::uint64_t nowMs, std::uint64_t quietMs);

  const ServerConfig& config;
  const std::size_t maxPacketBytes;
  std::unordered_map<std::uint64_t, Bucket> sources;
  std::uint64_t lastFullPruneMs = 0;
};

}  // namespace roomservice::server
