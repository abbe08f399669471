#pragma once
// Held acknowledgements of a batched listener socket (see DatagramBatch.h). ENet
// acknowledges what it received in a datagram of its own, sent within the service call that
// read it. With a hold, such an acknowledgement-only datagram waits a short, bounded time
// for the next datagram to the same peer and rides in it (its commands go in front of that
// datagram's, under that datagram's header), or goes out on its own at its deadline, at the
// end of the round that finds it due. The wire format and ENet's reliability are unchanged:
// the peer reads the same commands, only fewer datagrams.
//
// Only a connected peer whose round trip has been measured gets a hold. The handshake's and
// the disconnect's acknowledgements go at once: a peer that resends its disconnect because
// the acknowledgement is late reaches a slot that ENet has already freed, and may by then
// belong to another connection from the same address (the header's two session bits tell
// only four apart), which the resend would close.

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace roomservice::server::datagram_batch {

// ENet sends datagrams of at most a peer's MTU, which is the host's (1400 bytes, ENet's
// default, which the listeners keep) or less; a larger one arriving is not ENet's.
constexpr std::size_t SLOT_BYTES = 2048;

// Counters of one socket's held acknowledgements since it was registered.
struct AckStats {
  std::uint64_t held = 0;      // acknowledgement-only datagrams held back
  std::uint64_t merged = 0;    // of them sent inside another datagram to the same peer
  std::uint64_t deadline = 0;  // of them sent on their own at their deadline (or a flush)
};

// A round-trip estimate as ENet keeps it, in ms: each acknowledgement is a sample.
struct RoundTripEstimate {
  std::uint32_t roundTrip = 0;
  std::uint32_t variance = 0;
  void Add(std::uint32_t sampleMs);
};

// The hold an acknowledgement to a peer may get. The peer resends a reliable command when
// its estimate (`peers`) plus four times its variance have passed unacknowledged; the
// acknowledgement arrives after the path's round trip (our own estimate of it) plus the
// hold. The hold takes at most a quarter of what is left: the rest is the margin the
// peer's resend timer keeps for the path's own jitter (a round trip longer than the
// estimate), which a larger share would turn into resends. At most `limitMs`. The holder
// keeps its copy of each peer's estimate by feeding it every acknowledgement it sends
// with its hold, from ours of the same path once we have measured it: holds raise the
// peer's estimate, and so its own bound, while a steady path with no holds leaves little
// or nothing to hold.
std::uint32_t AckHoldBoundMs(const RoundTripEstimate& peers, std::uint32_t pathRoundTripMs, std::uint32_t limitMs);

// Where datagrams leave: the socket's outgoing batch.
class DatagramSink {
 public:
  virtual void Send(const sockaddr_in& to, const unsigned char* data, std::size_t length) = 0;

 protected:
  ~DatagramSink() = default;
};

class HeldAcks {
 public:
  HeldAcks(_ENetHost* host, std::uint32_t limitMs, std::uint64_t (*nowUs)());

  // The datagram ENet is sending (`length` bytes in a buffer of SLOT_BYTES): true when it
  // was taken over (held, or sent through `sink` behind what was held for its peer); false
  // when the caller sends it, with what was held for its peer merged in front (`length`
  // grows).
  bool HoldOrMerge(DatagramSink& sink, unsigned char* data, std::size_t& length, const sockaddr_in& to);
  // Sends those due by `untilUs` on their own.
  void SendDue(DatagramSink& sink, std::uint64_t untilUs);
  void SendAll(DatagramSink& sink);
  bool Empty() const { return held.empty(); }
  // Microseconds of the steady clock when the earliest falls due; only when not Empty.
  std::uint64_t EarliestDueUs() const;
  std::uint64_t NowUs() const { return nowUs(); }
  const AckStats& Stats() const { return stats; }

 private:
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
    std::uint32_t connectID = 0;  // the connection it belongs to; another one starts afresh
    bool known = false;
    RoundTripEstimate estimate;
  };

  _ENetPeer* FindPeer(const sockaddr_in& to, std::uint16_t peerField);
  PeerClock* ClockOf(_ENetPeer& peer);
  void Acknowledged(_ENetPeer& peer, std::size_t count, std::uint32_t heldMs);
  void AcknowledgedHeld(const HeldAck& ack, const unsigned char* data, std::size_t length);
  void Forget(std::size_t position);
  void SendHeld(DatagramSink& sink, std::size_t position);
  bool Hold(_ENetPeer& peer, std::uint32_t holdMs, const unsigned char* data, std::size_t length, const sockaddr_in& to,
            std::uint64_t key);

  _ENetHost* host;
  std::uint32_t limitMs;
  std::uint64_t (*nowUs)();
  std::vector<HeldAck> held;
  std::unordered_map<std::uint64_t, std::size_t> heldAt;  // key -> position in `held`
  std::size_t peerCursor = 0;     // ENet sends peer by peer in slot order: the next lookup starts here
  std::vector<PeerClock> clocks;  // by peer slot
  AckStats stats;
};

}  // namespace roomservice::server::datagram_batch
