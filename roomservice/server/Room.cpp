/*
 * Holds the live state of one room and turns each player request into a checked change, followed
 * by messages to the players it concerns. A request comes with a Session, which ActorOf maps to a
 * seat; a session without a seat here is ignored. Enter ties a session to a seat, Leave and
 * ConnectionLost untie it, and they end in Deactivate, which keeps the seat, or Remove, which
 * erases it. Enter, Deactivate and Remove each run EnsureActiveMaster and then PublishEntry, so
 * the master role and the directory follow the seats. Tick expires kept seats and reports when the
 * room may go.
 */
#include "roomservice/server/Room.h"

#include <spdlog/spdlog.h>

#include "roomservice/protocol/MessageCodec.h"
#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

namespace {
// LoadScene accepts 0 up to and including this index; the -1 that sceneIndex starts with lies
// outside the range and means no scene was set yet.
constexpr std::int32_t MAX_SCENE_INDEX = 1023;

// Applies changes to a table: nil removes the key, anything else sets it.
void Merge(Table& table, const Table& changes) {
  for (const auto& [key, value] : changes) {
    // Erasing an absent key does nothing, so a nil for an unknown key is harmless: {a:1, b:2}
    // merged with {a:nil, c:3} gives {b:2, c:3}.
    if (value.IsNil()) table.erase(key);
    else table[key] = value;
  }
}

// Milliseconds from `sinceMs` to `nowMs`; 0 when `sinceMs` is the later one, as it is when a
// connection lost within a service round was stamped after the round's own time was taken
// (the unsigned difference would otherwise wrap to a huge age).
std::uint64_t ElapsedMs(std::uint64_t nowMs, std::uint64_t sinceMs) { return nowMs > sinceMs ? nowMs - sinceMs : 0; }

}  // namespace

// The open and visible flags are copied out of the options because SetFlags changes them later,
// while the options keep their initial values. The room counts as empty from nowMs on, so one that
// nobody enters still reaches its empty-room limit.
Room::Room(RoomHost& host, std::string scope, std::string name, const RoomOptionsRecord& options, int listenerIndex,
           std::uint64_t nowMs)
    : host(host),
      scope(std::move(scope)),
      name(std::move(name)),
      options(options),
      listenerIndex(listenerIndex),
      isOpen(options.isOpen),
      isVisible(options.isVisible),
      emptySinceMs(nowMs) {}

// Counted from the session pointers each time, so there is no counter to keep in step. Three seats
// with one inactive give 2 here and 3 from SeatCount.
int Room::ActiveCount() const {
  int count = 0;
  for (const auto& [number, actor] : actors)
    if (actor.IsActive()) ++count;
  return count;
}

