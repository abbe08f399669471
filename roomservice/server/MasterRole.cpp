// The name-server role (who are you, which regions, which master server) and the
// master-server role (lobby with its room list, and matchmaking that hands out the game
// server of a room). Both run on whichever listener the client reached.

#include <spdlog/spdlog.h>

#include <algorithm>

#include "roomservice/server/Listener.h"
#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

namespace {
constexpr std::size_t LOBBY_LIST_LIMIT = 500;

RoomListEntry ListEntryOf(const RoomEntry& entry) {
    return RoomListEntry{entry.name, static_cast<std::uint8_t>(std::clamp(entry.playerCount, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(entry.maxPlayers, 0, 255)), entry.isOpen, false};
}

std::string GeneratedRoomName() {
    std::string name = RandomHex(8);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}
}  // namespace

Refusal NormalizeRoomOptions(RoomOptionsRecord& options, const ServerConfig& config) {
    if (options.maxPlayers == 0) options.maxPlayers = static_cast<std::uint8_t>(std::clamp(config.maxPlayersPerRoom, 1, 255));
    if (options.maxPlayers > config.maxPlayersPerRoom)
        return {ReturnCode::InvalidArgument, "At most " + std::to_string(config.maxPlayersPerRoom) + " players per room"};
    if (options.playerTtlMs == -1) options.playerTtlMs = config.maxPlayerTtlMs;
    if (options.playerTtlMs < 0 || options.playerTtlMs > config.maxPlayerTtlMs)
        return {ReturnCode::InvalidArgument, "Player time-to-live out of range"};
    if (options.emptyRoomTtlMs < 0 || options.emptyRoomTtlMs > config.maxEmptyRoomTtlMs)
        return {ReturnCode::InvalidArgument, "Empty-room time-to-live out of range"};
    return {};
}

Refusal CheckRoomName(const std::string& name, const ServerConfig& config) {
    if (name.size() > config.maxRoomNameBytes || !HasNoControlCharacters(name))
        return {ReturnCode::InvalidArgument, "Room name is too long or has control characters"};
    return {};
}

bool Listener::CheckClient(Session& session, std::uint32_t requestId, MessageType type, std::uint32_t protocolVersion,
                           const std::string& appId, const std::string& appVersion, std::string& region,
                           bool anyNodeRegion) {
    if (protocolVersion != PROTOCOL_VERSION) {
        SendError(session, requestId, type, ReturnCode::ProtocolMismatch,
                  "Protocol version " + std::to_string(PROTOCOL_VERSION) + " expected");
        Disconnect(session, DisconnectReason::InvalidAuthentication);
        return false;
    }
    const bool appKnown = !appId.empty() && HasNoControlCharacters(appId) && HasNoControlCharacters(appVersion) &&
                          (context.config.appId.empty() || appId == context.config.appId);
    if (!appKnown) {
        SendError(session, requestId, type, ReturnCode::InvalidAuthentication, "Unknown application id");
        Disconnect(session, DisconnectReason::InvalidAuthentication);
        return false;
    }
    if (region.empty()) region = context.config.regions.front();
    const auto served = [&] {
        const std::vector<std::string> regions = ServedRegions();
        return std::find(regions.begin(), regions.end(), region) != regions.end();
    };
    if (!context.IsKnownRegion(region) && !(anyNodeRegion && served())) {
        SendError(session, requestId, type, ReturnCode::InvalidRegion, "Unknown region");
        Disconnect(session, DisconnectReason::InvalidRegion);
        return false;
    }
    return true;
}

void Listener::HandleAuthenticate(Session& session, const Authenticate& request) {
    std::string region = request.region;
    if (!CheckClient(session, request.requestId, MessageType::Authenticate, request.protocolVersion, request.appId,
                     request.appVersion, region, request.role == AuthRole::NameServer))
        return;
    const std::uint64_t nowMs = ServerContext::NowMs();
    AuthenticateReply reply;
    reply.requestId = request.requestId;
    reply.region = region;
    reply.regionText = region + '/' + context.config.nodeTag;
    for (const std::string& code : ServedRegions()) reply.regions.push_back(RegionRecord{code});

    if (request.role == AuthRole::NameServer) {
        // User ids come from the server only; a client cannot pick someone else's.
        session.role = SessionRole::NameServer;
        reply.userId = RandomHex(16);
        reply.ticket = context.tickets.Issue(reply.userId, nowMs, session.ip);
        RouteMaster(region, reply.masterHost, reply.masterPort);
        spdlog::debug("connection {}: user {} authenticated for region {}", session.id, reply.userId, region);
    } else {
        session.role = SessionRole::MasterServer;
        std::optional<std::string> userId = context.tickets.Resolve(request.ticket, nowMs);
        if (userId) {
            reply.userId = *userId;
            reply.ticket = request.ticket;
        } else {
            // An unknown or expired ticket (for example after a restart): a fresh identity.
            reply.userId = RandomHex(16);
            reply.ticket = context.tickets.Issue(reply.userId, nowMs, session.ip);
        }
        session.userId = reply.userId;
        session.region = region;
        session.scope = ServerContext::Scope(request.appId, request.appVersion, region);
        if (request.nickname.size() <= context.config.maxNicknameBytes && HasNoControlCharacters(request.nickname))
            session.nickname = request.nickname;
        spdlog::debug("connection {}: user {} on the master server of region {}", session.id, reply.userId, region);
    }
    Send(session, reply, true);
}

void Listener::Advertise(int targetListener, std::string& hostName, std::uint16_t& port) const {
    if (targetListener == index) {
        // Same listener: the client reconnects to the endpoint it already uses, which also
        // works through relays and port forwarding.
        hostName.clear();
        port = 0;
        return;
    }
    hostName = context.config.publicHost;
    port = context.loads[targetListener]->port.load();
}

void Listener::HandleJoinLobby(Session& session, const JoinLobby& request) {
    if (!session.inLobby) {
        session.inLobby = true;
        lobbies[session.scope].members.push_back(&session);
    }
    Send(session, OkReply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinLobby)}, true);
    Lobby& lobby = lobbies[session.scope];
    RefreshLobby(session.scope, lobby);
    RoomList full{true, {}};
    for (const auto& [name, entry] : lobby.sent) full.rooms.push_back(entry);
    Send(session, full, true);
}

