/*
 * Takes each client message and calls the one handler that fits its type and the session's current
 * role. Dispatch asks RouteOf for a row of a static table; RouteOf finds the type's rows through
 * an index and tests each row's need with Meets. If no row fits, RouteOf fills in a refusal and
 * Dispatch sends it as an error, leaving the connection open. Tick and SessionGone pass time and
 * lost connections on to the game and lobby roles, and Shutdown closes the games.
 */
#include "roomservice/server/Roles.h"

#include <array>
#include <iterator>
#include <stdexcept>
#include <variant>

namespace roomservice::server {

using namespace protocol;

namespace {
// A connection that has not said who it is after this long is dropped.
constexpr std::uint64_t UNIDENTIFIED_LIMIT_MS = 10000;

// What a refused message is answered with: its request id, 0 for messages without one.
std::uint32_t RequestIdOf(const Message& message) {
  return std::visit(
      [](const auto& request) -> std::uint32_t {
        // Decided at compile time for each message type, so a type without a requestId field still
        // compiles and yields 0.
        if constexpr (requires { request.requestId; }) return request.requestId;
        else return 0;
      },
      message);
}

constexpr const char* LOBBIES = "Lobbies are on the master server";
constexpr const char* MATCHMAKING = "Matchmaking is on the master server";
constexpr const char* NOT_IN_ROOM = "Not in a room";
}  // namespace

// One row of the dispatch table. A type may have several rows with different needs, as SetNickname
// does.
struct Roles::Route {
  MessageType type;
  Need need;
  const char* refusal;  // what a session that does not have the need hears
  // A plain function pointer, so the table's lambdas can capture nothing and get the Roles object
  // as an argument. The message is the variant itself; each lambda takes out the alternative that
  // its row's type names, so the two must match.
  void (*serve)(Roles& roles, Session& session, Message& message, bool reliable, std::uint64_t nowMs);
};

namespace {
// GameServer and Seated overlap: a game-server session without a room meets the first but not the
// second, so it can still send LeaveGame while RaiseEvent is refused.
bool Meets(const Session& session, Roles::Need need) {
  switch (need) {
    case Roles::Need::NoRoleYet: return session.role == SessionRole::None;
    case Roles::Need::MasterServer: return session.role == SessionRole::MasterServer;
    case Roles::Need::GameServer: return session.role == SessionRole::GameServer;
    // The handlers of Seated rows use session.room without a check of their own, so this test is
    // what keeps them from following a null room.
    case Roles::Need::Seated: return session.role == SessionRole::GameServer && session.room;
  }
  return false;
}
}  // namespace

// Returns a row of the static table, which stays valid for the whole run, or null with refused
// filled in. On success refused is left untouched.
const Roles::Route* Roles::RouteOf(MessageType type, const Session& session, Refused& refused) {
  using N = Need;
  // Rows of one type are tried in order; the first whose need the session meets serves it.
  static const Route TABLE[] = {
      {MessageType::Authenticate, N::NoRoleYet, "Already authenticated",
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t nowMs) {
         const auto& request = std::get<Authenticate>(message);
         // Any role other than NameServer is handled by the master server.
         if (request.role == AuthRole::NameServer) roles.name.Authenticate(session, request, nowMs);
         else roles.master.Authenticate(session, request, nowMs);
       }},
      {MessageType::JoinGame, N::NoRoleYet, "This connection is in use",
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t nowMs) {
         roles.game.JoinGame(session, std::get<JoinGame>(message), nowMs);
       }},
      {MessageType::JoinLobby, N::MasterServer, LOBBIES,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         roles.lobby.Join(session, std::get<JoinLobby>(message));
       }},
      {MessageType::LeaveLobby, N::MasterServer, LOBBIES,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         roles.lobby.Leave(session, std::get<LeaveLobby>(message).requestId);
       }},
      {MessageType::CreateRoom, N::MasterServer, MATCHMAKING,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         // The timer is a local declared before the call, so it lives until the handler has
         // returned, also when the room could not be created.
         MatchmakingTimer timer(roles.context.metrics.Of(roles.listenerIndex));
         roles.master.CreateRoom(session, std::get<CreateRoom>(message));
       }},
      {MessageType::JoinRoom, N::MasterServer, MATCHMAKING,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         MatchmakingTimer timer(roles.context.metrics.Of(roles.listenerIndex));
         roles.master.JoinRoom(session, std::get<JoinRoom>(message));
       }},
      {MessageType::JoinRandomRoom, N::MasterServer, MATCHMAKING,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         MatchmakingTimer timer(roles.context.metrics.Of(roles.listenerIndex));
         roles.master.JoinRandomRoom(session, std::get<JoinRandomRoom>(message));
       }},
      {MessageType::LeaveGame, N::GameServer, "Not on a game server",
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t nowMs) {
         roles.game.LeaveGame(session, std::get<LeaveGame>(message), nowMs);
       }},
      // In a room the nickname is the seat's, which the others see; on the master server
      // it is the one the next room starts with.
      {MessageType::SetNickname, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->SetNickname(session, std::get<SetNickname>(message));
       }},
      {MessageType::SetNickname, N::MasterServer, NOT_IN_ROOM,
       [](Roles& roles, Session& session, Message& message, bool, std::uint64_t) {
         roles.master.SetNickname(session, std::get<SetNickname>(message));
       }},
      {MessageType::SetProperties, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->SetProperties(session, std::get<SetProperties>(message));
       }},
      {MessageType::SetRoomFlags, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->SetFlags(session, std::get<SetRoomFlags>(message));
       }},
      {MessageType::RaiseEvent, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool reliable, std::uint64_t) {
         // The reliable flag is handed on only here and for RemoteCall; the other rows ignore it.
         session.room->RaiseEvent(session, std::get<RaiseEvent>(message), reliable);
       }},
      {MessageType::RemoteCall, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool reliable, std::uint64_t) {
         session.room->RemoteCall(session, std::get<RemoteCall>(message), reliable);
       }},
      {MessageType::Instantiate, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->Instantiate(session, std::get<Instantiate>(message));
       }},
      {MessageType::Destroy, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->Destroy(session, std::get<Destroy>(message));
       }},
      {MessageType::PoseBatch, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->Poses(session, std::get<PoseBatch>(message));
       }},
      {MessageType::LoadScene, N::Seated, NOT_IN_ROOM,
       [](Roles&, Session& session, Message& message, bool, std::uint64_t) {
         session.room->LoadScene(session, std::get<LoadScene>(message));
       }},
  };
  // Where each type's rows start and how many there are, so a relayed event costs no walk
  // of the table.
  struct Rows {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
  };
  // Built once, on the first call. The index is a type cast to eight bits, so 256 entries cover
  // every value it can take.
  static const std::array<Rows, 256> BY_TYPE = [] {
    std::array<Rows, 256> rows{};
    for (std::size_t at = 0; at < std::size(TABLE); ++at) {
      Rows& of = rows[static_cast<std::uint8_t>(TABLE[at].type)];
      // The first row of a type fixes its start. SetNickname stands at rows 8 and 9: at row 9,
      // first 8 plus count 1 gives 9 and passes. With another type between them the second row
      // would be at 10, and 8 plus 1 no longer matches.
      if (of.count == 0) of.first = static_cast<std::uint8_t>(at);
      // The rows of one type must stand together, or some would never be tried.
      if (of.first + of.count != at) throw std::logic_error("dispatch table: rows of one type apart");
      ++of.count;
    }
    return rows;
  }();

  const Rows rows = BY_TYPE[static_cast<std::uint8_t>(type)];
  // No rows means that clients may not send this type at all. The refusal then carries request id
  // 0, and types from ErrorReply upward get the text for messages that are not a client's.
  if (rows.count == 0) {
    refused = {type >= MessageType::ErrorReply ? "Not a client message" : "Unexpected message", false};
    return nullptr;
  }
  for (std::uint8_t at = rows.first; at < rows.first + rows.count; ++at)
    if (Meets(session, TABLE[at].need)) return &TABLE[at];
  // Only the first row's reason is sent, so rows of one type should share their text, as both
  // SetNickname rows do.
  refused = {TABLE[rows.first].refusal, true};
  return nullptr;
}

