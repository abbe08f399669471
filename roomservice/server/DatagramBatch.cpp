#include "roomservice/server/DatagramBatch.h"

#include <dlfcn.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace roomservice::server::datagram_batch {

namespace {

constexpr int MAX_SOCKET = 4096;  // sockets above this number are not batched
// ENet sends datagrams of at most a peer's MTU, which is the host's (1400 bytes, ENet's
// default, which the listeners keep) or less; a larger one arriving is not ENet's.
constexpr std::size_t SLOT_BYTES = 2048;
static_assert(SLOT_BYTES >= ENET_HOST_DEFAULT_MTU);

struct Slots {
  std::array<mmsghdr, BATCH> headers{};
  std::array<iovec, BATCH> vectors{};
  std::array<sockaddr_in, BATCH> addresses{};
  std::array<std::array<unsigned char, SLOT_BYTES>, BATCH> data;  // pages touched as used
};

// An acknowledgement-only datagram waiting for the next datagram to its peer.
struct HeldAck {
  std::uint64_t key = 0;  // address and the header's peer field (HoldKey)
  std::uint64_t heldSinceUs = 0;
  std::uint64_t dueUs = 0;
  std::size_t peerSlot = 0;
  std::uint32_t mtu = 0;  // the peer's: a merged datagram stays within it
  sockaddr_in to{};
  std::size_t length = 0;  // header and commands
  std::size_t headerLength = 0;
  std::array<unsigned char, SLOT_BYTES> data;
};

// Our copy of the round-trip estimate a peer keeps of us (ENet's estimator, fed with what
// its acknowledgements will show it: our estimate of the path plus the hold).
struct PeerClock {
  enet_uint32 connectID = 0;  // the connection it belongs to; another one starts afresh
  bool known = false;
  RoundTripEstimate estimate;
};

struct Batch {
  Slots in;
  std::size_t received = 0;  // datagrams in `in`
  std::size_t taken = 0;     // of them handed to ENet
  bool drained = false;      // this round's last read found the socket empty
  Slots out;
  std::size_t gathered = 0;
  Options options;
  std::vector<HeldAck> held;
  std::unordered_map<std::uint64_t, std::size_t> heldAt;  // key -> position in `held`
  std::size_t peerCursor = 0;     // ENet sends peer by peer in slot order: the next lookup starts here
  std::vector<PeerClock> clocks;  // by peer slot
  AckStats stats;
};

std::array<std::atomic<Batch*>, MAX_SOCKET> batches{};

Batch* Of(int socket) {
  if (socket < 0 || socket >= MAX_SOCKET) return nullptr;
  return batches[static_cast<std::size_t>(socket)].load(std::memory_order_acquire);
}

using ReceiveFunction = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, std::size_t);
using SendFunction = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, std::size_t);

template <class Function>
Function Next(const char* name) {
  static_assert(sizeof(Function) == sizeof(void*));
  void* found = dlsym(RTLD_NEXT, name);
  Function function = nullptr;
  std::memcpy(&function, &found, sizeof(found));
  return function;
}

ReceiveFunction EnetReceive() {
  static const ReceiveFunction function = Next<ReceiveFunction>("enet_socket_receive");
  return function;
}

SendFunction EnetSend() {
  static const SendFunction function = Next<SendFunction>("enet_socket_send");
  return function;
}

// Fills `batch.in` from the socket without waiting; false when nothing waits (or on error,
// with errno set).
bool Refill(int socket, Batch& batch) {
  for (std::size_t slot = 0; slot < BATCH; ++slot) {
    batch.in.vectors[slot] = iovec{batch.in.data[slot].data(), SLOT_BYTES};
    msghdr& header = batch.in.headers[slot].msg_hdr;
    header = msghdr{};
    header.msg_name = &batch.in.addresses[slot];
    header.msg_namelen = sizeof(sockaddr_in);
    header.msg_iov = &batch.in.vectors[slot];
    header.msg_iovlen = 1;
  }
  const int count = recvmmsg(socket, batch.in.headers.data(), BATCH, MSG_DONTWAIT | MSG_NOSIGNAL, nullptr);
  batch.taken = 0;
  batch.received = count > 0 ? static_cast<std::size_t>(count) : 0;
  batch.drained = batch.received < BATCH;
  return count > 0;
}