// Works in two halves: everything that can refuse runs first, on a copy of the seat, and only then
// are the room and session changed. Keep new checks in the first half, or a refused player could
// leave a half-made seat behind.
Refusal Room::Enter(Session& session, const JoinGame& request, bool created) {
  const ServerConfig& config = host.Config();
  if (request.nickname.size() > config.maxNicknameBytes || !HasNoControlCharacters(request.nickname))
    return {ReturnCode::InvalidArgument, "Nickname is too long or has control characters"};
  if (EncodedSize(request.properties) > config.maxPropertyBytes)
    return {ReturnCode::InvalidArgument, "Property table is too large"};

  // One user id holds at most one seat, since a plain join is refused below when a seat is found.
  // For a rejoin this same seat is the one to be taken back.
  Actor* seat = ActorOfUser(session.userId);
  // The seat as it will be once entered: checked, and its reply sized, before anything changes.
  Actor entering;
  if (request.mode == JoinMode::Rejoin) {
    if (!seat) return {ReturnCode::RejoinRefused, "No seat to rejoin in this room"};
    // The user id alone is not enough to take back a seat; the token stored at the first join must
    // match too.
    if (!SecretsEqual(seat->rejoinToken, request.rejoinToken)) return {ReturnCode::RejoinRefused, "Wrong rejoin token"};
    entering.number = seat->number;
    entering.userId = seat->userId;
    entering.rejoinToken = seat->rejoinToken;
    entering.properties = seat->properties;
  } else {
    if (seat) {
      return {ReturnCode::AlreadyJoined,
              seat->IsActive() ? "Already in this room" : "Inactive in this room; rejoin with the token"};
    }
    if (!created && !isOpen) return {ReturnCode::GameClosed, "Room is closed"};
    // Inactive seats count as taken, so a returning player still finds room. The second test ends
    // new joins once the actor numbers are used up, even if seats are free.
    if (SeatCount() >= options.maxPlayers || nextActorNumber > MAX_ACTOR_NUMBER)
      return {ReturnCode::GameFull, "Room is full"};
    entering.number = nextActorNumber;
    entering.userId = session.userId;
    entering.rejoinToken = RandomHex(16);
  }
  entering.nickname = request.nickname;
  entering.session = &session;
  // For a rejoin this builds on the copied table, so a refusal below leaves the stored properties
  // as they were.
  Merge(entering.properties, request.properties);
  // A rejoin adds to the table kept with the seat; the sum is held to the same limits.
  if (entering.properties.size() > MAX_TABLE_ENTRIES || EncodedSize(entering.properties) > config.maxPropertyBytes)
    return {ReturnCode::InvalidArgument, "Property table is too large"};
  // Built while the room is still unchanged, so JoinReply has to work out the roster and the
  // master as they will be after seating.
  GameJoined reply = JoinReply(entering, request.requestId, created);
  // Every record of the room goes out in one message; one the client could not take in is
  // refused before the player is seated.
  if (Encode(reply).size() > config.maxMessageBytes)
    return {ReturnCode::MessageTooLarge, "The room's players and objects do not fit in one message"};

  bool rejoined = false;
  if (seat) {
    if (seat->IsActive()) {
      // The player came back before its old connection timed out: the new one takes over.
      Session* old = seat->session;
      // The old session is detached before the disconnect, so a ConnectionLost or Leave that still
      // comes for it finds no seat and cannot deactivate the one just taken over.
      old->room = nullptr;
      host.Disconnect(*old, DisconnectReason::ServerLogic);
      spdlog::debug("room {}: actor {} taken over by a new connection {}", name, seat->number, session.address);
    } else {
      rejoined = true;
    }
    seat->session = &session;
    seat->nickname = std::move(entering.nickname);
    seat->properties = std::move(entering.properties);
  } else {
    // The number is used up only here, so a refused join leaves it for the next player.
    ++nextActorNumber;
    seat = &actors.emplace(entering.number, std::move(entering)).first->second;
  }

  session.room = this;
  session.actorNumber = seat->number;
  session.nickname = seat->nickname;
  // The reply already names the master this call settles on, because MasterOnceEntered makes the
  // same choice. Change the two together.
  EnsureActiveMaster();
  host.Send(session, reply, true);

  // A takeover is not announced as a join: the seat never went inactive, so the others were not
  // told that the player left.
  if (request.mode != JoinMode::Rejoin || rejoined)
    host.Broadcast(ActiveSessions(&session), PlayerJoined{RecordOf(*seat, options.publishUserId)}, true);
  PublishEntry();
  spdlog::debug("room {}: actor {} ({}) {} from {}", name, seat->number, seat->userId,
                created ? "created the room" : (request.mode == JoinMode::Rejoin ? "rejoined" : "joined"),
                session.address);
  return {};
}

// Without a seat in this room nothing happens, so a second Leave is harmless. The seat is kept
// only if the player asks for it and the player time-to-live is not 0.
void Room::Leave(Session& session, bool becomeInactive, std::uint64_t nowMs) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  session.room = nullptr;
  if (becomeInactive && options.playerTtlMs != 0) {
    Deactivate(*actor, nowMs);
  } else {
    spdlog::debug("room {}: actor {} left", name, actor->number);
    Remove(actor->number, nowMs);
  }
}

