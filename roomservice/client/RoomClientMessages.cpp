// What each server message does to RoomClient's model, and which callbacks it raises.

#include <algorithm>

#include "roomservice/client/RoomClientImpl.h"
#include "roomservice/protocol/ReturnCode.h"

namespace roomservice {

using namespace protocol;

// Leaves isLocal and isMasterClient at their defaults, as neither is taken from the record.
// Whoever stores the result over a known player must set them again, which is why the handlers
// call RefreshMasterFlags() afterwards.
Player PlayerFromRecord(const PlayerRecord& record) {
  Player player;
  player.actorNumber = record.actorNumber;
  player.nickname = record.nickname;
  player.userId = record.userId;
  player.isInactive = record.isInactive;
  player.customProperties = record.properties;
  return player;
}

Pose PoseFromRecord(const PoseRecord& record) { return Pose{Vec3{record.x, record.y, record.z}, record.rotation}; }

PoseRecord RecordFromPose(int viewId, const Pose& pose) {
  return PoseRecord{viewId, pose.position.x, pose.position.y, pose.position.z, pose.rotation};
}

// Null when there is no room record or no such player. The room record outlives leaving and drops,
// so a result does not prove that the client is in the room; handlers test inRoom first. The
// pointer holds until the player is erased or the room is replaced.
Player* RoomClient::Impl::FindPlayer(int actorNumber) {
  if (!room) return nullptr;
  auto found = room->players.find(actorNumber);
  return found == room->players.end() ? nullptr : &found->second;
}

// The flags are derived from masterClientId and must be recomputed whenever that id changes or a
// player record is overwritten. localPlayer is a separate copy outside the room's map and needs
// its own update.
void RoomClient::Impl::RefreshMasterFlags() {
  if (!room) return;
  for (auto& [number, player] : room->players) player.isMasterClient = number == room->masterClientId;
  localPlayer.isMasterClient = room->masterClientId == localPlayer.actorNumber;
}

// The look-up happens at delivery and again for each listener, since an earlier callback may have
// changed the model. The copy, taken when the call is queued, serves when the player or the room
// is gone by then.
void RoomClient::Impl::NotifyPlayer(int actorNumber, const Player& copy,
                                    std::function<void(RoomClientListener&, const Player&)> call) {
  Notify([this, actorNumber, copy, call = std::move(call)](RoomClientListener& listener) {
    const Player* live = inRoom ? FindPlayer(actorNumber) : nullptr;
    call(listener, live ? *live : copy);
  });
}

void RoomClient::Impl::HandleMessage(Message& message) {
  // Handlers get a reference into the event, which Service() discards after this round, while a
  // scene load can hold callbacks back until a later call. What a callback needs from the message
  // must therefore be copied into it.
  std::visit(
      [this](auto& typed) {
        using T = std::decay_t<decltype(typed)>;
        if constexpr (std::is_same_v<T, AuthenticateReply>) OnAuthenticateReply(typed);
        else if constexpr (std::is_same_v<T, OkReply>) OnOkReply(typed);
        else if constexpr (std::is_same_v<T, protocol::RoomList>) OnRoomList(typed);
        else if constexpr (std::is_same_v<T, RoomAddress>) OnRoomAddress(typed);
        else if constexpr (std::is_same_v<T, GameJoined>) OnGameJoined(typed);
        else if constexpr (std::is_same_v<T, ErrorReply>) OnErrorReply(typed);
        else if constexpr (std::is_same_v<T, PlayerJoined>) OnPlayerJoined(typed);
        else if constexpr (std::is_same_v<T, PlayerLeft>) OnPlayerLeft(typed);
        else if constexpr (std::is_same_v<T, MasterChanged>) OnMasterChanged(typed);
        else if constexpr (std::is_same_v<T, PropertiesChanged>) OnPropertiesChanged(typed);
        else if constexpr (std::is_same_v<T, NicknameChanged>) OnNicknameChanged(typed);
        else if constexpr (std::is_same_v<T, protocol::RoomFlagsChanged>) OnRoomFlagsChanged(typed);
        else if constexpr (std::is_same_v<T, EventRelay>) OnEventRelay(typed);
        else if constexpr (std::is_same_v<T, RemoteCallRelay>) OnRemoteCallRelay(typed);
        else if constexpr (std::is_same_v<T, Instantiated>) OnInstantiated(typed);
        else if constexpr (std::is_same_v<T, Destroyed>) OnDestroyed(typed);
        else if constexpr (std::is_same_v<T, PoseRelay>) OnPoseRelay(typed);
        else if constexpr (std::is_same_v<T, SceneLoadRelay>) OnSceneLoadRelay(typed);
        // Client-to-server messages coming back are ignored.
      },
      message);
}

// Serves both the name server and the master server, told apart by the server field. A reply in
// any other state than Authenticating is ignored, so a stray one cannot replace the ticket or the
// region.
void RoomClient::Impl::OnAuthenticateReply(const AuthenticateReply& reply) {
  if (state != ClientState::Authenticating) return;
  ticket = reply.ticket;
  regionCode = reply.region;
  localPlayer.userId = reply.userId;
  // A reply without regions leaves the list from an earlier one in place.
  if (!reply.regions.empty()) {
    regions.clear();
    for (const RegionRecord& region : reply.regions) regions.push_back(RegionInfo{region.code});
  }
  if (server == Server::Name) {
    state = ClientState::Authenticated;
    Notify([list = regions](RoomClientListener& listener) { listener.OnRegionListReceived(list); });
    // The close waits for the master's address, so the hop never starts without a target. If the
    // host needs a look-up, the client stays Authenticated on the name server until PollResolve()
    // has the answer; a failed look-up ends in Lost().
    ResolveEndpoint(reply.masterHost, reply.masterPort, [this](NetAddress address) {
      masterAddress = address;
      hasMasterAddress = true;
      CloseFor(AfterClose::ToMaster, ClientState::DisconnectingFromNameServer);
    });
    return;
  }
  // Here the address in use is itself the master's. Keeping it lets the client return to this same
  // server after a room, without asking the name server again.
  masterAddress = connection.Address();
  hasMasterAddress = true;
  regionText = reply.regionText;
  state = ClientState::ConnectedToMasterServer;
  Notify([](RoomClientListener& listener) { listener.OnConnectedToMaster(); });
}

// An OkReply carries only the type of the request it answers, so the client's state decides
// whether it still matters.
void RoomClient::Impl::OnOkReply(const OkReply& reply) {
  switch (static_cast<MessageType>(reply.requestType)) {
    case MessageType::JoinLobby:
      if (state != ClientState::JoiningLobby) return;
      inLobby = true;
      state = ClientState::JoinedLobby;
      Notify([](RoomClientListener& listener) { listener.OnJoinedLobby(); });
      break;
    case MessageType::LeaveLobby:
      inLobby = false;
      roomList.clear();
      // The state changes only if it is still JoinedLobby; if another operation has begun since
      // the request, its state must not be overwritten.
      if (state == ClientState::JoinedLobby) state = ClientState::ConnectedToMasterServer;
      Notify([](RoomClientListener& listener) { listener.OnLeftLobby(); });
      break;
    case MessageType::LeaveGame:
      // After the deadline in Service() has already begun the close, the state is no longer
      // Leaving and a late answer does nothing.
      if (state == ClientState::Leaving) CloseFor(AfterClose::LeftRoom, ClientState::DisconnectingFromGameServer);
      break;
    default: break;
  }
}

void RoomClient::Impl::OnRoomList(const protocol::RoomList& list) {
  if (!inLobby) return;
  std::vector<RoomInfo> changed;
  for (const RoomListEntry& entry : list.rooms)
    changed.push_back(RoomInfo{entry.name, entry.playerCount, entry.maxPlayers, entry.isOpen, entry.removed});
  // A full list replaces the known rooms, a partial one is merged by name. With red and blue
  // known, a partial list that removes red and adds green leaves blue and green. Listeners receive
  // the entries of this message, removals included, and not the merged list.
  if (list.isFullList) roomList.clear();
  for (const RoomInfo& info : changed) {
    auto found =
        std::find_if(roomList.begin(), roomList.end(), [&](const RoomInfo& known) { return known.name == info.name; });
    if (info.removedFromList) {
      if (found != roomList.end()) roomList.erase(found);
    } else if (found != roomList.end()) {
      *found = info;
    } else {
      roomList.push_back(info);
    }
  }
  Notify([changed](RoomClientListener& listener) { listener.OnRoomListUpdate(changed); });
}

void RoomClient::Impl::OnRoomAddress(const RoomAddress& reply) {
  if (!pendingJoin || server != Server::Master) return;
  // BuildJoinGame() sends this name to the game server, so the master server's answer decides the
  // room for every kind of join. The pending join has to survive the hop for that reason and is
  // cleared only when the game server answers or the connection is lost.
  pendingJoin->roomName = reply.roomName;
  ResolveEndpoint(reply.gameHost, reply.gamePort, [this](NetAddress address) {
    gameAddress = address;
    CloseFor(AfterClose::ToGame, ClientState::DisconnectingFromMasterServer);
  });
}

// Called once the game server connection stands. It joins what the earlier servers supplied, the
// region and the ticket, with the pending join that was kept across the hop.
protocol::JoinGame RoomClient::Impl::BuildJoinGame() {
  JoinGame request;
  request.requestId = NextRequestId();
  request.appId = settings.appId;
  request.appVersion = settings.appVersion;
  request.region = regionCode;
  request.ticket = ticket;
  request.nickname = localPlayer.nickname;
  request.properties = localPlayer.customProperties;
  // The request has just taken all current properties, so only changes made from here on need
  // sending after the join. Clearing later would lose those; not clearing would send old ones
  // twice.
  propertiesAfterJoinRequest.clear();
  if (!pendingJoin) return request;
  request.roomName = pendingJoin->roomName;
  switch (pendingJoin->kind) {
    case JoinKind::Create: {
      request.mode = JoinMode::Create;
      const RoomOptions& options = pendingJoin->options;
      // Clamped before the cast, which would otherwise wrap: 300 becomes 255 and not 44, and -1
      // becomes 0 and not 255.
      request.options.maxPlayers = static_cast<std::uint8_t>(std::clamp(options.maxPlayers, 0, 255));
      request.options.publishUserId = options.publishUserId;
      request.options.isVisible = options.isVisible;
      request.options.isOpen = options.isOpen;
      request.options.playerTtlMs = options.playerTtlMs;
      request.options.emptyRoomTtlMs = options.emptyRoomTtlMs;
      break;
    }
    case JoinKind::Join:
    // The master server has already named the room, so to the game server a random join is an
    // ordinary one.
    case JoinKind::Random: request.mode = JoinMode::Join; break;
    case JoinKind::Rejoin:
      request.mode = JoinMode::Rejoin;
      // The token came with the last successful join and is what ties this request to the old
      // seat.
      request.rejoinToken = lastRoom.rejoinToken;
      break;
  }
  return request;
}

void RoomClient::Impl::OnGameJoined(const GameJoined& reply) {
  if (state != ClientState::Joining || server != Server::Game) return;
  // True when the player is back in the room and seat this client last held, as after a drop. Then
  // the room record and the objects are kept and updated. In every other case both start empty,
  // even for a room of the same name, since its actor numbers and view ids may belong to others
  // now.
  const bool sameSeat = room && room->name == reply.roomName && localPlayer.actorNumber == reply.actorNumber &&
                        lastRoom.valid && lastRoom.name == reply.roomName;
  if (!sameSeat) {
    room.emplace();
    objects.clear();
  }
  room->name = reply.roomName;
  room->maxPlayers = reply.options.maxPlayers;
  room->isOpen = reply.options.isOpen;
  room->isVisible = reply.options.isVisible;
  room->publishUserId = reply.options.publishUserId;
  room->playerTtlMs = reply.options.playerTtlMs;
  room->emptyRoomTtlMs = reply.options.emptyRoomTtlMs;
  room->masterClientId = reply.masterActorNumber;

  // Existing records are updated in place so that pointers the game holds stay valid.
  std::map<int, Player> previous = std::move(room->players);
  room->players.clear();
  for (const PlayerRecord& record : reply.players) {
    auto found = previous.find(record.actorNumber);
    Player player = PlayerFromRecord(record);
    if (found != previous.end()) {
      found->second = player;
      // Extracting moves the map node itself, so the Player keeps its address. Players the server
      // no longer lists stay behind in previous and are destroyed when this handler returns.
      room->players.insert(previous.extract(found));
    } else {
      room->players.emplace(record.actorNumber, player);
    }
  }
  localPlayer.actorNumber = reply.actorNumber;
  localPlayer.userId = reply.userId;
  // Done after the loop, which has just overwritten the record and its isLocal mark. The local
  // copy takes the server's properties, so changes made since the join request vanish from it
  // until the server sends them back as PropertiesChanged.
  if (Player* self = FindPlayer(reply.actorNumber)) {
    self->isLocal = true;
    localPlayer.customProperties = self->customProperties;
  }
  // Needs the new masterClientId, the player records and the local actor number, all set above.
  RefreshMasterFlags();
  inRoom = true;
  inLobby = false;
  state = ClientState::Joined;
  // The address is that of the game server the client is on now. Together with the token it is
  // what a later rejoin needs.
  lastRoom = LastRoom{true, reply.roomName, connection.Address(), reply.rejoinToken};
  pendingJoin.reset();
  if (!propertiesAfterJoinRequest.empty()) {
    // Set while the join was on its way: the room's record does not have them yet. They reach
    // every player, this one too, as any change made in the room.
    Table late = std::move(propertiesAfterJoinRequest);
    propertiesAfterJoinRequest.clear();
    Send(SetProperties{NextRequestId(), late});
  }

  // The callbacks queued from here on keep this order: room created, room joined, objects gone,
  // objects new, and the scene last.
  if (reply.created) Notify([](RoomClientListener& listener) { listener.OnCreatedRoom(); });
  Notify([](RoomClientListener& listener) { listener.OnJoinedRoom(); });

  // Objects: the server's list is the truth; tell the game what it does not know yet and
  // what went away while this client was gone.
  std::map<int, const ObjectRecord*> listed;
  // The pointers lead into the reply, which lives until this handler ends. The map sorts by view
  // id, so new objects are announced in ascending order, and of two records with one id the later
  // counts.
  for (const ObjectRecord& record : reply.objects) listed[record.pose.viewId] = &record;
  for (auto known = objects.begin(); known != objects.end();) {
    if (listed.count(known->first)) {
      ++known;
      continue;
    }
    const int viewId = known->first;
    // The id is copied first because erase() invalidates the iterator; its return value is the
    // next object to check.
    known = objects.erase(known);
    Notify([viewId](RoomClientListener& listener) { listener.OnDestroy(viewId); });
  }
  std::int32_t highestOwnSerial = 0;
  for (const auto& [viewId, record] : listed) {
    const bool mine = record->ownerActorNumber == reply.actorNumber;
    if (mine) highestOwnSerial = std::max(highestOwnSerial, viewId % VIEW_ID_BLOCK);
    if (auto known = objects.find(viewId); known != objects.end()) {
      // Back after a drop: others' objects may have moved and come to rest meanwhile, and a
      // resting object is not sent again, so start from the pose the server kept. Own
      // objects are sent again, for whatever moved here while the server did not hear.
      if (mine) known->second.dirty = true;
      else known->second.smoother = PoseSmoother(PoseFromRecord(record->pose));
      continue;
    }
    ObjectState state;
    state.object =
        NetworkObject{viewId, record->ownerActorNumber, record->templateName, mine, PoseFromRecord(record->pose)};
    state.smoother = PoseSmoother(state.object.pose);
    state.ownPose = state.object.pose;
    objects.emplace(viewId, state);
    Notify([object = state.object](RoomClientListener& listener) { listener.OnInstantiate(object); });
  }
  // Own view ids are numbered on from the highest serial in the server's list, so that a new
  // object does not take an id still in use. If the block size were 1000, own ids 2001 and 2004
  // would give serials 1 and 4, and the next would be 5. With no own objects it starts at 1.
  nextViewSerial = highestOwnSerial + 1;

  // A negative index means there is no scene to load, and the scene already loaded is not loaded
  // again, which matters after a rejoin. Since NotifyLoadScene() halts delivery, it has to come
  // after the object callbacks.
  if (autoSyncScene && reply.sceneIndex >= 0 && reply.sceneIndex != loadedScene) NotifyLoadScene(reply.sceneIndex);
}

// The kind is passed by value because callers clear pendingJoin long before the callback runs. A
// failed rejoin is reported as a failed join.
void RoomClient::Impl::NotifyJoinFailure(JoinKind kind, short code, const std::string& message) {
  Notify([kind, code, message](RoomClientListener& listener) {
    switch (kind) {
      case JoinKind::Create: listener.OnCreateRoomFailed(code, message); break;
      case JoinKind::Join:
      case JoinKind::Rejoin: listener.OnJoinRoomFailed(code, message); break;
      case JoinKind::Random: listener.OnJoinRandomFailed(code, message); break;
    }
  });
}

// Cases that return have reported the error in their own way or leave it to the disconnect that
// follows. Cases that break, including join errors with no matching pending join, end in the
// general OnErrorInfo at the bottom.
void RoomClient::Impl::OnErrorReply(const ErrorReply& reply) {
  const MessageType type = static_cast<MessageType>(reply.requestType);
  switch (type) {
    case MessageType::CreateRoom:
    case MessageType::JoinRoom:
    case MessageType::JoinRandomRoom:
      if (!pendingJoin || server != Server::Master) break;
      NotifyJoinFailure(pendingJoin->kind, reply.code, reply.message);
      pendingJoin.reset();
      // The connection to the master server is still good, so with the pending join gone
      // CanMatchmake() allows another attempt at once.
      state = ClientState::ConnectedToMasterServer;
      return;
    case MessageType::JoinGame: {
      if (!pendingJoin || server != Server::Game) break;
      NotifyJoinFailure(pendingJoin->kind, reply.code, reply.message);
      // The seat was refused, so it is no longer offered for a rejoin. The kind must be read
      // before the pending join is cleared.
      if (pendingJoin->kind == JoinKind::Rejoin) lastRoom.valid = false;
      pendingJoin.reset();
      // Back to the master server, where the game can try something else.
      CloseFor(hasMasterAddress ? AfterClose::ToMaster : AfterClose::ToNameServer,
               ClientState::DisconnectingFromGameServer);
      return;
    }
    case MessageType::JoinLobby:
      // Takes the client out of JoiningLobby, where it would otherwise stay, and still reports the
      // error below.
      if (state == ClientState::JoiningLobby) state = ClientState::ConnectedToMasterServer;
      break;
    case MessageType::Authenticate: return;  // the server disconnects with the reason right after
    default: break;
  }
  ErrorInfo info{reply.code, reply.message, reply.requestType};
  Notify([info](RoomClientListener& listener) { listener.OnErrorInfo(info); });
}

void RoomClient::Impl::OnPlayerJoined(const PlayerJoined& message) {
  if (!inRoom) return;
  Player incoming = PlayerFromRecord(message.player);
  Player* existing = FindPlayer(incoming.actorNumber);
  // Assigning over the record, instead of replacing the map entry, keeps pointers the game holds
  // to this player valid.
  if (existing) *existing = incoming;  // a rejoin: same record, active again
  else room->players.emplace(incoming.actorNumber, incoming);
  RefreshMasterFlags();
  NotifyPlayer(incoming.actorNumber, incoming,
               [](RoomClientListener& listener, const Player& player) { listener.OnPlayerEnteredRoom(player); });
}

// A player who became inactive keeps the seat and stays in the player list, marked; any other is
// erased. Both raise OnPlayerLeftRoom, and isInactive tells listeners which it was.
void RoomClient::Impl::OnPlayerLeft(const PlayerLeft& message) {
  if (!inRoom) return;
  Player* player = FindPlayer(message.actorNumber);
  if (!player) return;
  if (message.becameInactive) {
    player->isInactive = true;
    NotifyPlayer(message.actorNumber, *player,
                 [](RoomClientListener& listener, const Player& left) { listener.OnPlayerLeftRoom(left); });
    return;
  }
  // Copied before the erase, because the callback runs later, when the record is gone.
  Player copy = *player;
  copy.isInactive = false;
  room->players.erase(message.actorNumber);
  Notify([copy](RoomClientListener& listener) { listener.OnPlayerLeftRoom(copy); });
}

void RoomClient::Impl::OnMasterChanged(const MasterChanged& message) {
  if (!inRoom) return;
  // Stored even when the player is not in the list, so the flags come out right once that player's
  // record arrives. The callback needs a player to pass and is raised only for a known one.
  room->masterClientId = message.actorNumber;
  RefreshMasterFlags();
  if (Player* master = FindPlayer(message.actorNumber))
    NotifyPlayer(message.actorNumber, *master,
                 [](RoomClientListener& listener, const Player& player) { listener.OnMasterClientSwitched(player); });
}

void RoomClient::Impl::OnPropertiesChanged(const PropertiesChanged& message) {
  if (!inRoom) return;
  Player* player = FindPlayer(message.actorNumber);
  if (!player) return;
  for (const auto& [key, value] : message.changes) {
    // Nil stands for removal, and keys not named in the message stay as they are. With score 5 and
    // team red, the changes score nil and level 2 leave team red and level 2. Listeners get the
    // changes as sent, nil values included.
    if (value.IsNil()) player->customProperties.erase(key);
    else player->customProperties[key] = value;
  }
  // localPlayer is a second copy of this record and has to follow it, since the next join request
  // is built from it.
  if (player->isLocal) localPlayer.customProperties = player->customProperties;
  NotifyPlayer(message.actorNumber, *player,
               [changes = message.changes](RoomClientListener& listener, const Player& target) {
                 listener.OnPlayerPropertiesUpdate(target, changes);
               });
}

void RoomClient::Impl::OnNicknameChanged(const NicknameChanged& message) {
  if (!inRoom) return;
  // Raises no callback; the new name shows the next time the player record is read.
  if (Player* player = FindPlayer(message.actorNumber)) player->nickname = message.nickname;
}

void RoomClient::Impl::OnRoomFlagsChanged(const protocol::RoomFlagsChanged& message) {
  if (!inRoom) return;
  room->isOpen = message.isOpen;
  room->isVisible = message.isVisible;
  Notify([open = message.isOpen, visible = message.isVisible](RoomClientListener& listener) {
    listener.OnRoomFlagsChanged(open, visible);
  });
}

void RoomClient::Impl::OnEventRelay(const EventRelay& message) {
  if (!inRoom) return;
  EventData data{message.code, message.payload, message.senderActorNumber};
  Notify([data](RoomClientListener& listener) { listener.OnEvent(data); });
}

void RoomClient::Impl::OnRemoteCallRelay(const RemoteCallRelay& message) {
  // A remote call is aimed at an object, so one for a view id that is not known here, or no
  // longer, is dropped without a callback.
  if (!inRoom || !objects.count(message.viewId)) return;
  RemoteCallInfo call{message.viewId, message.method, message.arguments, message.senderActorNumber};
  Notify([call](RoomClientListener& listener) { listener.OnRemoteCall(call); });
}

void RoomClient::Impl::OnInstantiated(const Instantiated& message) {
  if (!inRoom) return;
  const ObjectRecord& record = message.object;
  const int viewId = record.pose.viewId;
  // An object already held keeps its pose and smoother, and listeners do not get a second
  // OnInstantiate for it.
  if (objects.count(viewId)) return;
  ObjectState state;
  state.object = NetworkObject{viewId, record.ownerActorNumber, record.templateName,
                               record.ownerActorNumber == localPlayer.actorNumber, PoseFromRecord(record.pose)};
  state.smoother = PoseSmoother(state.object.pose);
  state.ownPose = state.object.pose;
  objects.emplace(viewId, state);
  Notify([object = state.object](RoomClientListener& listener) { listener.OnInstantiate(object); });
}

void RoomClient::Impl::OnDestroyed(const Destroyed& message) {
  // erase() returns 0 for an unknown id, so OnDestroy is raised once per object even if the
  // message is repeated.
  if (!inRoom || !objects.erase(message.viewId)) return;
  Notify([viewId = message.viewId](RoomClientListener& listener) { listener.OnDestroy(viewId); });
}

void RoomClient::Impl::OnPoseRelay(const PoseRelay& message) {
  if (!inRoom) return;
  // One arrival time serves the whole batch, so poses that were sent together are also smoothed as
  // having arrived together.
  const std::uint64_t nowMs = NowMs();
  for (const PoseRecord& record : message.poses) {
    auto found = objects.find(record.viewId);
    // Poses travel unreliably and may overtake the object's creation: such a pose is dropped.
    if (found == objects.end() || found->second.object.isMine) continue;
    found->second.smoother.AddSample(message.sentAtMs, nowMs, PoseFromRecord(record));
  }
}

// Unlike the scene index in GameJoined, the relayed one is not compared with loadedScene, so a
// relay for the current scene loads it again.
void RoomClient::Impl::OnSceneLoadRelay(const SceneLoadRelay& message) {
  if (!inRoom || !autoSyncScene) return;
  NotifyLoadScene(message.buildIndex);
}

}  // namespace roomservice
