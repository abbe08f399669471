#pragma once
// Batched datagram I/O for the listeners' ENet sockets: ENet reads and sends one datagram
// per system call (enet_socket_receive / enet_socket_send). This file defines those two
// functions for the process, so ENet's own calls come here: on a socket registered as
// batched, receives are served from one recvmmsg of up to BATCH datagrams, and sends are
// gathered and go out with one sendmmsg when the batch is full or the listener flushes at
// the end of its round. Every other socket (clients in the same process) goes straight to
// ENet's own functions.
//
// A batched socket is used by the one thread that serves its listener only.

#include <cstddef>

namespace roomservice::server::datagram_batch {

constexpr std::size_t BATCH = 32;

// Makes a socket batched (before any thread uses it); Release when it is closed.
void Register(int socket);
void Release(int socket);
// Sends what is gathered for the socket now.
void Flush(int socket);
// The listener's round is over: what is gathered goes out, and the next round reads the
// socket afresh. Within a round, a read that found fewer datagrams than a batch has emptied
// the socket, so the round reads no more (what comes later makes the socket readable and
// waits for the next round) and spares the system call that would only find it empty.
void EndRound(int socket);
// Datagrams read from the kernel that ENet has not taken yet: the socket will not show
// them as readable, so its listener needs another round.
bool HasPending(int socket);

}  // namespace roomservice::server::datagram_batch