std::uint64_t SteadyNowUs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SendGathered(int socket, Batch* batch);

// Where the next datagram goes in the outgoing batch (sending the full batch first).
std::size_t NextOutSlot(int socket, Batch* batch) {
  if (batch->gathered == BATCH) SendGathered(socket, batch);
  return batch->gathered;
}

void Gather(Batch* batch, std::size_t slot, const sockaddr_in& to, std::size_t length) {
  batch->out.addresses[slot] = to;
  batch->out.vectors[slot] = iovec{batch->out.data[slot].data(), length};
  msghdr& header = batch->out.headers[slot].msg_hdr;
  header = msghdr{};
  header.msg_name = &batch->out.addresses[slot];
  header.msg_namelen = sizeof(sockaddr_in);
  header.msg_iov = &batch->out.vectors[slot];
  header.msg_iovlen = 1;
  batch->out.headers[slot].msg_len = 0;
  ++batch->gathered;
}

// The header's peer field less its flags (peer id and session), with the address: one
// ENet peer of one remote host. Several peers may share an address (one client host).
std::uint64_t HoldKey(const sockaddr_in& to, std::uint16_t peerField) {
  return (static_cast<std::uint64_t>(to.sin_addr.s_addr) << 32) | (static_cast<std::uint64_t>(to.sin_port) << 16) |
         static_cast<std::uint16_t>(peerField & ~ENET_PROTOCOL_HEADER_FLAG_MASK);
}

std::uint16_t PeerField(const unsigned char* data) {
  std::uint16_t field = 0;
  std::memcpy(&field, data, sizeof(field));
  return ENET_NET_TO_HOST_16(field);
}

std::size_t HeaderLength(std::uint16_t peerField) {
  return peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader) : sizeof(enet_uint16);
}

// A datagram of acknowledgements only, whose commands can be read (not compressed) and
// whose peer is connected (not a connect request's reply address).
bool IsAcknowledgementsOnly(const unsigned char* data, std::size_t length) {
  if (length < sizeof(enet_uint16)) return false;
  const std::uint16_t field = PeerField(data);
  if (field & ENET_PROTOCOL_HEADER_FLAG_MASK) return false;
  if ((field & ENET_PROTOCOL_MAXIMUM_PEER_ID) == ENET_PROTOCOL_MAXIMUM_PEER_ID) return false;
  std::size_t at = HeaderLength(field);
  if (at >= length) return false;
  while (at < length) {
    if ((data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) return false;
    at += sizeof(ENetProtocolAcknowledge);
  }
  return at == length;
}

// The host's peer this datagram goes to, or null.
ENetPeer* FindPeer(Batch* batch, const sockaddr_in& to, std::uint16_t peerField) {
  ENetHost* host = batch->options.host;
  const std::size_t count = host->peerCount;
  if (count == 0) return nullptr;
  const enet_uint16 id = peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID;
  const std::uint16_t port = ntohs(to.sin_port);
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t slot = (batch->peerCursor + step) % count;
    ENetPeer& peer = host->peers[slot];
    if (peer.outgoingPeerID != id || peer.address.host != to.sin_addr.s_addr || peer.address.port != port) continue;
    batch->peerCursor = slot + 1;
    return &peer;
  }
  return nullptr;
}

PeerClock& ClockOf(Batch* batch, ENetPeer& peer) {
  const std::size_t slot = static_cast<std::size_t>(&peer - batch->options.host->peers);
  if (batch->clocks.size() <= slot) batch->clocks.resize(slot + 1);
  PeerClock& clock = batch->clocks[slot];
  if (!clock.known || clock.connectID != peer.connectID) {
    // A new connection: the peer's estimate starts where ours of the same path stands.
    clock.known = true;
    clock.connectID = peer.connectID;
    clock.estimate = RoundTripEstimate{peer.roundTripTime, peer.roundTripTimeVariance};
  }
  return clock;
}

