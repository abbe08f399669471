#include "roomservice/server/Listener.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "roomservice/protocol/PeerLiveness.h"
#include "roomservice/server/DatagramBatch.h"

namespace roomservice::server {

using namespace protocol;

namespace {
constexpr std::uint64_t TICK_MS = 100;
constexpr std::uint64_t IDLE_CHECK_MS = 1000;
constexpr int MAX_EVENTS_PER_ROUND = 20000;
constexpr int SOCKET_BUFFER_BYTES = 4 * 1024 * 1024;
// ENet reassembles messages up to a few times the message limit, so that the decoder can
// answer a somewhat oversized one and the connection goes on. ENet refuses larger ones as
// they start, which leaves that reliable channel stuck: such a sender is told and disconnected.
constexpr std::size_t PACKET_LIMIT_FACTOR = 4;
constexpr std::size_t SMALLEST_PACKET_LIMIT = 1500;

std::string IpText(const ENetAddress& address) {
  char ip[64] = {0};
  enet_address_get_host_ip(&address, ip, sizeof(ip));
  return ip;
}

const char* ReasonText(DisconnectReason reason) {
  switch (reason) {
    case DisconnectReason::TimedOut: return "timed out";
    case DisconnectReason::ServerShutdown: return "server shutdown";
    case DisconnectReason::OperationLimit: return "message limit exceeded";
    case DisconnectReason::MaxClients: return "server full";
    case DisconnectReason::InvalidAuthentication: return "invalid authentication";
    case DisconnectReason::InvalidRegion: return "invalid region";
    case DisconnectReason::ServerLogic: return "closed by the server";
  }
  return "unknown";
}
}  // namespace

std::size_t Listener::PacketLimit(const ServerConfig& config) {
  return std::clamp(config.maxMessageBytes * PACKET_LIMIT_FACTOR, SMALLEST_PACKET_LIMIT, MAX_MESSAGE_BYTES);
}

Listener::Listener(ServerContext& context, int index)
    : context(context),
      index(index),
      roles(*this, context, index),
      datagrams(context.config, PacketLimit(context.config)),
      logLimiter(context.config.logIntervalMs) {}

Listener::~Listener() {
  if (!host) return;
  if (context.config.batchDatagrams) datagram_batch::Release(Socket());
  host->peerCount = allocatedSlots;  // ENet frees every slot it allocated
  enet_host_destroy(host);
}

bool Listener::Open(std::uint16_t port, std::string& error) {
  ENetAddress address{};
  if (enet_address_set_host(&address, context.config.bindAddress.c_str()) != 0) {
    error = "cannot resolve bind address " + context.config.bindAddress;
    return false;
  }
  address.port = port;
  const int maximum = static_cast<int>(ENET_PROTOCOL_MAXIMUM_PEER_ID);
  const bool greeterOnly = index == 0 && context.config.listenerCount > 1;
  const int peers = greeterOnly ? maximum : std::clamp(context.config.peersPerListener, 1, maximum);
  host = enet_host_create(&address, static_cast<std::size_t>(peers), CHANNEL_COUNT, 0, 0);
  if (!host) {
    error = "cannot listen on " + context.config.bindAddress + ":" + std::to_string(port);
    return false;
  }
  // ENet reassembles nothing beyond PacketLimit (the intercept answers such a start with an
  // error), and a peer parks at most this much unfinished data.
  host->maximumPacketSize = PacketLimit(context.config);
  if (context.config.maxUnfinishedBytesPerPeer > 0) host->maximumWaitingData = context.config.maxUnfinishedBytesPerPeer;
  // ENet itself ignores connects from an address beyond this many peers on this host
  // (half-open ones included), without a word; the quota over all listeners, which the
  // client hears of, is in HandleConnect. ENet's bound leaves room for that answer.
  if (context.config.maxConnectionsPerAddress > 0)
    host->duplicatePeers = std::min<std::size_t>(
        context.config.maxConnectionsPerAddress + std::max<std::size_t>(context.config.maxHandshakesPerAddress, 1),
        ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host->intercept = &Listener::InterceptDatagram;
  if (context.config.batchDatagrams) {
    datagram_batch::Options batching;
    batching.host = host;
    batching.ackHoldMs = context.config.ackHoldMs;
    datagram_batch::Register(Socket(), batching);
  }
  allocatedSlots = host->peerCount;
  watches.assign(allocatedSlots, PeerWatch{});
  NarrowSlots();
  // Thousands of clients send in bursts; a larger socket buffer rides out a busy moment
  // of this thread instead of dropping datagrams (the kernel caps it at rmem_max).
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, SOCKET_BUFFER_BYTES);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, SOCKET_BUFFER_BYTES);
  ENetAddress bound{};
  enet_socket_get_address(host->socket, &bound);
  boundPort = bound.port;
  context.loads[index]->port = boundPort;
  return true;
}

