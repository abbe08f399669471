#pragma once
// What every role of a listener (name server, lobby, master server, game server) works
// with: the transport it answers through (RoomHost), what all listeners of the process
// share (ServerContext), where matchmaking routes clients, and which listener it is. Each
// role keeps its own state; Roles.h routes the messages to them.

#include <cstdint>
#include <string>

#include "roomservice/protocol/Messages.h"
#include "roomservice/server/ClusterRouting.h"
#include "roomservice/server/Room.h"
#include "roomservice/server/ServerContext.h"
#include "roomservice/server/Session.h"

namespace roomservice::server {

class Role {
 public:
  Role(RoomHost& host, ServerContext& context, const ClusterRouting& routing)
      : host(host), context(context), routing(routing), index(routing.ListenerIndex()) {}

 protected:
  // The first message of a connection (Authenticate or JoinGame) names the protocol,
  // application and region the client speaks; one that does not fit is answered and
  // disconnected. `region` "" becomes the server's first region. anyNodeRegion: the name
  // server also accepts regions that only other nodes serve.
  bool CheckClient(Session& session, std::uint32_t requestId, protocol::MessageType type, std::uint32_t protocolVersion,
                   const std::string& appId, const std::string& appVersion, std::string& region,
                   bool anyNodeRegion = false);
  // Checks an Authenticate and fills in what the name and master servers both answer
  // (request id, region, its text, the regions served); false when it was refused.
  bool BeginAuthenticateReply(Session& session, const protocol::Authenticate& request,
                              protocol::AuthenticateReply& reply);

  RoomHost& host;
  ServerContext& context;
  const ClusterRouting& routing;
  const int index;  // of the listener
};

}  // namespace roomservice::server
