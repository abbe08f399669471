#pragma once
// Settings of one binquake-roomd process. Every limit here is applied on top of the wire
// format's hard caps (protocol/Limits.h); the defaults suit real players, and tests shrink
// the time-outs so failure paths run in seconds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "roomservice/protocol/Limits.h"
#include "roomservice/server/ClusterConfig.h"

namespace roomservice::server {

struct ServerConfig {
  // Where to listen. `port` is the well-known entry (name server); the other listeners take
  // the ports after it, or ephemeral ports when internalPortBase is 0 (tests).
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 5070;  // 0: ephemeral (tests read it from the port file)
  int internalPortBase = -1;  // -1: port + 1, port + 2, ...; 0: ephemeral
  std::string publicHost;     // host advertised for hops to other listeners; "" = the host the client used

  // Each listener is one ENet host, served by one of the service threads; every listener
  // serves every role. One host holds at most 4095 peers, so capacity is listenerCount *
  // peersPerListener. ENet walks a host's peer slots on every service call; the listener
  // keeps the walk to the slots in use (Listener.h), but a host's peers still cost every
  // round of it, so several hosts spread the walks over the service threads. With
  // several listeners the entry one, which only greets newcomers (name server), has 4095
  // slots: a burst of arrivals would otherwise find it full, and ENet ignores a connect it
  // has no slot for, so the client tries again only after its first retransmission time.
  int listenerCount = 16;
  int peersPerListener = 1000;
  // Threads serving the listeners (each listener on one of them, in turn): a thread sleeps
  // until one of its listeners has datagrams, and a busy one reads many per round, so a
  // few threads relay with less CPU than one per listener, which wake each other all the
  // time. At most listenerCount are used.
  int serviceThreads = 4;
  // After a round that found datagrams, a service thread lets this long pass before the
  // next, so that a busy thread reads, handles and sends them in batches (fewer peer walks,
  // system calls and wake-ups per event) at the price of at most this much added latency.
  // 0: serve whatever arrives at once.
  std::uint32_t serviceRoundGapUs = 500;
  // Listener sockets read up to 32 datagrams per system call and send a round's datagrams
  // together (recvmmsg / sendmmsg under ENet, DatagramBatch.h).
  bool batchDatagrams = true;
  // With batched datagrams: the longest an acknowledgement-only datagram waits to ride in
  // the next datagram to the same peer, in ms (DatagramBatch.h); each peer's hold is also
  // kept within the margin of its resend timer, so that it causes no resend. 0: sent at once.
  std::uint32_t ackHoldMs = 0;
  std::size_t maxClients = 15000;  // connections over all listeners; beyond it: refused
  // The WebSocket door (WebSocketDoor.h): a TCP port for clients without UDP, whose path
  // names the listener (ws://HOST:wsPort/PORT). 0: none. Its own I/O threads do the socket
  // work; every session is still served by its listener's thread.
  std::uint16_t wsPort = 0;
  int wsThreads = 2;
  // PEM files of its TLS certificate (chain) and key: wss:// instead of ws://. Both or none.
  std::string wsTlsCert;
  std::string wsTlsKey;

  std::vector<std::string> regions = {"eu"};
  char nodeTag = '0';  // second character after the region code in the region text
  std::string appId;   // "" accepts any application id

  // Rooms.
  std::size_t maxRooms = 20000;
  int maxPlayersPerRoom = 16;
  int maxObjectsPerRoom = 512;
  std::int32_t maxPlayerTtlMs = 10 * 60 * 1000;
  std::int32_t maxEmptyRoomTtlMs = 10 * 60 * 1000;

  // Message checks.
  std::size_t maxMessageBytes = 4096;
  std::size_t maxPropertyBytes = 2048;  // one player's whole property table, encoded
  std::size_t maxNicknameBytes = protocol::DEFAULT_NICKNAME_BYTES;
  std::size_t maxRoomNameBytes = protocol::DEFAULT_ROOM_NAME_BYTES;
  double maxMessagesPerSecond = 120;  // sustained, per connection
  double messageBurst = 240;          // messages allowed at once above the rate

  // Datagrams as ENet receives them, before any message is made of them, per source
  // (address and port; pings, acknowledgements and fragments included). Each rate is per
  // second, and twice the rate may come at once.
  double maxDatagramsPerSecond = 600;
  double maxCommandsPerSecond = 2000;
  double maxBytesPerSecond = 256 * 1024;

  // Memory one peer may hold. Unfinished fragmented messages per peer and per listener
  // (beyond the listener's cap the peer with the oldest unfinished data is cut off), and
  // replies queued for a peer that does not read them.
  std::size_t maxUnfinishedBytesPerPeer = 64 * 1024;
  std::size_t maxUnfinishedBytesPerListener = 8 * 1024 * 1024;
  std::size_t maxQueuedBytesPerPeer = 512 * 1024;

  // Connections. Per source address over all listeners; half-open ones (the ENet handshake
  // not finished) per listener, per source address and how long they may take. Newcomers
  // push out the oldest half-open connection, so a flood cannot keep them out.
  std::size_t maxConnectionsPerAddress = 64;
  std::size_t maxHandshakesPerAddress = 16;
  std::size_t maxHandshakesPerListener = 1024;
  std::uint32_t handshakeTimeoutMs = 2000;

  // Rooms one user (ticket) and one source address may have open at once.
  std::size_t maxRoomsPerUser = 8;
  std::size_t maxRoomsPerAddress = 256;
  // Live random tickets this node keeps, and those issued to one source address: beyond
  // its cap a source's own oldest ticket goes, so one source's churn never pushes out
  // another's (0: no cap per address). Signed tickets are not kept at all.
  std::size_t maxTickets = 500000;
  std::size_t maxTicketsPerAddress = 256;

  // Warnings about one source: one line per cause per interval, with the count of the others.
  std::uint32_t logIntervalMs = 10000;

  // Time.
  std::uint32_t peerTimeoutMs = 10000;  // a silent peer is dropped after this
  std::uint32_t lobbyUpdateMs = 1000;   // lobby room lists are refreshed this often
  std::uint32_t ticketLifetimeSeconds = 24 * 3600;
  std::uint32_t shutdownGraceMs = 500;  // time given to disconnect notices on shutdown

  // A region shared with other nodes through Redis; off (one process) by default.
  ClusterConfig cluster;
};

}  // namespace roomservice::server