int Listener::Socket() const { return static_cast<int>(host->socket); }

void Listener::Announce() const {
  spdlog::info("listener {} serving on {}:{}", index, context.config.bindAddress, boundPort);
}

void Listener::ServiceRound() {
  ServeOnThisThread();
  const std::uint64_t nowMs = ServerContext::NowMs();
  ENetEvent event;
  int handled = 0;
  auto handle = [&] {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE: HandleReceive(event.peer, event.packet, event.channelID); break;
      case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    ++handled;
  };
  int result = 0;
  if (nowMs >= handshakesUntilMs) {
    // Without an event to fill, ENet reads every datagram waiting (up to 256) in one call
    // and queues the events; with one it stops at the first event, and each call walks
    // all peer slots to send, so the cost per event would be O(peers). Here a round walks
    // them three times (before and after reading, and the flush), whatever it received.
    result = enet_host_service(host, nullptr, 0);
    while (handled < MAX_EVENTS_PER_ROUND && enet_host_check_events(host, &event) > 0) handle();
  } else {
    // While a handshake may finish, one event at a time: without an event ENet marks a
    // newly connected peer connected only once its event is taken, and drops the message
    // that came in the same datagram as the handshake's last step, which the client then
    // sends again only after its resend time. The round still reads all that waits.
    while (handled < MAX_EVENTS_PER_ROUND && (result = enet_host_service(host, &event, 0)) > 0) {
      handle();
      while (handled < MAX_EVENTS_PER_ROUND && enet_host_check_events(host, &event) > 0) handle();
    }
  }
  if (result < 0) spdlog::error("listener {}: ENet service failed", index);
  ServeWebSockets(false);
  ActOnDatagrams();
  Tick(ServerContext::NowMs());
  // Replies go out now, not at the next round after a wait; a round that queued nothing
  // (acknowledgements only, which ENet has sent already) skips the walk.
  if (sendsQueued) {
    sendsQueued = false;
    enet_host_flush(host);
  }
  datagram_batch::EndRound(Socket());
}

bool Listener::HasPendingDatagrams() const { return datagram_batch::HasPending(Socket()); }

int Listener::MsUntilAckDue() const { return datagram_batch::MsUntilAckDue(Socket()); }

void Listener::HandleConnect(ENetPeer* peer) {
  const std::uint64_t nowMs = ServerContext::NowMs();
  const std::string ip = IpText(peer->address);
  auto session = std::make_unique<Session>(
      peer, context.nextSessionId.fetch_add(1), ip, ip + ":" + std::to_string(peer->address.port),
      RateLimiter(context.config.maxMessagesPerSecond, context.config.messageBurst, nowMs), nowMs);
  peer->data = session.get();
  enet_peer_timeout(peer, 0, context.config.peerTimeoutMs, context.config.peerTimeoutMs);
  // WatchPeers drops a peer silent for the time-out itself (PeerLiveness.h).
  enet_peer_ping_interval(peer, PingIntervalFor(context.config.peerTimeoutMs));
  Admit(std::move(session));
}

