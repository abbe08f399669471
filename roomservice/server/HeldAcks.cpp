#include "roomservice/server/HeldAcks.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

namespace roomservice::server::datagram_batch {

static_assert(SLOT_BYTES >= ENET_HOST_DEFAULT_MTU);

namespace {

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

HeldAcks::HeldAcks(_ENetHost* host, std::uint32_t limitMs, std::uint64_t (*nowUs)())
    : host(host), limitMs(limitMs), nowUs(nowUs) {}

// The host's peer this datagram goes to, or null.
ENetPeer* HeldAcks::FindPeer(const sockaddr_in& to, std::uint16_t peerField) {
  const std::size_t count = host->peerCount;
  if (count == 0) return nullptr;
  const enet_uint16 id = peerField & ENET_PROTOCOL_MAXIMUM_PEER_ID;
  const std::uint16_t port = ntohs(to.sin_port);
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t slot = (peerCursor + step) % count;
    ENetPeer& peer = host->peers[slot];
    if (peer.outgoingPeerID != id || peer.address.host != to.sin_addr.s_addr || peer.address.port != port) continue;
    peerCursor = slot + 1;
    return &peer;
  }
  return nullptr;
}

// Null until ENet has measured the peer's round trip: before its first acknowledgement the
// peer's figures are ENet's defaults (half a second, no variance), far from the estimate the
// remote end starts with, which its own first sample sets.
HeldAcks::PeerClock* HeldAcks::ClockOf(ENetPeer& peer) {
  if (peer.lastReceiveTime == 0) return nullptr;
  const std::size_t slot = static_cast<std::size_t>(&peer - host->peers);
  if (clocks.size() <= slot) clocks.resize(slot + 1);
  PeerClock& clock = clocks[slot];
  if (!clock.known || clock.connectID != peer.connectID) {
    // A new connection: the peer's estimate starts where ours of the same path stands.
    clock.known = true;
    clock.connectID = peer.connectID;
    clock.estimate = RoundTripEstimate{peer.roundTripTime, peer.roundTripTimeVariance};
  }
  return &clock;
}

// Acknowledgements to a peer leave now, `heldMs` late.
void HeldAcks::Acknowledged(ENetPeer& peer, std::size_t count, std::uint32_t heldMs) {
  PeerClock* clock = ClockOf(peer);
  if (!clock) return;
  for (std::size_t sample = 0; sample < count; ++sample) clock->estimate.Add(peer.roundTripTime + heldMs);
}

void HeldAcks::AcknowledgedHeld(const HeldAck& ack, const unsigned char* data, std::size_t length) {
  if (ack.peerSlot >= host->peerCount) return;
  const auto heldMs = static_cast<std::uint32_t>((nowUs() - ack.heldSinceUs + 999) / 1000);
  Acknowledged(host->peers[ack.peerSlot], LeadingAcknowledgements(data, length), heldMs);
}

void HeldAcks::Forget(std::size_t position) {
  heldAt.erase(held[position].key);
  if (position + 1 != held.size()) {
    held[position] = held.back();
    heldAt[held[position].key] = position;
  }
  held.pop_back();
}

// A held acknowledgement goes out on its own.
void HeldAcks::SendHeld(DatagramSink& sink, std::size_t position) {
  const HeldAck& ack = held[position];
  AcknowledgedHeld(ack, ack.data.data(), ack.length);
  sink.Send(ack.to, ack.data.data(), ack.length);
  ++stats.deadline;
  Forget(position);
}

void HeldAcks::SendDue(DatagramSink& sink, std::uint64_t untilUs) {
  for (std::size_t position = 0; position < held.size();) {
    if (held[position].dueUs <= untilUs) SendHeld(sink, position);
    else ++position;
  }
}

void HeldAcks::SendAll(DatagramSink& sink) {
  while (!held.empty()) SendHeld(sink, held.size() - 1);
}

std::uint64_t HeldAcks::EarliestDueUs() const {
  std::uint64_t earliest = held.front().dueUs;
  for (const HeldAck& ack : held) earliest = std::min(earliest, ack.dueUs);
  return earliest;
}

bool HeldAcks::Hold(ENetPeer& peer, std::uint32_t holdMs, const unsigned char* data, std::size_t length,
                    const sockaddr_in& to, std::uint64_t key) {
  HeldAck ack;
  ack.key = key;
  ack.peerSlot = static_cast<std::size_t>(&peer - host->peers);
  ack.heldSinceUs = nowUs();
  ack.dueUs = ack.heldSinceUs + std::uint64_t{holdMs} * 1000;
  ack.mtu = std::clamp<std::uint32_t>(peer.mtu, ENET_PROTOCOL_MINIMUM_MTU, SLOT_BYTES);
  ack.to = to;
  ack.length = length;
  ack.headerLength = HeaderLength(PeerField(data));
  std::memcpy(ack.data.data(), data, length);
  heldAt.emplace(key, held.size());
  held.push_back(ack);
  ++stats.held;
  return true;
}

bool HeldAcks::HoldOrMerge(DatagramSink& sink, unsigned char* data, std::size_t& length, const sockaddr_in& to) {
  if (length < sizeof(enet_uint16)) return false;
  const std::uint16_t field = PeerField(data);
  const std::uint64_t key = HoldKey(to, field);
  const auto found = heldAt.find(key);
  const bool acknowledgementsOnly = IsAcknowledgementsOnly(data, length);
  if (found != heldAt.end()) {
    HeldAck& ack = held[found->second];
    const std::size_t commands = ack.length - ack.headerLength;
    const std::size_t header = HeaderLength(field);
    // A peer no longer connected (ENet moves it on before it sends the acknowledgement of
    // its disconnect) gets what was held on its own, in front: a client that hangs up drops
    // the commands it had in flight, and on an acknowledgement of one of them ENet discards
    // the rest of the datagram, which must not be the acknowledgement of its disconnect.
    const bool connected =
        ack.peerSlot < host->peerCount && host->peers[ack.peerSlot].state == ENET_PEER_STATE_CONNECTED;
    if (connected && acknowledgementsOnly && ack.length + (length - header) <= ack.mtu) {
      // More acknowledgements for the same peer: they wait with the first, until its deadline.
      std::memcpy(ack.data.data() + ack.length, data + header, length - header);
      ack.length += length - header;
      ++stats.held;
      return true;
    }
    if (connected && !(field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) && length + commands <= ack.mtu) {
      // The acknowledgements go first, as ENet itself puts them, under this datagram's
      // header (its flags and sent time belong to its own commands; an acknowledgement
      // carries the sent time it answers).
      std::memmove(data + header + commands, data + header, length - header);
      std::memcpy(data + header, ack.data.data() + ack.headerLength, commands);
      length += commands;
      AcknowledgedHeld(ack, data, length);
      ++stats.merged;
      Forget(found->second);
      return false;
    }
    // No room (or unreadable, or the peer gone): the acknowledgement goes first, on its own.
    // The sink writes where `data` lies, so the datagram waits in a copy.
    std::array<unsigned char, SLOT_BYTES> copy;
    std::memcpy(copy.data(), data, length);
    SendHeld(sink, found->second);
    sink.Send(to, copy.data(), length);
    return true;
  }
  const std::size_t acknowledgements = LeadingAcknowledgements(data, length);
  if (acknowledgements == 0) return false;
  ENetPeer* peer = FindPeer(to, field);
  if (!peer) return false;
  PeerClock* clock = ClockOf(*peer);
  // ENet moves a peer on before it sends: a disconnect's acknowledgement leaves for a peer
  // that is no longer connected.
  const bool holdable = acknowledgementsOnly && clock && peer->state == ENET_PEER_STATE_CONNECTED;
  const std::uint32_t holdMs = holdable ? AckHoldBoundMs(clock->estimate, peer->roundTripTime, limitMs) : 0;
  if (holdMs == 0) {
    Acknowledged(*peer, acknowledgements, 0);
    return false;
  }
  return Hold(*peer, holdMs, data, length, to, key);
}

}  // namespace roomservice::server::datagram_batch
