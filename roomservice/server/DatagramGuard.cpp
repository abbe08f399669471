#include "roomservice/server/DatagramGuard.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

namespace roomservice::server {

namespace {
constexpr std::uint64_t FORGET_AFTER_MS = 5000;
// When the table is full: sources quiet this long make room, at most this often.
constexpr std::uint64_t FORGET_WHEN_FULL_AFTER_MS = 1000;
constexpr std::uint64_t FULL_PRUNE_INTERVAL_MS = 100;
constexpr double BURST_SECONDS = 2.0;

std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }
std::uint32_t Read32(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
         (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

// Size of each ENet command without its payload, by command number; 0: not a command.
std::size_t CommandSize(std::uint8_t number) {
  switch (number) {
    case ENET_PROTOCOL_COMMAND_ACKNOWLEDGE: return sizeof(ENetProtocolAcknowledge);
    case ENET_PROTOCOL_COMMAND_CONNECT: return sizeof(ENetProtocolConnect);
    case ENET_PROTOCOL_COMMAND_VERIFY_CONNECT: return sizeof(ENetProtocolVerifyConnect);
    case ENET_PROTOCOL_COMMAND_DISCONNECT: return sizeof(ENetProtocolDisconnect);
    case ENET_PROTOCOL_COMMAND_PING: return sizeof(ENetProtocolPing);
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: return sizeof(ENetProtocolSendReliable);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE: return sizeof(ENetProtocolSendUnreliable);
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT: return sizeof(ENetProtocolSendFragment);
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: return sizeof(ENetProtocolSendUnsequenced);
    case ENET_PROTOCOL_COMMAND_BANDWIDTH_LIMIT: return sizeof(ENetProtocolBandwidthLimit);
    case ENET_PROTOCOL_COMMAND_THROTTLE_CONFIGURE: return sizeof(ENetProtocolThrottleConfigure);
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: return sizeof(ENetProtocolSendFragment);
    default: return 0;
  }
}
}  // namespace

DatagramGuard::DatagramGuard(const ServerConfig& config, std::size_t maxPacketBytes)
    : config(config), maxPacketBytes(maxPacketBytes) {}

bool DatagramGuard::Charge(Bucket& bucket, double commands, double bytes, std::uint64_t nowMs) const {
  // One token bucket per measure; a rate of 0 leaves that measure unlimited.
  struct Measure {
    double& tokens;
    double rate;
    double cost;
  };
  Measure measures[] = {{bucket.datagrams, config.maxDatagramsPerSecond, 1.0},
                        {bucket.commands, config.maxCommandsPerSecond, commands},
                        {bucket.bytes, config.maxBytesPerSecond, bytes}};
  const double seconds =
      bucket.lastMs == 0 || nowMs <= bucket.lastMs ? 0.0 : static_cast<double>(nowMs - bucket.lastMs) / 1000.0;
  for (Measure& measure : measures) {
    const double burst = measure.rate * BURST_SECONDS;
    measure.tokens = bucket.lastMs == 0 ? burst : std::min(burst, measure.tokens + measure.rate * seconds);
  }
  if (nowMs > bucket.lastMs) bucket.lastMs = nowMs;
  // A flooding source stays cut off until it has been quiet for half its burst: dropping
  // only the excess would still let it keep the listener busy at the limit.
  if (bucket.flooding) {
    for (const Measure& measure : measures)
      if (measure.rate > 0 && measure.tokens < measure.rate * BURST_SECONDS / 2) return false;
    bucket.flooding = false;
  }
  bool within = true;
  for (Measure& measure : measures) {
    if (measure.rate <= 0) continue;
    measure.tokens -= measure.cost;
    if (measure.tokens < 0) within = false;
  }
  bucket.flooding = !within;
  // No debt beyond empty: a flooder is let in again after one quiet second, whatever the
  // size of the datagram that tipped it over.
  if (!within)
    for (Measure& measure : measures) measure.tokens = std::max(measure.tokens, 0.0);
  return within;
}

DatagramGuard::Verdict DatagramGuard::Inspect(std::uint32_t host, std::uint16_t port, const std::uint8_t* data,
                                              std::size_t length, std::uint64_t nowMs) {
  Verdict verdict;
  std::size_t commands = 0;
  if (length >= 2) {
    const std::uint16_t header = Read16(data);
    verdict.peerId = header & ENET_PROTOCOL_MAXIMUM_PEER_ID;
    std::size_t at = (header & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    // Compressed datagrams cannot be read here; our hosts use no compressor, so ENet
    // drops them anyway. Count them as one command.
    if (header & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) at = length, commands = 1;
    while (at + sizeof(ENetProtocolCommandHeader) <= length) {
      const std::uint8_t number = data[at] & ENET_PROTOCOL_COMMAND_MASK;
      const std::size_t size = CommandSize(number);
      if (size == 0 || at + size > length) break;
      ++commands;
      const std::uint8_t* command = data + at;
      std::size_t payload = 0;
      switch (number) {
        case ENET_PROTOCOL_COMMAND_CONNECT:
          verdict.connect = true;
          std::memcpy(&verdict.connectId, &reinterpret_cast<const ENetProtocolConnect*>(command)->connectID,
                      sizeof(verdict.connectId));
          break;
        case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED: payload = Read16(command + size - 2); break;
        case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
        case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT: {
          verdict.fragments = true;
          const auto& fragment = *reinterpret_cast<const ENetProtocolSendFragment*>(command);
          payload = Read16(reinterpret_cast<const std::uint8_t*>(&fragment.dataLength));
          const std::uint32_t number = Read32(reinterpret_cast<const std::uint8_t*>(&fragment.fragmentNumber));
          const std::uint32_t total = Read32(reinterpret_cast<const std::uint8_t*>(&fragment.totalLength));
          if (number == 0 && total > maxPacketBytes) verdict.oversized = true;
          break;
        }
        default: break;
      }
      at += size + payload;
    }
  }
  if (commands == 0) commands = 1;  // garbage costs like one command

  const std::uint64_t key = (static_cast<std::uint64_t>(host) << 16) | port;
  auto found = sources.find(key);
  if (found == sources.end() && sources.size() >= MAX_SOURCES) {
    if (nowMs - lastFullPruneMs >= FULL_PRUNE_INTERVAL_MS) {
      lastFullPruneMs = nowMs;
      Forget(nowMs, FORGET_WHEN_FULL_AFTER_MS);
    }
    // Still full (a flood of forged sources): a new source passes unmetered rather than
    // being shut out with them; the listener's own bounds still hold.
    if (sources.size() >= MAX_SOURCES) return verdict;
  }
  Bucket& bucket = found != sources.end() ? found->second : sources[key];
  verdict.overLimit = !Charge(bucket, static_cast<double>(commands), static_cast<double>(length), nowMs);
  return verdict;
}

void DatagramGuard::Prune(std::uint64_t nowMs) { Forget(nowMs, FORGET_AFTER_MS); }

void DatagramGuard::Forget(std::uint64_t nowMs, std::uint64_t quietMs) {
  for (auto it = sources.begin(); it != sources.end();) {
    if (nowMs - it->second.lastMs > quietMs)  // by then its buckets are (nearly) full again
      it = sources.erase(it);
    else ++it;
  }
}

}  // namespace roomservice::server
