/*
 * Feeds messages to the server roles and keeps their answers in a list that tests search by
 * session and type. Deliver passes a message to Roles::Dispatch, the roles answer through
 * RecordingHost, and Received, Last and SentTo read the record. Time stands still between calls to
 * Advance, so timed work happens only there. Sessions are made by Connect and stay in the harness
 * after Drop, which keeps the recorded pointers valid.
 */
#include "support/RoleHarness.h"

namespace roomservice::testing {

using namespace protocol;
using server::Session;

void RecordingHost::Send(Session& to, const Message& message, bool reliable) {
  sent.push_back(Sent{&to, message, reliable});
}

void RecordingHost::Broadcast(const std::vector<Session*>& to, const Message& message, bool reliable) {
  for (Session* session : to) sent.push_back(Sent{session, message, reliable});
}

void RecordingHost::SendError(Session& to, std::uint32_t requestId, MessageType requestType, ReturnCode code,
                              const std::string& text) {
  // Goes through Send, so a refusal is found like any other message, as an ErrorReply.
  Send(to, ErrorReply{requestId, static_cast<std::uint8_t>(requestType), static_cast<std::int16_t>(code), text}, true);
}

void RecordingHost::Disconnect(Session& session, DisconnectReason reason) {
  // Only the first reason is recorded; later calls for the same session change nothing.
  if (session.closing) return;
  session.closing = true;
  disconnects.emplace_back(&session, reason);
}

server::ServerConfig RoleHarness::TestConfig() {
  server::ServerConfig config;
  config.listenerCount = 1;
  config.regions = {"eu", "us"};
  config.appId = "binquake-test";
  config.lobbyUpdateMs = 200;
  return config;
}

RoleHarness::RoleHarness(server::ServerConfig config)
    : context(std::move(config)), host(context), roles(host, context, 0) {
  // The listener's first round: from here on the roles' periodic work is due at `now` plus
  // its interval.
  roles.Tick(now);
}

Session& RoleHarness::Connect(const std::string& ip) {
  const std::uint64_t id = sessions.size() + 1;
  sessions.push_back(std::make_unique<Session>(nullptr, id, ip, ip + ":" + std::to_string(40000 + id),
                                               server::RateLimiter(1000, 1000, now), now));
  return *sessions.back();
}

void RoleHarness::Deliver(Session& from, Message message, bool reliable) {
  if (from.closing) return;
  roles.Dispatch(from, message, reliable, now);
}

// The last step is cut short to land exactly on the target: with a round of 20 ms, advancing 50
// would tick after 20, 40 and 50. Advancing 0 runs no tick.
void RoleHarness::Advance(std::uint64_t ms) {
  const std::uint64_t until = now + ms;
  while (now < until) {
    now = std::min(until, now + server::Roles::ROOM_TICK_MS);
    roles.Tick(now);
  }
}

void RoleHarness::Drop(Session& session) {
  // Set before the roles are told, so that later Deliver calls for this session are ignored.
  session.closing = true;
  roles.SessionGone(session, now);
}

std::string RoleHarness::Ticket(const std::string& ip) {
  Session& name = Connect(ip);
  Authenticate request;
  request.requestId = 1;
  request.role = AuthRole::NameServer;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = "eu";
  Deliver(name, request);
  std::optional<AuthenticateReply> reply = Last<AuthenticateReply>(name);
  // An empty ticket means that no AuthenticateReply came; look for an ErrorReply to the session.
  return reply ? reply->ticket : std::string();
}

// Adds two sessions, the name-server one first, both from the same ip. The master session is
// returned even if it was refused. The reference stays good as more connect, because the list
// holds pointers.
Session& RoleHarness::OnMaster(const std::string& nickname, const std::string& ip) {
  const std::string ticket = Ticket(ip);
  Session& master = Connect(ip);
  Authenticate request;
  request.requestId = 2;
  request.role = AuthRole::MasterServer;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = "eu";
  request.ticket = ticket;
  request.nickname = nickname;
  Deliver(master, request);
  return master;
}

protocol::JoinGame RoleHarness::JoinRequest(JoinMode mode, const std::string& roomName, const std::string& ticket) {
  protocol::JoinGame request;
  request.requestId = 3;
  request.mode = mode;
  request.appId = "binquake-test";
  request.appVersion = "1";
  request.region = "eu";
  request.ticket = ticket;
  request.roomName = roomName;
  request.nickname = "player";
  return request;
}

// The session is new, so a rejoin is tested by passing the earlier token here, not by reusing the
// old session.
Session& RoleHarness::EnterGame(JoinMode mode, const std::string& roomName, const std::string& ticket,
                                const RoomOptionsRecord& options, const std::string& rejoinToken,
                                const std::string& ip) {
  Session& game = Connect(ip);
  protocol::JoinGame request = JoinRequest(mode, roomName, ticket);
  request.options = options;
  request.rejoinToken = rejoinToken;
  Deliver(game, request);
  return game;
}

// Counts messages of every type since the last ClearSent.
std::size_t RoleHarness::SentTo(const Session& session) const {
  std::size_t count = 0;
  for (const RecordingHost::Sent& sent : host.sent) count += sent.to == &session ? 1 : 0;
  return count;
}

}  // namespace roomservice::testing