void Listener::Admit(std::unique_ptr<Session> session) {
  Session& ref = *session;
  sessions.emplace(ref.id, std::move(session));
  ListenerLoad& load = *context.loads[index];
  load.sessions.fetch_add(1);
  // Redeem one promise (a client routed here has most likely just arrived).
  int promised = load.promised.load();
  while (promised > 0 && !load.promised.compare_exchange_weak(promised, promised - 1)) {
  }
  const std::size_t connected = context.connectedPeers.fetch_add(1) + 1;
  ref.addressCounted = context.connectionsPerAddress.TryAcquire(ref.ip);
  if (!ref.addressCounted) {
    // One address trying again and again: its refusals are logged at the warning rate,
    // not two lines each.
    ref.logged = false;
    Warn(ref, "connections", "too many connections from this address; refused");
    return Disconnect(ref, DisconnectReason::MaxClients);
  }
  spdlog::info("connection {} from {} on listener {}{}", ref.id, ref.address, index,
               ref.webSocket ? " (WebSocket)" : "");
  if (connected > context.config.maxClients) Disconnect(ref, DisconnectReason::MaxClients);
}

void Listener::HandleReceive(ENetPeer* peer, ENetPacket* packet, std::uint8_t channel) {
  Session* session = static_cast<Session*>(peer->data);
  if (session) Receive(*session, packet->data, packet->dataLength, channel == CHANNEL_RELIABLE, ServerContext::NowMs());
  enet_packet_destroy(packet);
}

void Listener::Receive(Session& session, const std::uint8_t* data, std::size_t size, bool reliable,
                       std::uint64_t nowMs) {
  if (session.closing) return;
  ListenerMetrics& metrics = context.metrics.Of(index);
  metrics.messagesIn.Add();
  if (!session.limiter.Take(nowMs)) {
    metrics.Refused(RefusalCause::RateLimited);
    Warn(session, "messages", "sends too many messages; disconnecting");
    Disconnect(session, DisconnectReason::OperationLimit);
    return;
  }
  DecodeResult decoded = Decode(data, size, context.config.maxMessageBytes);
  if (!decoded.ok) {
    Warn(session, "refused", "refused message (" + decoded.error + ")");
    SendError(session, decoded.requestId, static_cast<MessageType>(decoded.rawType),
              decoded.tooLarge ? ReturnCode::MessageTooLarge : ReturnCode::InvalidMessage,
              "Invalid message: " + decoded.error);
    return;
  }
  roles.Dispatch(session, decoded.message, reliable, nowMs);
}

void Listener::HandleDisconnect(ENetPeer* peer) {
  Session* session = static_cast<Session*>(peer->data);
  peer->data = nullptr;
  if (session) Forget(*session);
}

void Listener::Forget(Session& sessionRef) {
  Session* session = &sessionRef;
  if (session->peer) session->peer->data = nullptr;
  if (session->webSocket) session->webSocket->session = nullptr;
  const std::uint64_t nowMs = ServerContext::NowMs();
  roles.SessionGone(*session, nowMs);
  const std::uint64_t seconds = (nowMs - session->connectedAtMs) / 1000;
  static const char* ROLE_NAMES[] = {"no role", "name server", "master server", "game server"};
  if (session->logged)
    spdlog::info("connection {} from {} ({}{}{}) closed after {} s{}{}{}", session->id, session->address,
                 ROLE_NAMES[static_cast<int>(session->role)], session->userId.empty() ? "" : ", user ", session->userId,
                 seconds, session->closing ? " by the server (" : "", session->closeReason,
                 session->closing ? ")" : "");
  context.loads[index]->sessions.fetch_sub(1);
  context.connectedPeers.fetch_sub(1);
  if (session->addressCounted) context.connectionsPerAddress.Release(session->ip);
  sessions.erase(session->id);
}

void Listener::Tick(std::uint64_t nowMs) {
  if (nowMs - lastTickMs >= TICK_MS) {
    lastTickMs = nowMs;
    sendsQueued = true;  // rooms and peer checks may queue notices and disconnects
    WatchPeers(nowMs);
  }
  roles.Tick(nowMs);
  if (nowMs - lastIdleCheckMs >= IDLE_CHECK_MS) {
    lastIdleCheckMs = nowMs;
    // Promises of clients that never came expire; routing needs them only for a moment.
    context.loads[index]->promised = 0;
    datagrams.Prune(nowMs);
    ReturnMemoryIfIdle();
    for (auto& [id, session] : sessions) {
      // One that never said who it is, or a name-server one that lingers after its answer.
      const std::uint64_t limit = Roles::RoleTimeLimitMs(session->role);
      if (limit > 0 && nowMs - session->connectedAtMs > limit) Disconnect(*session, DisconnectReason::ServerLogic);
    }
  }
}