void Listener::HandleLeaveLobby(Session& session, std::uint32_t requestId) {
    RemoveFromLobby(session);
    Send(session, OkReply{requestId, static_cast<std::uint8_t>(MessageType::LeaveLobby)}, true);
}

void Listener::RemoveFromLobby(Session& session) {
    if (!session.inLobby) return;
    session.inLobby = false;
    auto found = lobbies.find(session.scope);
    if (found == lobbies.end()) return;
    auto& members = found->second.members;
    members.erase(std::remove(members.begin(), members.end(), &session), members.end());
    if (members.empty()) lobbies.erase(found);
}

void Listener::RefreshLobby(const std::string& scope, Lobby& lobby) {
    const std::uint64_t version = context.directory->Version(scope);
    if (version == lobby.version) return;
    lobby.version = version;
    std::map<std::string, RoomListEntry> current;
    for (const RoomEntry& entry : context.directory->ListVisible(scope, LOBBY_LIST_LIMIT))
        current.emplace(entry.name, ListEntryOf(entry));
    RoomList changes{false, {}};
    for (const auto& [name, entry] : current) {
        auto before = lobby.sent.find(name);
        if (before == lobby.sent.end() || !(before->second == entry)) changes.rooms.push_back(entry);
    }
    for (const auto& [name, entry] : lobby.sent) {
        if (current.count(name)) continue;
        RoomListEntry removed = entry;
        removed.removed = true;
        changes.rooms.push_back(removed);
    }
    lobby.sent = std::move(current);
    if (!changes.rooms.empty()) Broadcast(lobby.members, changes, true);
}

void Listener::RefreshLobbies() {
    for (auto& [scope, lobby] : lobbies) RefreshLobby(scope, lobby);
}

void Listener::HandleCreateRoom(Session& session, CreateRoom& request) {
    // Matchmaking ends the lobby membership, whatever the answer (the client leaves it too).
    RemoveFromLobby(session);
    auto refuse = [&](const Refusal& refusal) {
        SendError(session, request.requestId, MessageType::CreateRoom, refusal.code, refusal.text);
    };
    if (request.roomName.empty()) request.roomName = GeneratedRoomName();
    if (Refusal refusal = CheckRoomName(request.roomName, context.config)) return refuse(refusal);
    if (Refusal refusal = NormalizeRoomOptions(request.options, context.config)) return refuse(refusal);
    if (Refusal refusal = MatchmakingRefusal()) return refuse(refusal);
    RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::CreateRoom), request.roomName, "", 0};
    Refusal refusal;
    if (!RouteNewRoom(reply.gameHost, reply.gamePort, refusal, session, request.options.maxPlayers, request.roomName))
        return refuse(refusal);
    Send(session, reply, true);
}

void Listener::HandleJoinRoom(Session& session, const JoinRoom& request) {
    RemoveFromLobby(session);
    auto refuse = [&](ReturnCode code, const std::string& text) {
        SendError(session, request.requestId, MessageType::JoinRoom, code, text);
    };
    if (Refusal refusal = MatchmakingRefusal()) return refuse(refusal.code, refusal.text);
    // The seat is promised before the client is sent, so no node sends one player too many.
    const RoomDirectory::SeatClaim claim = context.directory->ClaimSeat(session.scope, request.roomName, session.userId);
    switch (claim.result) {
        case RoomDirectory::Claim::Promised: break;
        case RoomDirectory::Claim::Missing: return refuse(ReturnCode::GameDoesNotExist, "Room does not exist");
        case RoomDirectory::Claim::Closed: return refuse(ReturnCode::GameClosed, "Room is closed");
        case RoomDirectory::Claim::Full: return refuse(ReturnCode::GameFull, "Room is full");
        case RoomDirectory::Claim::Unavailable: {
            const Refusal refusal = MatchmakingRefusal();
            return refuse(ReturnCode::InternalError, refusal ? refusal.text : "Matchmaking failed; try again");
        }
    }
    RemoveFromLobby(session);
    RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinRoom), claim.entry.name, "", 0};
    AdvertiseRoom(claim.entry, reply.gameHost, reply.gamePort);
    Send(session, reply, true);
}

void Listener::HandleJoinRandomRoom(Session& session, const JoinRandomRoom& request) {
    RemoveFromLobby(session);
    if (Refusal refusal = MatchmakingRefusal())
        return SendError(session, request.requestId, MessageType::JoinRandomRoom, refusal.code, refusal.text);
    std::optional<RoomEntry> entry = context.directory->ClaimRandomSeat(session.scope, session.userId);
    if (!entry && !context.directory->Available()) {
        const Refusal refusal = MatchmakingRefusal();
        return SendError(session, request.requestId, MessageType::JoinRandomRoom, refusal.code, refusal.text);
    }
    if (!entry) {
        SendError(session, request.requestId, MessageType::JoinRandomRoom, ReturnCode::NoMatchFound, "No match found");
        return;
    }
    RemoveFromLobby(session);
    RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinRandomRoom), entry->name, "", 0};
    AdvertiseRoom(*entry, reply.gameHost, reply.gamePort);
    Send(session, reply, true);
}

}  // namespace roomservice::server