// Unlike Leave there is no wish to consult: the time-to-live alone decides whether the seat waits
// for a rejoin.
void Room::ConnectionLost(Session& session, std::uint64_t nowMs) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  session.room = nullptr;
  if (options.playerTtlMs != 0) {
    Deactivate(*actor, nowMs);
  } else {
    spdlog::debug("room {}: actor {} lost its connection", name, actor->number);
    Remove(actor->number, nowMs);
  }
}

// The session pointer is cleared first, so the broadcast, the count and the choice of master below
// already treat this actor as gone. Its networked objects stay in the room with the seat.
void Room::Deactivate(Actor& actor, std::uint64_t nowMs) {
  actor.session = nullptr;
  actor.inactiveSinceMs = nowMs;
  spdlog::debug("room {}: actor {} is inactive", name, actor.number);
  host.Broadcast(ActiveSessions(), PlayerLeft{actor.number, true}, true);
  if (ActiveCount() == 0) emptySinceMs = nowMs;
  EnsureActiveMaster();
  PublishEntry();
}

// The number is passed by value on purpose: callers read it from the very actor that the erase
// below destroys.
void Room::Remove(std::int32_t actorNumber, std::uint64_t nowMs) {
  auto found = actors.find(actorNumber);
  if (found == actors.end()) return;
  const bool wasActive = found->second.IsActive();
  actors.erase(found);
  // Only the departure of an active player can start the empty-room clock. If the last one dropped
  // at 1000 and the seat expires at 6000, the room still counts as empty since 1000.
  if (wasActive && ActiveCount() == 0) emptySinceMs = nowMs;
  std::vector<Session*> others = ActiveSessions();
  host.Broadcast(others, PlayerLeft{actorNumber, false}, true);
  // A player who is gone for good takes its networked objects along.
  for (auto object = objects.begin(); object != objects.end();) {
    if (object->second.ownerActorNumber == actorNumber) {
      host.Broadcast(others, Destroyed{object->first}, true);
      object = objects.erase(object);
    } else {
      ++object;
    }
  }
  EnsureActiveMaster();
  PublishEntry();
}

// The role moves only when its holder is inactive or gone. The map is ordered by number, so the
// first active actor is the lowest: with 1 inactive and 2 and 4 active, 2 takes over, and keeps
// the role when 1 returns. With nobody active the old number stays.
void Room::EnsureActiveMaster() {
  Actor* master = FindActor(masterActorNumber);
  if (master && master->IsActive()) return;
  for (auto& [number, actor] : actors) {
    if (!actor.IsActive()) continue;
    if (number != masterActorNumber) {
      // 0 means the room has had no master yet; the first player learns of its role from
      // GameJoined, so no change is announced.
      const bool hadMaster = masterActorNumber != 0;
      masterActorNumber = number;
      if (hadMaster) {
        spdlog::debug("room {}: actor {} is the new master client", name, number);
        host.Broadcast(ActiveSessions(), MasterChanged{number}, true);
      }
    }
    return;
  }
}

void Room::SetProperties(Session& session, const protocol::SetProperties& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  // The change is tried on a copy, because the limits apply to the merged table and a refusal must
  // leave the current one whole.
  Table merged = actor->properties;
  Merge(merged, request.properties);
  if (merged.size() > MAX_TABLE_ENTRIES || EncodedSize(merged) > host.Config().maxPropertyBytes) {
    host.SendError(session, request.requestId, MessageType::SetProperties, ReturnCode::InvalidArgument,
                   "Property table is too large");
    return;
  }
  actor->properties = std::move(merged);
  // Everyone, the setter included, learns of the change from the server.
  host.Broadcast(ActiveSessions(), PropertiesChanged{actor->number, request.properties}, true);
}

