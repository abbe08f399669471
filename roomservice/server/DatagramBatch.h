#pragma once
// Batched datagram I/O for the listeners' ENet sockets: ENet reads and sends one datagram
// per system call (enet_socket_receive / enet_socket_send). This file defines those two
// functions for the process, so ENet's own calls come here: on a socket registered as
// batched, receives are served from one recvmmsg of up to BATCH datagrams, and sends are
// gathered and go out with one sendmmsg when the batch is full or the listener flushes at
// the end of its round. Every other socket (clients in the same process) goes straight to
// ENet's own functions.
//
// Held acknowledgements: ENet acknowledges what it received in a datagram of its own, sent
// within the service call that read it. With a hold, such an acknowledgement-only datagram
// waits a short, bounded time for the next datagram to the same peer and rides in it (its
// commands go in front of that datagram's, under that datagram's header), or goes out on
// its own at its deadline, at the end of the round that finds it due. The wire format and
// ENet's reliability are unchanged: the peer reads the same commands, only fewer datagrams.
//
// A batched socket is used by the one thread that serves its listener only.

#include <cstddef>
#include <cstdint>

struct _ENetHost;

namespace roomservice::server::datagram_batch {

constexpr std::size_t BATCH = 32;

struct Options {
  // The host whose socket this is: an acknowledgement's peer (its MTU and round-trip
  // figures) is looked up in its slots. Without one, nothing is held.
  _ENetHost* host = nullptr;
  // Longest hold of an acknowledgement, in ms; 0: sent at once, as ENet does.
  std::uint32_t ackHoldMs = 0;
  // Steady clock in microseconds; a test may set its own.
  std::uint64_t (*nowUs)() = nullptr;
};

// Counters of one socket's held acknowledgements since it was registered.
struct AckStats {
  std::uint64_t held = 0;      // acknowledgement-only datagrams held back
  std::uint64_t merged = 0;    // of them sent inside another datagram to the same peer
  std::uint64_t deadline = 0;  // of them sent on their own at their deadline (or a flush)
};

// Makes a socket batched (before any thread uses it); Release when it is closed.
void Register(int socket, const Options& options = {});
void Release(int socket);
// Sends everything now: what is gathered and every held acknowledgement.
void Flush(int socket);
// The listener's round is over: held acknowledgements that fall due before the next
// round could send them go out with what is gathered, and the next round reads the socket
// afresh. Within a round, a read that found fewer datagrams than a batch has emptied the
// socket, so the round reads no more (what comes later makes the socket readable and
// waits for the next round) and spares the system call that would only find it empty.
void EndRound(int socket);
// Datagrams read from the kernel that ENet has not taken yet: the socket will not show
// them as readable, so its listener needs another round.
bool HasPending(int socket);
// Milliseconds until the earliest held acknowledgement falls due (0: due now), or -1 when
// none is held: its listener needs a round by then.
int MsUntilAckDue(int socket);
AckStats AckStatsOf(int socket);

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
// estimate), which a larger share would turn into resends. At most `limitMs`. The batch
// keeps its copy of each peer's estimate by feeding it every acknowledgement it sends
// with its hold, from ours of the same path when the connection is new: holds raise the
// peer's estimate, and so its own bound, while a steady path with no holds leaves little
// or nothing to hold.
std::uint32_t AckHoldBoundMs(const RoundTripEstimate& peers, std::uint32_t pathRoundTripMs, std::uint32_t limitMs);

}  // namespace roomservice::server::datagram_batch
