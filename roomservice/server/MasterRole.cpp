// Matchmaking ends a session's lobby membership whatever its answer: the client leaves the
// lobby for it too.

#include "roomservice/server/MasterRole.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "roomservice/server/RoomRules.h"
#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

namespace {
// Upper-cased through unsigned char, since std::toupper is undefined for negative values.
std::string GeneratedRoomName() {
  std::string name = RandomHex(8);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}
}  // namespace

// Turns the connection into a master-server session. A ticket that resolves keeps the user id it
// was issued for; otherwise a new id and ticket are made, and the client learns both from the
// reply, so a stale ticket is not an error.
void MasterRole::Authenticate(Session& session, const protocol::Authenticate& request, std::uint64_t nowMs) {
  AuthenticateReply reply;
  if (!BeginAuthenticateReply(session, request, reply)) return;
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
  session.region = reply.region;
  // The scope uses the region settled in the reply, not the one requested. Lobbies and seat claims
  // go by this string, so players meet only if application, version and region agree.
  session.scope = ServerContext::Scope(request.appId, request.appVersion, reply.region);
  // A nickname that breaks the rules is passed over without an error here, and the authentication
  // still succeeds; SetNickname does answer with one.
  if (request.nickname.size() <= context.config.maxNicknameBytes && HasNoControlCharacters(request.nickname))
    session.nickname = request.nickname;
  spdlog::debug("connection {}: user {} on the master server of region {}", session.id, reply.userId, reply.region);
  host.Send(session, reply, true);
}

void MasterRole::SetNickname(Session& session, const protocol::SetNickname& request) {
  if (request.nickname.size() > context.config.maxNicknameBytes || !HasNoControlCharacters(request.nickname))
    return host.SendError(session, request.requestId, MessageType::SetNickname, ReturnCode::InvalidArgument,
                          "Nickname is too long or has control characters");
  session.nickname = request.nickname;
}

// Answers with the address of a game server for the new room, or with one error. The request is
// changed on the way: it receives a generated name if it had none, and normalized options.
void MasterRole::CreateRoom(Session& session, protocol::CreateRoom& request) {
  lobby.Remove(session);
  auto refuse = [&](const Refusal& refusal) {
    host.SendError(session, request.requestId, MessageType::CreateRoom, refusal.code, refusal.text);
  };
  // Filled in before the checks, so a generated name passes the same rules as a chosen one and
  // reaches the client in the reply.
  if (request.roomName.empty()) request.roomName = GeneratedRoomName();
  if (Refusal refusal = CheckRoomName(request.roomName, context.config)) return refuse(refusal);
  if (Refusal refusal = NormalizeRoomOptions(request.options, context.config)) return refuse(refusal);
  // Checked after the name and options, so a faulty request is told its own error even while
  // matchmaking is closed.
  if (Refusal refusal = routing.MatchmakingRefusal()) return refuse(refusal);
  RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::CreateRoom), request.roomName, "", 0};
  Refusal refusal;
  // Must follow NormalizeRoomOptions: the normalized maxPlayers is the number of seats the
  // placement is asked for.
  if (!routing.RouteNewRoom(reply.gameHost, reply.gamePort, refusal, session, request.options.maxPlayers,
                            request.roomName))
    return refuse(refusal);
  host.Send(session, reply, true);
}

void MasterRole::JoinRoom(Session& session, const protocol::JoinRoom& request) {
  lobby.Remove(session);
  auto refuse = [&](ReturnCode code, const std::string& text) {
    host.SendError(session, request.requestId, MessageType::JoinRoom, code, text);
  };
  if (Refusal refusal = routing.MatchmakingRefusal()) return refuse(refusal.code, refusal.text);
  // The seat is promised before the client is sent, so no node sends one player too many.
  const RoomDirectory::SeatClaim claim = context.directory->ClaimSeat(session.scope, request.roomName, session.userId);
  switch (claim.result) {
    case RoomDirectory::Claim::Promised: break;
    case RoomDirectory::Claim::Missing: return refuse(ReturnCode::GameDoesNotExist, "Room does not exist");
    case RoomDirectory::Claim::Closed: return refuse(ReturnCode::GameClosed, "Room is closed");
    case RoomDirectory::Claim::Full: return refuse(ReturnCode::GameFull, "Room is full");
    // The directory was lost between the check above and the claim. Asking again gives the current
    // reason; if matchmaking has reopened meanwhile there is none, and a general text is sent
    // instead.
    case RoomDirectory::Claim::Unavailable: {
      const Refusal refusal = routing.MatchmakingRefusal();
      return refuse(ReturnCode::InternalError, refusal ? refusal.text : "Matchmaking failed; try again");
    }
  }
  // The room name is taken from the claimed entry, as is the address below, so both describe the
  // room in which the seat was promised.
  RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinRoom), claim.entry.name, "", 0};
  routing.AdvertiseRoom(claim.entry, reply.gameHost, reply.gamePort);
  host.Send(session, reply, true);
}

void MasterRole::JoinRandomRoom(Session& session, const protocol::JoinRandomRoom& request) {
  lobby.Remove(session);
  if (Refusal refusal = routing.MatchmakingRefusal())
    return host.SendError(session, request.requestId, MessageType::JoinRandomRoom, refusal.code, refusal.text);
  std::optional<RoomEntry> entry = context.directory->ClaimRandomSeat(session.scope, session.userId);
  // An empty result can mean that no room fits or that the directory could not be asked. Only the
  // first may be answered with NoMatchFound, which a client may take as a cue to create a room.
  if (!entry && !context.directory->Available()) {
    const Refusal refusal = routing.MatchmakingRefusal();
    return host.SendError(session, request.requestId, MessageType::JoinRandomRoom, refusal.code, refusal.text);
  }
  if (!entry) {
    host.SendError(session, request.requestId, MessageType::JoinRandomRoom, ReturnCode::NoMatchFound, "No match found");
    return;
  }
  RoomAddress reply{request.requestId, static_cast<std::uint8_t>(MessageType::JoinRandomRoom), entry->name, "", 0};
  routing.AdvertiseRoom(*entry, reply.gameHost, reply.gamePort);
  host.Send(session, reply, true);
}

}  // namespace roomservice::server
