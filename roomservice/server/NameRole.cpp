/*
 * Answers a client's first Authenticate with a new user id, a ticket for it and the master server
 * of its region. MasterRole later resolves that ticket to recover the same id.
 */
#include "roomservice/server/NameRole.h"

#include <spdlog/spdlog.h>

#include "roomservice/server/SecureRandom.h"

namespace roomservice::server {

using namespace protocol;

void NameRole::Authenticate(Session& session, const protocol::Authenticate& request, std::uint64_t nowMs) {
  AuthenticateReply reply;
  // On false nothing more is done here: the session gets no role and no ticket.
  if (!BeginAuthenticateReply(session, request, reply)) return;
  // User ids come from the server only; a client cannot pick someone else's.
  session.role = SessionRole::NameServer;
  reply.userId = RandomHex(16);
  reply.ticket = context.tickets.Issue(reply.userId, nowMs, session.ip);
  routing.RouteMaster(reply.region, reply.masterHost, reply.masterPort);
  spdlog::debug("connection {}: user {} authenticated for region {}", session.id, reply.userId, reply.region);
  host.Send(session, reply, true);
}

}  // namespace roomservice::server