void Room::SetNickname(Session& session, const protocol::SetNickname& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  if (request.nickname.size() > host.Config().maxNicknameBytes || !HasNoControlCharacters(request.nickname)) {
    host.SendError(session, request.requestId, MessageType::SetNickname, ReturnCode::InvalidArgument,
                   "Nickname is too long or has control characters");
    return;
  }
  actor->nickname = request.nickname;
  session.nickname = request.nickname;
  host.Broadcast(ActiveSessions(), NicknameChanged{actor->number, actor->nickname}, true);
}

void Room::SetFlags(Session& session, const SetRoomFlags& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  // Opening and hiding the room is the master client's call, like loading scenes.
  if (!IsMaster(*actor)) {
    host.SendError(session, request.requestId, MessageType::SetRoomFlags, ReturnCode::NotAllowed,
                   "Only the master client changes the room's flags");
    return;
  }
  // A flag whose bit is not in the mask keeps its value, whatever the request carries for it. The
  // broadcast then sends both current flags.
  if (request.changeMask & SetRoomFlags::CHANGE_OPEN) isOpen = request.isOpen;
  if (request.changeMask & SetRoomFlags::CHANGE_VISIBLE) isVisible = request.isVisible;
  host.Broadcast(ActiveSessions(), RoomFlagsChanged{isOpen, isVisible}, true);
  PublishEntry();
}

// The relay carries the number of the sender's seat, not one taken from the request, and goes out
// as reliably as the sender's message came in.
void Room::RaiseEvent(Session& session, const protocol::RaiseEvent& request, bool reliable) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  host.Broadcast(Receivers(request.receivers, *actor), EventRelay{actor->number, request.code, request.payload},
                 reliable);
}

// The target object must exist, but it need not belong to the caller: seated players may call
// methods on each other's objects.
void Room::RemoteCall(Session& session, const protocol::RemoteCall& request, bool reliable) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  if (!IsIdentifier(request.method)) {
    host.SendError(session, 0, MessageType::RemoteCall, ReturnCode::InvalidArgument, "Bad method name");
    return;
  }
  if (objects.find(request.viewId) == objects.end()) {
    host.SendError(session, 0, MessageType::RemoteCall, ReturnCode::InvalidArgument,
                   "No networked object with view id " + std::to_string(request.viewId));
    return;
  }
  host.Broadcast(Receivers(request.receivers, *actor),
                 RemoteCallRelay{actor->number, request.viewId, request.method, request.arguments}, reliable);
}

void Room::Instantiate(Session& session, const protocol::Instantiate& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  const std::int32_t viewId = request.pose.viewId;
  auto refuse = [&](const std::string& text) {
    host.SendError(session, 0, MessageType::Instantiate, ReturnCode::InvalidArgument, text);
  };
  // Each actor has its own block of view ids, so clients can pick ids without asking and still not
  // collide. If the block were 1000, actor 3 could use 3001 to 3999; 3000 is refused by the
  // remainder test and 4001 by the division.
  if (viewId <= 0 || viewId / VIEW_ID_BLOCK != actor->number || viewId % VIEW_ID_BLOCK == 0)
    return refuse("View id " + std::to_string(viewId) + " is not in the sender's range");
  if (objects.count(viewId)) return refuse("View id " + std::to_string(viewId) + " is in use");
  if (request.templateName.empty() || !HasNoControlCharacters(request.templateName)) return refuse("Bad template name");
  if (static_cast<int>(objects.size()) >= host.Config().maxObjectsPerRoom)
    return refuse("Too many networked objects in the room");
  ObjectRecord object{actor->number, request.templateName, request.pose};
  // Kept so that JoinReply can hand the object to later joiners. The sender is left out of the
  // broadcast because it made the request.
  objects.emplace(viewId, object);
  host.Broadcast(ActiveSessions(&session), Instantiated{object}, true);
}