// Members are built in the order the header declares them, not in the order of this list. Routing
// must stay ahead of the roles that receive it, and lobby ahead of master, which is given a
// reference or copy of a finished object only then.
Roles::Roles(RoomHost& host, ServerContext& context, int listenerIndex)
    : host(host),
      context(context),
      listenerIndex(listenerIndex),
      routing(context, listenerIndex),
      name(host, context, routing),
      lobby(host, context, routing),
      master(host, context, routing, lobby),
      game(host, context, routing) {}

// The role is read from the session for each message, so a handler that changes it decides what
// the next message may do.
void Roles::Dispatch(Session& session, Message& message, bool reliable, std::uint64_t nowMs) {
  const MessageType type = TypeOf(message);
  Refused refused;
  if (const Route* route = RouteOf(type, session, refused))
    return route->serve(*this, session, message, reliable, nowMs);
  host.SendError(session, refused.withRequestId ? RequestIdOf(message) : 0, type, ReturnCode::NotAllowed, refused.text);
}

void Roles::Tick(std::uint64_t nowMs) {
  // The next run is counted from this one, so late rounds are not made up: after a run at 1000, a
  // round at 1250 ticks once and the next tick comes at 1350 or later. The difference is unsigned,
  // so nowMs must not go backwards.
  if (nowMs - lastRoomTickMs >= ROOM_TICK_MS) {
    lastRoomTickMs = nowMs;
    game.Tick(nowMs);
  }
  // Runs on its own interval, after the game tick when both are due in the same round.
  if (nowMs - lastLobbyMs >= context.config.lobbyUpdateMs) {
    lastLobbyMs = nowMs;
    lobby.RefreshAll();
  }
}

// Both roles are told whatever the session's role was, so the caller need not know whether it held
// a seat or was in a lobby.
void Roles::SessionGone(Session& session, std::uint64_t nowMs) {
  game.ConnectionLost(session, nowMs);
  lobby.Remove(session);
}

void Roles::Shutdown() { game.CloseAllForShutdown(); }

// Connections without a role and name-server sessions are meant to be short and get a limit;
// master and game sessions may stay as long as they like.
std::uint64_t Roles::RoleTimeLimitMs(SessionRole role) {
  switch (role) {
    case SessionRole::None: return UNIDENTIFIED_LIMIT_MS;
    case SessionRole::NameServer: return NameRole::SESSION_LIMIT_MS;
    case SessionRole::MasterServer:
    case SessionRole::GameServer: return 0;
  }
  // Reached only by a value outside the listed roles, which then has no limit.
  return 0;
}

}  // namespace roomservice::server