void Listener::Send(Session& to, const Message& message, bool reliable) {
  encodeBuffer.clear();
  EncodeInto(message, encodeBuffer);
  if (to.webSocket) return SendWebSocket(to, EncodedForWebSockets());
  sendsQueued = true;
  ENetPacket* packet =
      enet_packet_create(encodeBuffer.data(), encodeBuffer.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  if (enet_peer_send(to.peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0)
    enet_packet_destroy(packet);
  else context.metrics.Of(index).messagesOut.Add();
}

void Listener::Broadcast(const std::vector<Session*>& to, const Message& message, bool reliable) {
  if (to.empty()) return;
  sendsQueued = true;
  encodeBuffer.clear();
  EncodeInto(message, encodeBuffer);
  ENetPacket* packet =
      enet_packet_create(encodeBuffer.data(), encodeBuffer.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  std::uint64_t sent = 0;
  WebSocketLink::Bytes webSocketCopy;  // one copy for all WebSocket sessions, if any
  for (Session* session : to) {
    if (session->webSocket) {
      if (!webSocketCopy) webSocketCopy = EncodedForWebSockets();
      SendWebSocket(*session, webSocketCopy);
      continue;
    }
    if (enet_peer_send(session->peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) == 0) ++sent;
  }
  context.metrics.Of(index).messagesOut.Add(sent);
  // ENet owns the packet once a peer holds it; nobody took it, so it is ours to free.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void Listener::SendError(Session& to, std::uint32_t requestId, MessageType requestType, ReturnCode code,
                         const std::string& text) {
  context.metrics.Of(index).Refused(code);
  Send(to, ErrorReply{requestId, static_cast<std::uint8_t>(requestType), static_cast<std::int16_t>(code), text}, true);
}

void Listener::Disconnect(Session& session, DisconnectReason reason) {
  if (session.closing) return;
  session.closing = true;
  session.closeReason = ReasonText(reason);
  if (session.webSocket) return session.webSocket->Close(WebSocketLink::CloseCodeFor(reason));
  sendsQueued = true;
  // Queued replies (an error saying why) still go out before the disconnect.
  enet_peer_disconnect_later(session.peer, static_cast<enet_uint32>(reason));
}

void Listener::BeginShutdown() {
  ServeOnThisThread();
  roles.Shutdown();
  for (auto& [id, session] : sessions) {
    session->closing = true;
    if (session->webSocket) session->webSocket->Close(WebSocketLink::CloseCodeFor(DisconnectReason::ServerShutdown));
    else enet_peer_disconnect(session->peer, static_cast<enet_uint32>(DisconnectReason::ServerShutdown));
  }
  enet_host_flush(host);
  datagram_batch::Flush(Socket());
}

bool Listener::ShutdownRound() {
  ServeOnThisThread();
  ENetEvent event;
  while (!sessions.empty() && enet_host_service(host, &event, 0) > 0) {
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) HandleDisconnect(event.peer);
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
  ServeWebSockets(true);
  datagram_batch::EndRound(Socket());
  return sessions.empty();
}

void Listener::FinishShutdown() {
  enet_host_flush(host);
  datagram_batch::Flush(Socket());
  if (context.config.ackHoldMs > 0 && context.config.batchDatagrams) {
    const datagram_batch::AckStats acks = datagram_batch::AckStatsOf(Socket());
    spdlog::info("listener {} stopped; acknowledgements: {} held, {} rode in another datagram, {} went alone", index,
                 acks.held, acks.merged, acks.deadline);
    return;
  }
  spdlog::info("listener {} stopped", index);
}

}  // namespace roomservice::server