void Room::Destroy(Session& session, const protocol::Destroy& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  auto found = objects.find(request.viewId);
  if (found == objects.end()) return;  // already gone: destroying twice is harmless
  if (found->second.ownerActorNumber != actor->number && !IsMaster(*actor)) {
    host.SendError(session, 0, MessageType::Destroy, ReturnCode::NotAllowed,
                   "Only the owner or the master client may destroy view id " + std::to_string(request.viewId));
    return;
  }
  objects.erase(found);
  host.Broadcast(ActiveSessions(&session), Destroyed{request.viewId}, true);
}

void Room::Poses(Session& session, const PoseBatch& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  PoseRelay relay{actor->number, request.sentAtMs, {}};
  // Remembered rather than answered at once, so a batch with several foreign objects earns one
  // error, while the sender's own poses in it still count.
  bool foreign = false;
  for (const PoseRecord& pose : request.poses) {
    auto found = objects.find(pose.viewId);
    if (found == objects.end()) continue;  // destroyed meanwhile: a normal race
    if (found->second.ownerActorNumber != actor->number) {
      foreign = true;
      continue;
    }
    found->second.pose = pose;  // late joiners start from the last known pose
    relay.poses.push_back(pose);
  }
  if (foreign)
    host.SendError(session, 0, MessageType::PoseBatch, ReturnCode::NotAllowed, "Only the owner moves an object");
  if (!relay.poses.empty()) host.Broadcast(ActiveSessions(&session), relay, false);
}

void Room::LoadScene(Session& session, const protocol::LoadScene& request) {
  Actor* actor = ActorOf(session);
  if (!actor) return;
  if (!IsMaster(*actor)) {
    host.SendError(session, 0, MessageType::LoadScene, ReturnCode::NotAllowed,
                   "Only the master client loads scenes for the room");
    return;
  }
  if (request.buildIndex < 0 || request.buildIndex > MAX_SCENE_INDEX) {
    host.SendError(session, 0, MessageType::LoadScene, ReturnCode::InvalidArgument, "Bad scene build index");
    return;
  }
  // Stored for players who enter later, who get it through JoinReply; those present get the relay.
  sceneIndex = request.buildIndex;
  host.Broadcast(ActiveSessions(&session), SceneLoadRelay{actor->number, request.buildIndex}, true);
}

bool Room::Tick(std::uint64_t nowMs) {
  if (options.playerTtlMs > 0) {
    // Numbers are collected first because Remove erases from the map being walked, which would
    // invalidate the loop's iterator.
    std::vector<std::int32_t> expired;
    for (const auto& [number, actor] : actors)
      if (!actor.IsActive() &&
          ElapsedMs(nowMs, actor.inactiveSinceMs) >= static_cast<std::uint64_t>(options.playerTtlMs))
        expired.push_back(number);
    for (std::int32_t number : expired) {
      spdlog::debug("room {}: actor {} did not come back in time", name, number);
      Remove(number, nowMs);
    }
  }
  return ShouldClose(nowMs);
}

bool Room::ShouldClose(std::uint64_t nowMs) const {
  if (ActiveCount() > 0) return false;
  // The limit is inclusive: empty since 5000 with 10000 allowed closes at 15000, and 0 closes at
  // once. A negative value is raised to 0, as the unsigned cast would turn it into a huge wait.
  return ElapsedMs(nowMs, emptySinceMs) >= static_cast<std::uint64_t>(std::max(0, options.emptyRoomTtlMs));
}

// Both ends of each link are cleared, so ActorOf finds no seat for these sessions afterwards. The
// seats themselves remain in the map.
void Room::CloseForShutdown() {
  for (auto& [number, actor] : actors) {
    if (!actor.IsActive()) continue;
    actor.session->room = nullptr;
    actor.session = nullptr;
  }
}

// The pointer stays valid while other seats come and go, since map nodes do not move; it ends when
// this seat is erased.
Room::Actor* Room::FindActor(std::int32_t number) {
  auto found = actors.find(number);
  return found == actors.end() ? nullptr : &found->second;
}

