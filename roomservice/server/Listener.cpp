#include "roomservice/server/Listener.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "roomservice/protocol/PeerLiveness.h"
#include "roomservice/server/DatagramBatch.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

namespace {
constexpr std::uint64_t TICK_MS = 100;
constexpr std::uint64_t IDLE_CHECK_MS = 1000;
// A connection that has not said who it is after this long is dropped, and so is a
// name-server connection that lingers after its answer.
constexpr std::uint64_t UNIDENTIFIED_LIMIT_MS = 10000;
constexpr std::uint64_t NAME_SESSION_LIMIT_MS = 30000;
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

std::size_t PacketLimit(const ServerConfig& config) {
    return std::clamp(config.maxMessageBytes * PACKET_LIMIT_FACTOR, SMALLEST_PACKET_LIMIT, MAX_MESSAGE_BYTES);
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

Listener::Listener(ServerContext& context, int index)
    : context(context), index(index), datagrams(context.config, PacketLimit(context.config)),
      logLimiter(context.config.logIntervalMs) {}

Listener::~Listener() {
    if (!host) return;
    if (context.config.batchDatagrams) datagram_batch::Release(Socket());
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
    if (context.config.batchDatagrams) datagram_batch::Register(Socket());
    watches.assign(host->peerCount, PeerWatch{});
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
    ActOnDatagrams();
    Tick(ServerContext::NowMs());
    // Replies go out now, not at the next round after a wait; a round that queued nothing
    // (acknowledgements only, which ENet has sent already) skips the walk.
    if (sendsQueued) {
        sendsQueued = false;
        enet_host_flush(host);
    }
    datagram_batch::Flush(Socket());
}

bool Listener::HasPendingDatagrams() const { return datagram_batch::HasPending(Socket()); }

void Listener::HandleConnect(ENetPeer* peer) {
    const std::uint64_t nowMs = ServerContext::NowMs();
    const std::string ip = IpText(peer->address);
    auto session = std::make_unique<Session>(
        peer, context.nextSessionId.fetch_add(1), ip, ip + ":" + std::to_string(peer->address.port),
        RateLimiter(context.config.maxMessagesPerSecond, context.config.messageBurst, nowMs), nowMs);
    Session& ref = *session;
    peer->data = &ref;
    enet_peer_timeout(peer, 0, context.config.peerTimeoutMs, context.config.peerTimeoutMs);
    // WatchPeers drops a peer silent for the time-out itself (PeerLiveness.h).
    enet_peer_ping_interval(peer, PingIntervalFor(context.config.peerTimeoutMs));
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
    spdlog::info("connection {} from {} on listener {}", ref.id, ref.address, index);
    if (connected > context.config.maxClients) Disconnect(ref, DisconnectReason::MaxClients);
}

void Listener::HandleReceive(ENetPeer* peer, ENetPacket* packet, std::uint8_t channel) {
    Session* session = static_cast<Session*>(peer->data);
    const std::uint64_t nowMs = ServerContext::NowMs();
    if (!session || session->closing) {
        enet_packet_destroy(packet);
        return;
    }
    if (!session->limiter.Take(nowMs)) {
        enet_packet_destroy(packet);
        Warn(*session, "messages", "sends too many messages; disconnecting");
        Disconnect(*session, DisconnectReason::OperationLimit);
        return;
    }
    DecodeResult decoded = Decode(packet->data, packet->dataLength, context.config.maxMessageBytes);
    enet_packet_destroy(packet);
    if (!decoded.ok) {
        Warn(*session, "refused", "refused message (" + decoded.error + ")");
        SendError(*session, decoded.requestId, static_cast<MessageType>(decoded.rawType),
                  decoded.tooLarge ? ReturnCode::MessageTooLarge : ReturnCode::InvalidMessage,
                  "Invalid message: " + decoded.error);
        return;
    }
    Dispatch(*session, decoded.message, channel == CHANNEL_RELIABLE);
}

void Listener::Dispatch(Session& session, Message& message, bool reliable) {
    const MessageType type = TypeOf(message);
    auto refuse = [&](std::uint32_t requestId, const std::string& text) {
        SendError(session, requestId, type, ReturnCode::NotAllowed, text);
    };
    const bool master = session.role == SessionRole::MasterServer;
    Room* room = session.role == SessionRole::GameServer ? session.room : nullptr;

    switch (type) {
        case MessageType::Authenticate: {
            auto& request = std::get<Authenticate>(message);
            if (session.role != SessionRole::None) return refuse(request.requestId, "Already authenticated");
            return HandleAuthenticate(session, request);
        }
        case MessageType::JoinGame: {
            auto& request = std::get<JoinGame>(message);
            if (session.role != SessionRole::None) return refuse(request.requestId, "This connection is in use");
            return HandleJoinGame(session, request);
        }
        case MessageType::JoinLobby: {
            auto& request = std::get<JoinLobby>(message);
            if (!master) return refuse(request.requestId, "Lobbies are on the master server");
            return HandleJoinLobby(session, request);
        }
        case MessageType::LeaveLobby: {
            auto& request = std::get<LeaveLobby>(message);
            if (!master) return refuse(request.requestId, "Lobbies are on the master server");
            return HandleLeaveLobby(session, request.requestId);
        }
        case MessageType::CreateRoom: {
            auto& request = std::get<CreateRoom>(message);
            if (!master) return refuse(request.requestId, "Matchmaking is on the master server");
            return HandleCreateRoom(session, request);
        }
        case MessageType::JoinRoom: {
            auto& request = std::get<JoinRoom>(message);
            if (!master) return refuse(request.requestId, "Matchmaking is on the master server");
            return HandleJoinRoom(session, request);
        }
        case MessageType::JoinRandomRoom: {
            auto& request = std::get<JoinRandomRoom>(message);
            if (!master) return refuse(request.requestId, "Matchmaking is on the master server");
            return HandleJoinRandomRoom(session, request);
        }
        case MessageType::LeaveGame: {
            auto& request = std::get<LeaveGame>(message);
            if (session.role != SessionRole::GameServer) return refuse(request.requestId, "Not on a game server");
            return HandleLeaveGame(session, request);
        }
        case MessageType::SetNickname: {
            auto& request = std::get<protocol::SetNickname>(message);
            if (room) return room->SetNickname(session, request);
            if (!master) return refuse(request.requestId, "Not in a room");
            if (request.nickname.size() > context.config.maxNicknameBytes || !HasNoControlCharacters(request.nickname))
                return SendError(session, request.requestId, type, ReturnCode::InvalidArgument,
                                 "Nickname is too long or has control characters");
            session.nickname = request.nickname;
            return;
        }
        default: break;
    }

    if (type >= MessageType::ErrorReply) return refuse(0, "Not a client message");
    if (!room) {
        std::uint32_t requestId = 0;
        if (auto* properties = std::get_if<protocol::SetProperties>(&message)) requestId = properties->requestId;
        if (auto* flags = std::get_if<SetRoomFlags>(&message)) requestId = flags->requestId;
        return refuse(requestId, "Not in a room");
    }
    switch (type) {
        case MessageType::SetProperties: return room->SetProperties(session, std::get<protocol::SetProperties>(message));
        case MessageType::SetRoomFlags: return room->SetFlags(session, std::get<SetRoomFlags>(message));
        case MessageType::RaiseEvent: return room->RaiseEvent(session, std::get<protocol::RaiseEvent>(message), reliable);
        case MessageType::RemoteCall: return room->RemoteCall(session, std::get<protocol::RemoteCall>(message), reliable);
        case MessageType::Instantiate: return room->Instantiate(session, std::get<protocol::Instantiate>(message));
        case MessageType::Destroy: return room->Destroy(session, std::get<protocol::Destroy>(message));
        case MessageType::PoseBatch: return room->Poses(session, std::get<PoseBatch>(message));
        case MessageType::LoadScene: return room->LoadScene(session, std::get<protocol::LoadScene>(message));
        default: return refuse(0, "Unexpected message");
    }
}

void Listener::HandleDisconnect(ENetPeer* peer) {
    Session* session = static_cast<Session*>(peer->data);
    peer->data = nullptr;
    if (session) Forget(*session);
}

void Listener::Forget(Session& sessionRef) {
    Session* session = &sessionRef;
    session->peer->data = nullptr;
    const std::uint64_t nowMs = ServerContext::NowMs();
    if (Room* room = session->room) {
        room->ConnectionLost(*session, nowMs);
        CloseRoomIfDone(room, nowMs);
    }
    RemoveFromLobby(*session);
    const std::uint64_t seconds = (nowMs - session->connectedAtMs) / 1000;
    static const char* ROLE_NAMES[] = {"no role", "name server", "master server", "game server"};
    if (session->logged)
        spdlog::info("connection {} from {} ({}{}{}) closed after {} s{}{}{}", session->id, session->address,
                     ROLE_NAMES[static_cast<int>(session->role)], session->userId.empty() ? "" : ", user ",
                     session->userId, seconds, session->closing ? " by the server (" : "", session->closeReason,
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
        std::vector<Room*> done;
        for (auto& [key, room] : rooms)
            if (room->Tick(nowMs)) done.push_back(room.get());
        for (Room* room : done) CloseRoomIfDone(room, nowMs);
    }
    if (nowMs - lastLobbyMs >= context.config.lobbyUpdateMs) {
        lastLobbyMs = nowMs;
        RefreshLobbies();
    }
    if (nowMs - lastIdleCheckMs >= IDLE_CHECK_MS) {
        lastIdleCheckMs = nowMs;
        // Promises of clients that never came expire; routing needs them only for a moment.
        context.loads[index]->promised = 0;
        datagrams.Prune(nowMs);
        ReturnMemoryIfIdle();
        for (auto& [id, session] : sessions) {
            const std::uint64_t age = nowMs - session->connectedAtMs;
            if ((session->role == SessionRole::None && age > UNIDENTIFIED_LIMIT_MS) ||
                (session->role == SessionRole::NameServer && age > NAME_SESSION_LIMIT_MS))
                Disconnect(*session, DisconnectReason::ServerLogic);
        }
    }
}

void Listener::Send(Session& to, const Message& message, bool reliable) {
    sendsQueued = true;
    encodeBuffer.clear();
    EncodeInto(message, encodeBuffer);
    ENetPacket* packet = enet_packet_create(encodeBuffer.data(), encodeBuffer.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    if (enet_peer_send(to.peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet) < 0)
        enet_packet_destroy(packet);
}

void Listener::Broadcast(const std::vector<Session*>& to, const Message& message, bool reliable) {
    if (to.empty()) return;
    sendsQueued = true;
    encodeBuffer.clear();
    EncodeInto(message, encodeBuffer);
    ENetPacket* packet = enet_packet_create(encodeBuffer.data(), encodeBuffer.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    for (Session* session : to) enet_peer_send(session->peer, reliable ? CHANNEL_RELIABLE : CHANNEL_UNRELIABLE, packet);
    // ENet owns the packet once a peer holds it; nobody took it, so it is ours to free.
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void Listener::SendError(Session& to, std::uint32_t requestId, MessageType requestType, ReturnCode code,
                         const std::string& text) {
    Send(to, ErrorReply{requestId, static_cast<std::uint8_t>(requestType), static_cast<std::int16_t>(code), text},
         true);
}

void Listener::Disconnect(Session& session, DisconnectReason reason) {
    if (session.closing) return;
    session.closing = true;
    session.closeReason = ReasonText(reason);
    sendsQueued = true;
    // Queued replies (an error saying why) still go out before the disconnect.
    enet_peer_disconnect_later(session.peer, static_cast<enet_uint32>(reason));
}

void Listener::BeginShutdown() {
    ServeOnThisThread();
    std::vector<std::string> keys;
    for (auto& [key, room] : rooms) keys.push_back(key);
    for (const std::string& key : keys) {
        rooms.at(key)->CloseForShutdown();
        CloseRoom(key, "server shutdown");
    }
    for (auto& [id, session] : sessions) {
        session->closing = true;
        enet_peer_disconnect(session->peer, static_cast<enet_uint32>(DisconnectReason::ServerShutdown));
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
    datagram_batch::Flush(Socket());
    return sessions.empty();
}

void Listener::FinishShutdown() {
    enet_host_flush(host);
    datagram_batch::Flush(Socket());
    spdlog::info("listener {} stopped", index);
}

}  // namespace roomservice::server
