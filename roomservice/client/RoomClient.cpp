// RoomClient's public operations. Each checks the state it needs and returns false (or 0)
// without side effects when the operation cannot be started.

#include "roomservice/client/RoomClient.h"

#include <algorithm>

#include "roomservice/client/RoomClientImpl.h"

namespace roomservice {

using namespace protocol;

RoomClient::RoomClient() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
RoomClient::~RoomClient() = default;

void RoomClient::UseTape(RoomTape* tape) { impl->connection.UseTape(tape); }

void RoomClient::AddListener(RoomClientListener* listener) {
  // A null or already registered listener is ignored, so one listener is never stored twice and a
  // single RemoveListener call is enough.
  if (listener && std::find(impl->listeners.begin(), impl->listeners.end(), listener) == impl->listeners.end())
    impl->listeners.push_back(listener);
}

void RoomClient::RemoveListener(RoomClientListener* listener) {
  impl->listeners.erase(std::remove(impl->listeners.begin(), impl->listeners.end(), listener), impl->listeners.end());
}

void RoomClient::Service() { impl->Service(); }

// ---- connection -----------------------------------------------------------------------

bool RoomClient::ConnectUsingSettings(const ConnectionSettings& settings) {
  if (settings.appId.empty()) return false;
  // The settings are captured by value because the start may be kept until a running disconnect
  // has finished, when the caller's object may be gone. For the same reason the stored settings
  // change only when the start runs.
  return impl->StartOrDefer([this, settings] {
    impl->settings = settings;
    impl->hasSettings = true;
    impl->wantedRegion = settings.fixedRegion;
    impl->BeginNameServer();
  });
}

bool RoomClient::ConnectToRegion(const std::string& regionCode) {
  if (!impl->hasSettings || regionCode.empty()) return false;
  return impl->StartOrDefer([this, regionCode] {
    // Only the wanted region is replaced. Settings() still returns the fixedRegion given to
    // ConnectUsingSettings.
    impl->wantedRegion = regionCode;
    impl->BeginNameServer();
  });
}

bool RoomClient::ReconnectToMaster() {
  if (!impl->hasSettings || !impl->hasMasterAddress) return false;
  // Goes straight to the remembered master address, without asking the name server again. The
  // address is read when the start runs, not when it is requested.
  return impl->StartOrDefer([this] { impl->ConnectTo(Impl::Server::Master, impl->masterAddress); });
}

bool RoomClient::ReconnectAndRejoin() {
  if (!impl->hasSettings || !impl->lastRoom.valid) return false;
  return impl->StartOrDefer([this] {
    // The join is set up before connecting, since no matchmaking request comes first on this path:
    // the room name and server address are both taken from lastRoom.
    impl->pendingJoin = Impl::PendingJoin{Impl::JoinKind::Rejoin, impl->lastRoom.name, {}};
    impl->gameAddress = impl->lastRoom.address;
    impl->ConnectTo(Impl::Server::Game, impl->gameAddress);
  });
}

void RoomClient::Disconnect() {
  // Cleared before the state check, so that a second Disconnect() while Disconnecting still
  // cancels a start that was waiting for the close to finish.
  impl->pendingStart = nullptr;
  if (impl->CanStart() || impl->state == ClientState::Disconnecting) return;
  // A host name look-up and the step meant to follow it are dropped before the close begins, so
  // neither is carried over into it.
  impl->resolveJob.reset();
  impl->resolveThen = nullptr;
  impl->CloseFor(Impl::AfterClose::UserDisconnect, ClientState::Disconnecting);
}

ClientState RoomClient::State() const { return impl->state; }

bool RoomClient::IsConnected() const { return !impl->CanStart(); }

bool RoomClient::IsConnectedAndReady() const {
  const ClientState state = impl->state;
  return state == ClientState::ConnectedToMasterServer || state == ClientState::JoinedLobby ||
         state == ClientState::Joined;
}

DisconnectCause RoomClient::LastDisconnectCause() const { return impl->lastCause; }
const std::string& RoomClient::CurrentRegion() const { return impl->regionText; }
const std::vector<RegionInfo>& RoomClient::Regions() const { return impl->regions; }
const ConnectionSettings& RoomClient::Settings() const { return impl->settings; }

// ---- local player ---------------------------------------------------------------------

void RoomClient::SetNickname(const std::string& nickname) {
  impl->localPlayer.nickname = nickname;
  // Otherwise it goes with the next authentication or join.
  const ClientState state = impl->state;
  if (state == ClientState::Joined || state == ClientState::ConnectedToMasterServer ||
      state == ClientState::JoinedLobby)
    impl->Send(protocol::SetNickname{impl->NextRequestId(), nickname});
}

const std::string& RoomClient::Nickname() const { return impl->localPlayer.nickname; }

bool RoomClient::SetLocalPlayerProperties(const Table& properties) {
  // In a room only the request is sent. The local table stays as it is until the server reports
  // the change.
  if (impl->inRoom && impl->state == ClientState::Joined)
    return impl->Send(protocol::SetProperties{impl->NextRequestId(), properties});
  for (const auto& [key, value] : properties) {
    if (value.IsNil()) impl->localPlayer.customProperties.erase(key);
    else impl->localPlayer.customProperties[key] = value;
    // A nil is stored here although the key was just erased above: the removal itself has to
    // travel with the next join. Setting a key twice before joining keeps the last value.
    impl->propertiesAfterJoinRequest[key] = value;
  }
  return true;
}

Player& RoomClient::LocalPlayer() {
  // In a room the local player is the entry in the room's player map, elsewhere the client's own
  // record. A reference taken before joining therefore does not refer to the room's entry.
  if (impl->inRoom)
    if (Player* self = impl->FindPlayer(impl->localPlayer.actorNumber)) return *self;
  return impl->localPlayer;
}

// ---- lobby and matchmaking ------------------------------------------------------------

bool RoomClient::JoinLobby() {
  if (impl->state != ClientState::ConnectedToMasterServer && impl->state != ClientState::JoinedLobby) return false;
  // The state moves on only after a successful send, so a failed one leaves the client where it
  // was and the call can be repeated.
  if (!impl->Send(protocol::JoinLobby{impl->NextRequestId()})) return false;
  impl->state = ClientState::JoiningLobby;
  return true;
}

bool RoomClient::LeaveLobby() {
  if (impl->state != ClientState::JoinedLobby) return false;
  // Unlike JoinLobby, this changes neither the state nor inLobby; sending the request is all that
  // happens here.
  return impl->Send(protocol::LeaveLobby{impl->NextRequestId()});
}

bool RoomClient::InLobby() const { return impl->inLobby; }
const std::vector<RoomInfo>& RoomClient::RoomList() const { return impl->roomList; }

// Shared by the three public matchmaking calls. It sends the request that fits the kind, then
// records the join and enters Joining. The public calls rely on it for the state check.
bool RoomClient::Impl::StartMatchmaking(JoinKind kind, const std::string& roomName, const RoomOptions& options) {
  if (!CanMatchmake()) return false;
  const std::uint32_t requestId = NextRequestId();
  bool sent = false;
  switch (kind) {
    case JoinKind::Create: {
      protocol::CreateRoom request{requestId, roomName, {}};
      // The request holds the limit in one byte, so it is clamped before the cast: 300 becomes 255
      // instead of wrapping to 44, and -5 becomes 0, which means the server's limit.
      request.options.maxPlayers = static_cast<std::uint8_t>(std::clamp(options.maxPlayers, 0, 255));
      request.options.publishUserId = options.publishUserId;
      request.options.isVisible = options.isVisible;
      request.options.isOpen = options.isOpen;
      request.options.playerTtlMs = options.playerTtlMs;
      request.options.emptyRoomTtlMs = options.emptyRoomTtlMs;
      sent = Send(request);
      break;
    }
    case JoinKind::Join: sent = Send(protocol::JoinRoom{requestId, roomName}); break;
    case JoinKind::Random: sent = Send(protocol::JoinRandomRoom{requestId}); break;
    // A rejoin does not go through the master server; ReconnectAndRejoin fills pendingJoin itself
    // and connects to the game server.
    case JoinKind::Rejoin: return false;
  }
  if (!sent) return false;
  // Recorded only once the request is out, so a failed send leaves the previous join data, lobby
  // flag and state untouched.
  pendingJoin = PendingJoin{kind, roomName, options};
  // The master server takes the client out of the lobby for matchmaking.
  inLobby = false;
  state = ClientState::Joining;
  return true;
}

bool RoomClient::CreateRoom(const std::string& roomName, const RoomOptions& options) {
  return impl->StartMatchmaking(Impl::JoinKind::Create, roomName, options);
}

bool RoomClient::JoinRoom(const std::string& roomName) {
  // An empty name is meaningful only to CreateRoom, where the server picks one; a join by name
  // needs a name.
  if (roomName.empty()) return false;
  return impl->StartMatchmaking(Impl::JoinKind::Join, roomName, {});
}

bool RoomClient::JoinRandomRoom() { return impl->StartMatchmaking(Impl::JoinKind::Random, "", {}); }

bool RoomClient::LeaveRoom(bool becomeInactive) {
  if (impl->state != ClientState::Joined) return false;
  if (!impl->Send(LeaveGame{impl->NextRequestId(), becomeInactive})) return false;
  impl->leavingInactive = becomeInactive;
  // The leave gets 2000 ms from now: started at 10000, its deadline is 12000.
  impl->leaveDeadlineMs = impl->NowMs() + 2000;
  // inRoom is not cleared here, so InRoom() and CurrentRoom() keep answering while Leaving, but
  // operations that require Joined are refused from now on.
  impl->state = ClientState::Leaving;
  return true;
}

// ---- the current room -----------------------------------------------------------------

bool RoomClient::InRoom() const { return impl->inRoom; }
Room* RoomClient::CurrentRoom() { return impl->inRoom ? &*impl->room : nullptr; }

Player* RoomClient::MasterClient() { return impl->inRoom ? impl->FindPlayer(impl->room->masterClientId) : nullptr; }

bool RoomClient::IsMasterClient() const {
  return impl->inRoom && impl->room->masterClientId == impl->localPlayer.actorNumber;
}

Player* RoomClient::FindPlayer(int actorNumber) { return impl->inRoom ? impl->FindPlayer(actorNumber) : nullptr; }

std::vector<Player*> RoomClient::PlayerList() {
  std::vector<Player*> list;
  if (!impl->inRoom) return list;
  // The pointers lead into a std::map, so other players entering or leaving do not move them.
  // Inactive players are in the list too.
  for (auto& [number, player] : impl->room->players) list.push_back(&player);
  return list;
}

bool RoomClient::SetRoomOpen(bool isOpen) {
  if (!impl->inRoom) return false;
  // CHANGE_OPEN names the one flag to change. The last argument only fills the visibility field
  // and is not the room's current value. CurrentRoom()->isOpen is not updated here.
  return impl->Send(SetRoomFlags{impl->NextRequestId(), SetRoomFlags::CHANGE_OPEN, isOpen, true});
}

bool RoomClient::SetRoomVisible(bool isVisible) {
  if (!impl->inRoom) return false;
  return impl->Send(SetRoomFlags{impl->NextRequestId(), SetRoomFlags::CHANGE_VISIBLE, true, isVisible});
}

// ---- events and remote calls ----------------------------------------------------------

namespace {
Receivers WireReceivers(EventReceivers receivers) {
  // Maps by name, so the public and wire enums may order or number their values differently. The
  // return after the switch covers a value outside the enum.
  switch (receivers) {
    case EventReceivers::Others: return Receivers::Others;
    case EventReceivers::All: return Receivers::All;
    case EventReceivers::MasterClient: return Receivers::MasterClient;
  }
  return Receivers::Others;
}
}  // namespace

bool RoomClient::RaiseEvent(std::uint8_t eventCode, const Value& content, EventReceivers receivers, Delivery delivery) {
  if (!impl->inRoom || impl->state != ClientState::Joined) return false;
  return impl->Send(protocol::RaiseEvent{eventCode, WireReceivers(receivers), content}, delivery == Delivery::Reliable);
}

bool RoomClient::RemoteCall(int viewId, const std::string& method, EventReceivers receivers,
                            const ValueArray& arguments) {
  // A view id this client does not know is refused before sending, which includes objects it has
  // just destroyed.
  if (!impl->inRoom || impl->state != ClientState::Joined || !impl->objects.count(viewId)) return false;
  return impl->Send(protocol::RemoteCall{viewId, method, WireReceivers(receivers), arguments});
}

// ---- networked objects ----------------------------------------------------------------

int RoomClient::Impl::NextViewId() {
  // Each actor numbers its objects within its own block, so clients choose ids without asking the
  // server: actor 3 with serial 7 gets 3 * VIEW_ID_BLOCK + 7. Serials must stay below the block
  // size or they would run into the next actor's ids. Ids still in use are skipped, and 0 means
  // the block is used up.
  while (nextViewSerial < VIEW_ID_BLOCK) {
    const int viewId = localPlayer.actorNumber * VIEW_ID_BLOCK + nextViewSerial++;
    if (!objects.count(viewId)) return viewId;
  }
  return 0;
}

int RoomClient::Instantiate(const std::string& templateName, const Vec3& position, float rotation) {
  if (!impl->inRoom || impl->state != ClientState::Joined) return 0;
  const int viewId = impl->NextViewId();
  if (viewId == 0) return 0;
  const Pose pose{position, rotation};
  // The object is recorded only after the send succeeds, so a failure leaves no local object
  // behind. The serial taken by NextViewId is spent either way.
  if (!impl->Send(protocol::Instantiate{templateName, RecordFromPose(viewId, pose)})) return 0;
  Impl::ObjectState state;
  state.object = NetworkObject{viewId, impl->localPlayer.actorNumber, templateName, true, pose};
  state.smoother = PoseSmoother(pose);
  state.ownPose = pose;
  impl->objects.emplace(viewId, state);
  return viewId;
}

bool RoomClient::Destroy(int viewId) {
  if (!impl->inRoom || impl->state != ClientState::Joined) return false;
  auto found = impl->objects.find(viewId);
  if (found == impl->objects.end()) return false;
  if (!found->second.object.isMine && !IsMasterClient()) return false;
  // The local record goes at once, without waiting for the server, and this ends the validity of
  // found and of pointers from FindObject.
  impl->objects.erase(found);
  return impl->Send(protocol::Destroy{viewId});
}

const NetworkObject* RoomClient::FindObject(int viewId) const {
  auto found = impl->objects.find(viewId);
  return impl->inRoom && found != impl->objects.end() ? &found->second.object : nullptr;
}

std::vector<const NetworkObject*> RoomClient::Objects() const {
  std::vector<const NetworkObject*> list;
  if (!impl->inRoom) return list;
  for (const auto& [viewId, state] : impl->objects) list.push_back(&state.object);
  return list;
}

void RoomClient::SetObjectPose(int viewId, const Pose& pose) {
  auto found = impl->objects.find(viewId);
  if (found == impl->objects.end() || !found->second.object.isMine) return;
  // Nothing is sent here. Calls between two sends overwrite each other, so only the newest pose
  // counts. The NetworkObject's own pose field is not touched; read ObjectPose() for the current
  // one.
  found->second.ownPose = pose;
  found->second.dirty = true;
}

std::optional<Pose> RoomClient::ObjectPose(int viewId) {
  auto found = impl->objects.find(viewId);
  if (found == impl->objects.end()) return std::nullopt;
  // Own objects bypass the smoother, so their owner sees them without the playback delay. For the
  // others, 15 poses a second puts two intervals at roughly 133 ms.
  if (found->second.object.isMine) return found->second.ownPose;
  // Two send intervals behind the owner: enough to bridge one lost pose.
  return found->second.smoother.Evaluate(impl->NowMs(), 2 * impl->PoseIntervalMs());
}

// ---- scenes ---------------------------------------------------------------------------

void RoomClient::SetAutomaticallySyncScene(bool enabled) { impl->autoSyncScene = enabled; }
bool RoomClient::AutomaticallySyncScene() const { return impl->autoSyncScene; }

void RoomClient::LoadScene(int buildIndex) {
  if (impl->inRoom && impl->state == ClientState::Joined && impl->autoSyncScene && IsMasterClient())
    impl->Send(protocol::LoadScene{buildIndex});
  // Runs whether or not the message above was sent, so the caller also gets its scene outside a
  // room, as a non-master player or with sync off.
  impl->NotifyLoadScene(buildIndex);
}

}  // namespace roomservice