// The datagram's leading acknowledgements (ENet, and a merge, put them first), each one
// sample of the peer's estimate.
std::size_t LeadingAcknowledgements(const unsigned char* data, std::size_t length) {
  if (length < sizeof(enet_uint16)) return 0;
  const std::uint16_t field = PeerField(data);
  if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return 0;
  std::size_t count = 0;
  for (std::size_t at = HeaderLength(field); at + sizeof(ENetProtocolAcknowledge) <= length;
       at += sizeof(ENetProtocolAcknowledge), ++count)
    if ((data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) break;
  return count;
}

// Acknowledgements to a peer leave now, `heldMs` late.
void Acknowledged(Batch* batch, ENetPeer& peer, std::size_t count, std::uint32_t heldMs) {
  PeerClock& clock = ClockOf(batch, peer);
  for (std::size_t sample = 0; sample < count; ++sample) clock.estimate.Add(peer.roundTripTime + heldMs);
}

std::uint32_t HeldMs(Batch* batch, const HeldAck& ack) {
  return static_cast<std::uint32_t>((batch->options.nowUs() - ack.heldSinceUs + 999) / 1000);
}

void AcknowledgedHeld(Batch* batch, const HeldAck& ack, const unsigned char* data, std::size_t length) {
  ENetHost* host = batch->options.host;
  if (ack.peerSlot >= host->peerCount) return;
  Acknowledged(batch, host->peers[ack.peerSlot], LeadingAcknowledgements(data, length), HeldMs(batch, ack));
}

void Forget(Batch* batch, std::size_t position) {
  batch->heldAt.erase(batch->held[position].key);
  if (position + 1 != batch->held.size()) {
    batch->held[position] = batch->held.back();
    batch->heldAt[batch->held[position].key] = position;
  }
  batch->held.pop_back();
}

// A held acknowledgement goes out on its own.
void SendHeld(int socket, Batch* batch, std::size_t position) {
  const HeldAck& ack = batch->held[position];
  AcknowledgedHeld(batch, ack, ack.data.data(), ack.length);
  const std::size_t slot = NextOutSlot(socket, batch);
  std::memcpy(batch->out.data[slot].data(), ack.data.data(), ack.length);
  Gather(batch, slot, ack.to, ack.length);
  ++batch->stats.deadline;
  Forget(batch, position);
}

void SendDueAcks(int socket, Batch* batch, std::uint64_t untilUs) {
  for (std::size_t position = 0; position < batch->held.size();) {
    if (batch->held[position].dueUs <= untilUs) SendHeld(socket, batch, position);
    else ++position;
  }
}

// The datagram just assembled in `slot`: held back if it is acknowledgements only and its
// peer allows a hold; otherwise what is held for its peer rides in it, if it fits. True
// when the slot was taken over (held), false when the slot is to be sent.
bool HoldOrMerge(int socket, Batch* batch, std::size_t slot, const sockaddr_in& to, std::size_t& length) {
  unsigned char* data = batch->out.data[slot].data();
  if (length < sizeof(enet_uint16)) return false;
  const std::uint16_t field = PeerField(data);
  const std::uint64_t key = HoldKey(to, field);
  const auto found = batch->heldAt.find(key);
  const bool acknowledgementsOnly = IsAcknowledgementsOnly(data, length);
  if (found != batch->heldAt.end()) {
    HeldAck& ack = batch->held[found->second];
    const std::size_t commands = ack.length - ack.headerLength;
    const std::size_t header = HeaderLength(field);
    if (acknowledgementsOnly && ack.length + (length - header) <= ack.mtu) {
      // More acknowledgements for the same peer: they wait with the first, until its deadline.
      std::memcpy(ack.data.data() + ack.length, data + header, length - header);
      ack.length += length - header;
      ++batch->stats.held;
      return true;
    }
    if (!(field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) && length + commands <= ack.mtu) {
      // The acknowledgements go first, as ENet itself puts them, under this datagram's
      // header (its flags and sent time belong to its own commands; an acknowledgement
      // carries the sent time it answers).
      std::memmove(data + header + commands, data + header, length - header);
      std::memcpy(data + header, ack.data.data() + ack.headerLength, commands);
      length += commands;
      AcknowledgedHeld(batch, ack, data, length);
      ++batch->stats.merged;
      Forget(batch, found->second);
      return false;
    }
    // No room (or unreadable): the acknowledgement goes first, on its own.
    const std::size_t position = found->second;
    std::array<unsigned char, SLOT_BYTES> copy;
    std::memcpy(copy.data(), data, length);
    SendHeld(socket, batch, position);  // takes `slot`
    const std::size_t next = NextOutSlot(socket, batch);
    std::memcpy(batch->out.data[next].data(), copy.data(), length);
    Gather(batch, next, to, length);
    return true;
  }
  const std::size_t acknowledgements = LeadingAcknowledgements(data, length);
  if (acknowledgements == 0) return false;
  ENetPeer* peer = FindPeer(batch, to, field);
  if (!peer) return false;
  const std::uint32_t holdMs = acknowledgementsOnly ? AckHoldBoundMs(ClockOf(batch, *peer).estimate,
                                                                     peer->roundTripTime, batch->options.ackHoldMs)
                                                    : 0;
  if (holdMs == 0) {
    Acknowledged(batch, *peer, acknowledgements, 0);
    return false;
  }
  HeldAck ack;
  ack.key = key;
  ack.peerSlot = static_cast<std::size_t>(peer - batch->options.host->peers);
  ack.heldSinceUs = batch->options.nowUs();
  ack.dueUs = ack.heldSinceUs + std::uint64_t{holdMs} * 1000;
  ack.mtu = std::clamp<std::uint32_t>(peer->mtu, ENET_PROTOCOL_MINIMUM_MTU, SLOT_BYTES);
  ack.to = to;
  ack.length = length;
  ack.headerLength = HeaderLength(field);
  std::memcpy(ack.data.data(), data, length);
  batch->heldAt.emplace(key, batch->held.size());
  batch->held.push_back(ack);
  ++batch->stats.held;
  return true;
}

}  // namespace

