#pragma once
// One ENet host, served by one ServiceThread (which may serve other listeners too): the
// transport of the room service. It keeps a Session for each connected peer, meters what each
// peer may cost (TransportGuard.cpp), and sends and disconnects for the roles. Every listener
// serves every role (Roles.h): a connection's first message makes it a name-server,
// master-server or game-server session. Rooms created on a listener live on it, so all traffic
// of a room stays on one thread without locks; the listeners share only the ServerContext
// (directory, tickets, load figures).
//
// Sessions that came through the WebSocket door (WebSocketDoor.h) join the same listener
// through its inbox and are served here alike (WebSocketSessions.cpp); only Send, Disconnect
// and the transport guard tell the two transports apart.
//
// Costs: one UDP socket per listener; at most peersPerListener (<= 4095) connections each.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomservice/protocol/MessageCodec.h"
#include "roomservice/server/DatagramGuard.h"
#include "roomservice/server/LogLimiter.h"
#include "roomservice/server/Roles.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"
#include "roomservice/server/WebSocketInbox.h"
#include "roomservice/server/WebSocketLink.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;
struct _ENetEvent;
struct _ENetAddress;

namespace roomservice::server {

class Listener final : public RoomHost {
 public:
  Listener(ServerContext& context, int index);
  ~Listener() override;

  // Creates the ENet host on the given port (0: ephemeral). Returns false with a reason.
  bool Open(std::uint16_t port, std::string& error);
  std::uint16_t Port() const { return boundPort; }
  int Index() const { return index; }
  int Socket() const;  // to wait on; readable when datagrams wait for a service round
  // The inbox the WebSocket door hands this listener's sessions to (made on first use,
  // before the threads start), and its descriptor to wait on beside Socket(); -1: no door.
  WebSocketInbox& WebSocketSessions();
  int WebSocketWakeFd() const { return webSocketInbox ? webSocketInbox->Fd() : -1; }
  // Largest message taken in, in bytes: a few times the message limit (see Listener.cpp).
  static std::size_t PacketLimit(const ServerConfig& config);
  void Announce() const;

  // Only ever on the one thread that serves this listener. A round reads what has arrived,
  // handles its events and sends the replies.
  void ServiceRound();
  // Datagrams already read from the socket and not yet handled: another round is due even
  // though the socket does not show them.
  bool HasPendingDatagrams() const;
  // Milliseconds until a held acknowledgement must go out (0: now), -1 when none is held:
  // a round is due by then even if nothing arrives.
  int MsUntilAckDue() const;
  // Closes the rooms and tells every client; then rounds until all are gone (true) or the
  // caller's grace is over, then the last notices are sent.
  void BeginShutdown();
  bool ShutdownRound();
  void FinishShutdown();

  // RoomHost
  void Send(Session& to, const protocol::Message& message, bool reliable) override;
  void Broadcast(const std::vector<Session*>& to, const protocol::Message& message, bool reliable) override;
  void SendError(Session& to, std::uint32_t requestId, protocol::MessageType requestType, protocol::ReturnCode code,
                 const std::string& text) override;
  void Disconnect(Session& session, protocol::DisconnectReason reason) override;
  const ServerConfig& Config() const override { return context.config; }
  RoomDirectory& Directory() override { return *context.directory; }

 private:
  void HandleConnect(_ENetPeer* peer);
  void HandleReceive(_ENetPeer* peer, _ENetPacket* packet, std::uint8_t channel);
  void HandleDisconnect(_ENetPeer* peer);
  // A new connection of either transport: counted, checked against the quotas, logged.
  void Admit(std::unique_ptr<Session> session);
  // One message of a session: metered, decoded, dispatched to the roles.
  void Receive(Session& session, const std::uint8_t* data, std::size_t size, bool reliable, std::uint64_t nowMs);
  // A message started beyond PacketLimit: told, and disconnected.
  void RefuseOversized(Session& session);
  void Forget(Session& session);  // a connection is gone: its roles' hooks, its counts
  void Tick(std::uint64_t nowMs);

  // What a peer may cost (TransportGuard.cpp): every datagram is counted before ENet reads
  // it, half-open connections are bounded in number and time, and a peer holding too much
  // memory (unfinished messages, replies it does not read) is cut off.
  static int InterceptDatagram(_ENetHost* host, _ENetEvent* event);
  int Intercept();
  void ServeOnThisThread();
  void AdmitHandshake(const _ENetAddress& from, std::uint32_t connectId, std::uint64_t nowMs);
  void ActOnDatagrams();
  // ENet walks host->peerCount slots on every service call, used or not. The listener keeps
  // that count just above the highest slot in use (a connect request widens it to the free
  // slot ENet will take), so a round costs what the connected peers cost, not what the host
  // could hold; allocatedSlots is what the host was created with.
  void WidenSlotsFor(std::size_t slot);
  void NarrowSlots();
  void WatchPeers(std::uint64_t nowMs);
  void CapUnfinished(std::uint64_t nowMs);
  // Resets the peer at once (no further datagram of it is read) after telling it why.
  void CutOff(Session& session, protocol::DisconnectReason reason, const char* cause);
  // A warning about a source, at most one line per cause per interval (LogLimiter).
  void Warn(const Session& session, const char* cause, const std::string& text);
  void ReturnMemoryIfIdle();

  // WebSocket sessions (WebSocketSessions.cpp). A round takes what the door handed over;
  // while shutting down only their ends count.
  void ServeWebSockets(bool shuttingDown);
  void OpenWebSocketSession(const std::shared_ptr<WebSocketLink>& link, std::uint64_t nowMs);
  void SendWebSocket(Session& to, const WebSocketLink::Bytes& message);
  WebSocketLink::Bytes EncodedForWebSockets() const;

  ServerContext& context;
  const int index;
  _ENetHost* host = nullptr;
  std::size_t allocatedSlots = 0;
  std::uint16_t boundPort = 0;
  std::unordered_map<std::uint64_t, std::unique_ptr<Session>> sessions;
  Roles roles;  // declared after the sessions, so it goes first: its rooms and lobbies point at them
  std::uint64_t lastTickMs = 0;
  std::uint64_t lastIdleCheckMs = 0;
  std::vector<std::uint8_t> encodeBuffer;
  bool sendsQueued = false;             // packets or disconnects queued since the last flush
  std::uint64_t handshakesUntilMs = 0;  // a handshake may be under way until then

  // Transport guard state.
  struct PeerWatch {
    std::uint32_t connectId = 0;  // the connection the times below belong to
    std::uint64_t handshakeSinceMs = 0;
    std::uint64_t waitingSinceMs = 0;  // since when it holds unfinished data (0: none)
  };
  struct Flagged {
    _ENetPeer* peer;
    std::uint32_t connectId;
  };
  DatagramGuard datagrams;
  LogLimiter logLimiter;
  std::vector<PeerWatch> watches;  // by peer slot
  std::vector<Flagged> floods;     // over their datagram limits: cut off after the round
  std::vector<Flagged> oversized;  // started a message too large for ENet to take
  std::size_t sessionsAtLastTrim = 0;
  bool memoryToReturn = false;
  bool fragmentsArrived = false;
  std::uint64_t lastUnfinishedCheckMs = 0;

  std::unique_ptr<WebSocketInbox> webSocketInbox;
  std::vector<WebSocketEvent> webSocketEvents;  // of the round, reused
};

}  // namespace roomservice::server
