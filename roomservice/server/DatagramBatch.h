#pragma once
// Batched datagram I/O for the listeners' ENet sockets: ENet reads and sends one datagram
// per system call (enet_socket_receive / enet_socket_send). This file defines those two
// functions for the process, so ENet's own calls come here: on a socket registered as
// batched, receives are served from one recvmmsg of up to BATCH datagrams, and sends are
// gathered and go out with one sendmmsg when the batch is full or the listener flushes at
// the end of its round. Every other socket (clients in the same process) goes straight to
// ENet's own functions.
//
// With a hold (Options::ackHoldMs), acknowledgement-only datagrams wait for the next
// datagram to their peer (HeldAcks.h).
//
// A batched socket is used by the one thread that serves its listener only.

#include <cstddef>
#include <cstdint>

#include "roomservice/server/HeldAcks.h"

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

}  // namespace roomservice::server::datagram_batch