void RoundTripEstimate::Add(std::uint32_t sampleMs) {
  // As ENet updates its estimate with each acknowledgement.
  variance -= variance / 4;
  if (sampleMs >= roundTrip) {
    const std::uint32_t difference = sampleMs - roundTrip;
    variance += difference / 4;
    roundTrip += difference / 8;
  } else {
    const std::uint32_t difference = roundTrip - sampleMs;
    variance += difference / 4;
    roundTrip -= difference / 8;
  }
}

std::uint32_t AckHoldBoundMs(const RoundTripEstimate& peers, std::uint32_t pathRoundTripMs, std::uint32_t limitMs) {
  const std::uint64_t resendAfter = std::uint64_t{peers.roundTrip} + 4 * std::uint64_t{peers.variance};
  if (resendAfter <= pathRoundTripMs) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(limitMs, (resendAfter - pathRoundTripMs) / 4));
}

void Register(int socket, const Options& options) {
  if (socket < 0 || socket >= MAX_SOCKET) return;
  auto batch = std::make_unique<Batch>();
  batch->options = options;
  if (!batch->options.nowUs) batch->options.nowUs = &SteadyNowUs;
  // Checksums cover the whole datagram and would need computing afresh: nothing is held.
  if (options.host && options.host->checksum) batch->options.ackHoldMs = 0;
  if (!options.host) batch->options.ackHoldMs = 0;
  batches[static_cast<std::size_t>(socket)].store(batch.release(), std::memory_order_release);
}

void Release(int socket) {
  if (socket < 0 || socket >= MAX_SOCKET) return;
  Flush(socket);
  delete batches[static_cast<std::size_t>(socket)].exchange(nullptr, std::memory_order_acq_rel);
}