// The gate for requests from players. The link must hold in both directions, so a session whose
// seat was taken over by a newer connection gets null even if the number matches.
Room::Actor* Room::ActorOf(Session& session) {
  if (session.room != this) return nullptr;
  Actor* actor = FindActor(session.actorNumber);
  return actor && actor->session == &session ? actor : nullptr;
}

Room::Actor* Room::ActorOfUser(const std::string& userId) {
  for (auto& [number, actor] : actors)
    if (actor.userId == userId) return &actor;
  return nullptr;
}

// Predicts the outcome of EnsureActiveMaster without changing anything. With master 1 and actor 2
// inactive and 3 rejoining, the answer is 3; a first player gets its own number.
std::int32_t Room::MasterOnceEntered(const Actor& entering) const {
  auto master = actors.find(masterActorNumber);
  if (master != actors.end() && master->second.IsActive()) return masterActorNumber;
  // As EnsureActiveMaster picks: the lowest-numbered active actor, the one entering included.
  for (const auto& [number, actor] : actors)
    if (actor.IsActive() || number == entering.number) return std::min(number, entering.number);
  return entering.number;
}

GameJoined Room::JoinReply(const Actor& entering, std::uint32_t requestId, bool created) const {
  GameJoined reply;
  reply.requestId = requestId;
  reply.created = created;
  reply.actorNumber = entering.number;
  reply.userId = entering.userId;
  reply.rejoinToken = entering.rejoinToken;
  reply.roomName = name;
  reply.options = options;
  // The stored options still hold the values from creation, so the current flags replace them in
  // the reply.
  reply.options.isOpen = isOpen;
  reply.options.isVisible = isVisible;
  reply.masterActorNumber = MasterOnceEntered(entering);
  reply.sceneIndex = sceneIndex;
  // A rejoining actor is already in the map and is swapped for its new state in place; a new one
  // is not, and is appended after the loop. Its number is the highest so far, so the list stays in
  // order.
  bool listed = false;
  for (const auto& [number, actor] : actors) {
    const bool isEntering = number == entering.number;
    listed = listed || isEntering;
    reply.players.push_back(RecordOf(isEntering ? entering : actor, options.publishUserId || isEntering));
  }
  if (!listed) reply.players.push_back(RecordOf(entering, true));
  for (const auto& [viewId, object] : objects) reply.objects.push_back(object);
  return reply;
}

PlayerRecord Room::RecordOf(const Actor& actor, bool withUserId) const {
  return PlayerRecord{actor.number, actor.nickname, withUserId ? actor.userId : std::string(), !actor.IsActive(),
                      actor.properties};
}

// The sender must be active, as its session is what Others leaves out. A value outside the three
// cases reaches nobody.
std::vector<Session*> Room::Receivers(protocol::Receivers receivers, const Actor& sender) {
  switch (receivers) {
    case protocol::Receivers::All: return ActiveSessions();
    case protocol::Receivers::Others: return ActiveSessions(sender.session);
    case protocol::Receivers::MasterClient: {
      Actor* master = FindActor(masterActorNumber);
      if (master && master->IsActive()) return {master->session};
      return {};
    }
  }
  return {};
}

// With the default null nobody is left out, because active actors have a session.
std::vector<Session*> Room::ActiveSessions(const Session* except) {
  std::vector<Session*> sessions;
  sessions.reserve(actors.size());
  for (auto& [number, actor] : actors)
    if (actor.IsActive() && actor.session != except) sessions.push_back(actor.session);
  return sessions;
}

// Reports taken seats, inactive ones included, so matchmaking does not fill a place that is kept
// for a rejoin.
void Room::PublishEntry() {
  RoomEntry entry{scope, name, listenerIndex, SeatCount(), options.maxPlayers, isOpen, isVisible};
  host.Directory().Update(entry);
}

}  // namespace roomservice::server
