#pragma once
// Private state of RoomClient. Split over three files:
//   RoomClient.cpp          public operations
//   RoomClientFlow.cpp      Service(), the hops between servers, disconnects, time-outs
//   RoomClientMessages.cpp  what each server message does to the model, and its callbacks
//
// Callbacks are never called directly: every handler queues them (Notify) and Service()
// delivers the queue after each network event, so the model is updated event by event
// and listeners always see it as of their event.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/client/PoseSmoother.h"
#include "roomservice/client/RoomClient.h"
#include "roomservice/client/RoomTape.h"
#include "roomservice/client/TapedConnection.h"
#include "roomservice/protocol/Messages.h"

namespace roomservice {

class RoomClient::Impl {
 public:
  Impl() = default;
  ~Impl();

  // The steady clock, through the tape when there is one.
  std::uint64_t NowMs() {
    using namespace std::chrono;
    const auto live =
        static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    RoomTape* tape = connection.Tape();
    return tape ? tape->Clock(live) : live;
  }

  // ---- dispatch -----------------------------------------------------------------------
  void Notify(std::function<void(RoomClientListener&)> callback);
  void NotifyLoadScene(int buildIndex);
  void Enqueue(std::function<void()> action) { queued.push_back(std::move(action)); }
  void DrainQueue();

  std::vector<RoomClientListener*> listeners;
  std::deque<std::function<void()>> queued;
  bool stopDispatch = false;

  // ---- flow (RoomClientFlow.cpp) ------------------------------------------------------
  enum class Server { None, Name, Master, Game };
  // What to do once the connection being closed is gone.
  enum class AfterClose { Nothing, ToMaster, ToGame, ToNameServer, LeftRoom, UserDisconnect };

  void Service();
  bool CanStart() const { return state == ClientState::PeerCreated || state == ClientState::Disconnected; }
  bool StartOrDefer(std::function<void()> start);
  void BeginNameServer();
  void ConnectTo(Server target, const NetAddress& address);
  void CloseFor(AfterClose next, ClientState closingState);
  void ContinueAfterClose();
  void Lost(DisconnectCause cause);
  void HandleConnectionEvent(ConnectionEvent& event);
  void OnConnected();
  // Resolves an advertised endpoint: "" host or port 0 mean "as the current connection".
  void ResolveEndpoint(const std::string& host, std::uint16_t port, std::function<void(NetAddress)> then);
  void ResolveAsync(const std::string& host, std::function<void(std::optional<std::uint32_t>)> then);
  void PollResolve();
  void SendPoses(std::uint64_t nowMs);
  std::uint32_t NextRequestId() { return nextRequestId++; }
  bool Send(const protocol::Message& message, bool reliable = true) { return connection.Send(message, reliable); }
  std::uint32_t PoseIntervalMs() const;

  TapedConnection connection;
  Server server = Server::None;
  ClientState state = ClientState::PeerCreated;
  AfterClose afterClose = AfterClose::Nothing;
  std::uint64_t closeDeadlineMs = 0;
  std::uint64_t leaveDeadlineMs = 0;
  std::function<void()> pendingStart;
  std::uint64_t lastServiceMs = 0;
  std::uint32_t nextRequestId = 1;

  struct ResolveJob {
    std::mutex mutex;
    bool done = false;
    std::optional<std::uint32_t> host;
  };
  std::shared_ptr<ResolveJob> resolveJob;
  std::function<void(std::optional<std::uint32_t>)> resolveThen;

  ConnectionSettings settings;
  bool hasSettings = false;
  std::string wantedRegion;
  DisconnectCause lastCause = DisconnectCause::None;
  NetAddress masterAddress;
  bool hasMasterAddress = false;
  NetAddress gameAddress;
  std::string ticket;
  std::string regionCode;
  std::string regionText;
  std::vector<RegionInfo> regions;

  // ---- matchmaking --------------------------------------------------------------------
  enum class JoinKind { Create, Join, Random, Rejoin };
  struct PendingJoin {
    JoinKind kind = JoinKind::Join;
    std::string roomName;
    RoomOptions options;
  };
  std::optional<PendingJoin> pendingJoin;
  bool CanMatchmake() const {
    return (state == ClientState::ConnectedToMasterServer || state == ClientState::JoinedLobby) && !pendingJoin;
  }
  bool StartMatchmaking(JoinKind kind, const std::string& roomName, const RoomOptions& options);
  protocol::JoinGame BuildJoinGame();
  void NotifyJoinFailure(JoinKind kind, short code, const std::string& message);

  // ---- lobby --------------------------------------------------------------------------
  bool inLobby = false;
  std::vector<RoomInfo> roomList;

  // ---- room ---------------------------------------------------------------------------
  Player localPlayer;
  // Properties set outside a room since the last join request was built: a join already on its
  // way does not carry them, so they are sent once it is answered.
  Table propertiesAfterJoinRequest;
  std::optional<Room> room;  // kept after leaving or a drop, so held pointers stay valid
  bool inRoom = false;
  bool leavingInactive = false;
  struct LastRoom {
    bool valid = false;
    std::string name;
    NetAddress address;
    std::string rejoinToken;
  } lastRoom;

  Player* FindPlayer(int actorNumber);
  void RefreshMasterFlags();
  // Delivers a player callback with the live record when it still exists, else the copy.
  void NotifyPlayer(int actorNumber, const Player& copy, std::function<void(RoomClientListener&, const Player&)> call);

  struct ObjectState {
    NetworkObject object;
    PoseSmoother smoother;
    Pose ownPose;
    bool dirty = false;
    int quietSends = 0;  // sends of an unchanged pose, to outlast a lost datagram
  };
  std::map<int, ObjectState> objects;
  std::int32_t nextViewSerial = 1;
  std::uint64_t lastPoseSendMs = 0;
  int NextViewId();

  bool autoSyncScene = false;
  int loadedScene = -1;

  // ---- messages (RoomClientMessages.cpp) ----------------------------------------------
  void HandleMessage(protocol::Message& message);
  void OnAuthenticateReply(const protocol::AuthenticateReply& reply);
  void OnOkReply(const protocol::OkReply& reply);
  void OnRoomList(const protocol::RoomList& list);
  void OnRoomAddress(const protocol::RoomAddress& reply);
  void OnGameJoined(const protocol::GameJoined& reply);
  void OnErrorReply(const protocol::ErrorReply& reply);
  void OnPlayerJoined(const protocol::PlayerJoined& message);
  void OnPlayerLeft(const protocol::PlayerLeft& message);
  void OnMasterChanged(const protocol::MasterChanged& message);
  void OnPropertiesChanged(const protocol::PropertiesChanged& message);
  void OnNicknameChanged(const protocol::NicknameChanged& message);
  void OnRoomFlagsChanged(const protocol::RoomFlagsChanged& message);
  void OnEventRelay(const protocol::EventRelay& message);
  void OnRemoteCallRelay(const protocol::RemoteCallRelay& message);
  void OnInstantiated(const protocol::Instantiated& message);
  void OnDestroyed(const protocol::Destroyed& message);
  void OnPoseRelay(const protocol::PoseRelay& message);
  void OnSceneLoadRelay(const protocol::SceneLoadRelay& message);
};

Player PlayerFromRecord(const protocol::PlayerRecord& record);
Pose PoseFromRecord(const protocol::PoseRecord& record);
protocol::PoseRecord RecordFromPose(int viewId, const Pose& pose);

}  // namespace roomservice