void Flush(int socket) {
  Batch* batch = Of(socket);
  if (!batch) return;
  while (!batch->held.empty()) SendHeld(socket, batch, batch->held.size() - 1);
  SendGathered(socket, batch);
}

namespace {
void SendGathered(int socket, Batch* batch) {
  std::size_t sent = 0;
  while (sent < batch->gathered) {
    const int count =
        sendmmsg(socket, batch->out.headers.data() + sent, static_cast<unsigned>(batch->gathered - sent), MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // The send buffer is full: the rest is dropped, like datagrams lost on the way (ENet
    // resends what is reliable). Any other error concerns the one datagram sendmmsg
    // stopped at (its destination); the others still go.
    if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) break;
    ++sent;
  }
  batch->gathered = 0;
}
}  // namespace

void EndRound(int socket) {
  Batch* batch = Of(socket);
  if (!batch) return;
  // Due before the next round's earliest chance (a wait of whole milliseconds) goes now.
  if (!batch->held.empty()) SendDueAcks(socket, batch, batch->options.nowUs() + 1000);
  SendGathered(socket, batch);
  batch->drained = false;
}

int MsUntilAckDue(int socket) {
  const Batch* batch = Of(socket);
  if (!batch || batch->held.empty()) return -1;
  std::uint64_t earliest = batch->held.front().dueUs;
  for (const HeldAck& ack : batch->held) earliest = std::min(earliest, ack.dueUs);
  const std::uint64_t nowUs = batch->options.nowUs();
  return earliest <= nowUs ? 0 : static_cast<int>((earliest - nowUs) / 1000);
}

AckStats AckStatsOf(int socket) {
  const Batch* batch = Of(socket);
  return batch ? batch->stats : AckStats{};
}

bool HasPending(int socket) {
  const Batch* batch = Of(socket);
  return batch && batch->taken < batch->received;
}

}  // namespace roomservice::server::datagram_batch

using namespace roomservice::server::datagram_batch;

// ENet's socket layer, as ENet calls it; unbatched sockets go on to ENet's own functions.
extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers,
                                   std::size_t bufferCount) {
  Batch* batch = Of(socket);
  if (!batch || bufferCount != 1) return EnetReceive()(socket, address, buffers, bufferCount);
  while (true) {
    if (batch->taken == batch->received && batch->drained) return 0;
    if (batch->taken == batch->received && !Refill(socket, *batch)) {
      if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR) return 0;
      return -1;
    }
    const std::size_t slot = batch->taken++;
    const mmsghdr& header = batch->in.headers[slot];
    // A datagram larger than any ENet peer sends: not ENet's, dropped.
    if (header.msg_hdr.msg_flags & MSG_TRUNC) continue;
    const std::size_t length = std::min<std::size_t>(header.msg_len, buffers[0].dataLength);
    std::memcpy(buffers[0].data, batch->in.data[slot].data(), length);
    if (address) {
      address->host = batch->in.addresses[slot].sin_addr.s_addr;
      address->port = ntohs(batch->in.addresses[slot].sin_port);
    }
    return static_cast<int>(length);
  }
}

extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                std::size_t bufferCount) {
  Batch* batch = Of(socket);
  if (!batch || !address) return EnetSend()(socket, address, buffers, bufferCount);
  const std::size_t slot = NextOutSlot(socket, batch);
  std::size_t length = 0;
  for (std::size_t index = 0; index < bufferCount; ++index) {
    if (length + buffers[index].dataLength > SLOT_BYTES) return -1;
    std::memcpy(batch->out.data[slot].data() + length, buffers[index].data, buffers[index].dataLength);
    length += buffers[index].dataLength;
  }
  const int sentLength = static_cast<int>(length);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(address->port);
  to.sin_addr.s_addr = address->host;
  if (batch->options.ackHoldMs > 0 && HoldOrMerge(socket, batch, slot, to, length)) return sentLength;
  Gather(batch, slot, to, length);
  return sentLength;
}
