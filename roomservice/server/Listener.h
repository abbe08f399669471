#pragma once
// One ENet host, served by one ServiceThread (which may serve other listeners too). Every
// listener serves every role: a connection's first message makes it a name-server,
// master-server or game-server session. Rooms created on a listener live on it, so all
// traffic of a room stays on one thread without locks; the listeners share only the
// ServerContext (directory, tickets, load figures).
//
// Costs: one UDP socket per listener; at most peersPerListener (<= 4095) connections each.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "roomservice/protocol/MessageCodec.h"
#include "roomservice/server/DatagramGuard.h"
#include "roomservice/server/LogLimiter.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"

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
    void Announce() const;

    // Only ever on the one thread that serves this listener. A round reads what has arrived,
    // handles its events and sends the replies.
    void ServiceRound();
    // Datagrams already read from the socket and not yet handled: another round is due even
    // though the socket does not show them.
    bool HasPendingDatagrams() const;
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
    struct Lobby {
        std::vector<Session*> members;
        std::uint64_t version = 0;
        std::map<std::string, protocol::RoomListEntry> sent;
    };

    void HandleConnect(_ENetPeer* peer);
    void HandleReceive(_ENetPeer* peer, _ENetPacket* packet, std::uint8_t channel);
    void HandleDisconnect(_ENetPeer* peer);
    void Forget(Session& session);  // a connection is gone: its room seat, lobby, counts
    void Dispatch(Session& session, protocol::Message& message, bool reliable);
    void Tick(std::uint64_t nowMs);

    // What a peer may cost (TransportGuard.cpp): every datagram is counted before ENet reads
    // it, half-open connections are bounded in number and time, and a peer holding too much
    // memory (unfinished messages, replies it does not read) is cut off.
    static int InterceptDatagram(_ENetHost* host, _ENetEvent* event);
    int Intercept();
    void ServeOnThisThread();
    void AdmitHandshake(const _ENetAddress& from, std::uint32_t connectId, std::uint64_t nowMs);
    void ActOnDatagrams();
    void WatchPeers(std::uint64_t nowMs);
    void CapUnfinished(std::uint64_t nowMs);
    // Resets the peer at once (no further datagram of it is read) after telling it why.
    void CutOff(Session& session, protocol::DisconnectReason reason, const char* cause);
    // A warning about a source, at most one line per cause per interval (LogLimiter).
    void Warn(const Session& session, const char* cause, const std::string& text);
    void ReturnMemoryIfIdle();

    // Name and master roles (NameMasterRoles.cpp).
    // anyNodeRegion: the name server also accepts regions that only other nodes serve.
    bool CheckClient(Session& session, std::uint32_t requestId, protocol::MessageType type,
                     std::uint32_t protocolVersion, const std::string& appId, const std::string& appVersion,
                     std::string& region, bool anyNodeRegion = false);
    void HandleAuthenticate(Session& session, const protocol::Authenticate& request);
    void HandleJoinLobby(Session& session, const protocol::JoinLobby& request);
    void HandleLeaveLobby(Session& session, std::uint32_t requestId);
    void HandleCreateRoom(Session& session, protocol::CreateRoom& request);
    void HandleJoinRoom(Session& session, const protocol::JoinRoom& request);
    void HandleJoinRandomRoom(Session& session, const protocol::JoinRandomRoom& request);
    void RemoveFromLobby(Session& session);
    void RefreshLobby(const std::string& scope, Lobby& lobby);
    void RefreshLobbies();
    void Advertise(int targetListener, std::string& host, std::uint16_t& port) const;

    // Routing over the nodes of a region (ClusterRouting.cpp); with one process, all local.
    Refusal MatchmakingRefusal();
    // `players`: the seats of the new room, which count as the chosen node's load at once.
    bool RouteNewRoom(std::string& host, std::uint16_t& port, Refusal& refusal, const Session& session, int players,
                      const std::string& roomName);
    void AdvertiseRoom(const RoomEntry& entry, std::string& host, std::uint16_t& port);
    void RouteMaster(const std::string& region, std::string& host, std::uint16_t& port);
    std::vector<std::string> ServedRegions();

    // Game role (GameRole.cpp).
    void HandleJoinGame(Session& session, protocol::JoinGame& request);
    void HandleLeaveGame(Session& session, const protocol::LeaveGame& request);
    void CloseRoomIfDone(Room* room, std::uint64_t nowMs);
    void CloseRoom(const std::string& key, const char* why);

    ServerContext& context;
    const int index;
    _ENetHost* host = nullptr;
    std::uint16_t boundPort = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<Session>> sessions;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;    // by scope + '\n' + name
    std::unordered_map<std::string, Lobby> lobbies;                  // by scope
    struct Creator {
        std::string userId;
        std::string ip;
    };
    std::unordered_map<std::string, Creator> creators;               // by room key: whose quota a room uses
    std::uint64_t lastTickMs = 0;
    std::uint64_t lastLobbyMs = 0;
    std::uint64_t lastIdleCheckMs = 0;
    std::vector<std::uint8_t> encodeBuffer;
    bool sendsQueued = false;  // packets or disconnects queued since the last flush
    std::uint64_t handshakesUntilMs = 0;  // a handshake may be under way until then

    // Transport guard state.
    struct PeerWatch {
        std::uint32_t connectId = 0;       // the connection the times below belong to
        std::uint64_t handshakeSinceMs = 0;
        std::uint64_t waitingSinceMs = 0;  // since when it holds unfinished data (0: none)
    };
    struct Flagged {
        _ENetPeer* peer;
        std::uint32_t connectId;
    };
    DatagramGuard datagrams;
    LogLimiter logLimiter;
    std::vector<PeerWatch> watches;      // by peer slot
    std::vector<Flagged> floods;         // over their datagram limits: cut off after the round
    std::vector<Flagged> oversized;      // started a message too large for ENet to take
    std::size_t sessionsAtLastTrim = 0;
    bool memoryToReturn = false;
    bool fragmentsArrived = false;
    std::uint64_t lastUnfinishedCheckMs = 0;
};

// Checks room options against the server's limits and fills in defaults (maxPlayers 0).
Refusal NormalizeRoomOptions(protocol::RoomOptionsRecord& options, const ServerConfig& config);
// Room names players may use; "" is handled by the caller (the server picks a name).
Refusal CheckRoomName(const std::string& name, const ServerConfig& config);

}  // namespace roomservice::server
