/*
 * Checks the first message of a connection and starts the reply to an Authenticate. CheckClient
 * tests protocol version, application and region in that order, and the first mismatch sends an
 * error and then disconnects. BeginAuthenticateReply runs it and fills the shared reply fields
 * only if it passed, so a caller that gets false has nothing left to answer.
 */
#include "roomservice/server/Role.h"

#include <algorithm>

#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

bool Role::CheckClient(Session& session, std::uint32_t requestId, MessageType type, std::uint32_t protocolVersion,
                       const std::string& appId, const std::string& appVersion, std::string& region,
                       bool anyNodeRegion) {
  if (protocolVersion != PROTOCOL_VERSION) {
    host.SendError(session, requestId, type, ReturnCode::ProtocolMismatch,
                   "Protocol version " + std::to_string(PROTOCOL_VERSION) + " expected");
    host.Disconnect(session, DisconnectReason::InvalidAuthentication);
    return false;
  }
  // An empty configured id accepts every application, but the client must still name one: with ""
  // configured, "demo" passes and "" is refused.
  const bool appKnown = !appId.empty() && HasNoControlCharacters(appId) && HasNoControlCharacters(appVersion) &&
                        (context.config.appId.empty() || appId == context.config.appId);
  if (!appKnown) {
    host.SendError(session, requestId, type, ReturnCode::InvalidAuthentication, "Unknown application id");
    host.Disconnect(session, DisconnectReason::InvalidAuthentication);
    return false;
  }
  // Writes the default back to the caller, which puts it in the reply. This needs at least one
  // configured region.
  if (region.empty()) region = context.config.regions.front();
  // Kept as a lambda so that the list of served regions is only built when the region is not a
  // known one and anyNodeRegion is set.
  const auto served = [&] {
    const std::vector<std::string> regions = routing.ServedRegions();
    return std::find(regions.begin(), regions.end(), region) != regions.end();
  };
  if (!context.IsKnownRegion(region) && !(anyNodeRegion && served())) {
    host.SendError(session, requestId, type, ReturnCode::InvalidRegion, "Unknown region");
    host.Disconnect(session, DisconnectReason::InvalidRegion);
    return false;
  }
  return true;
}

bool Role::BeginAuthenticateReply(Session& session, const Authenticate& request, AuthenticateReply& reply) {
  // CheckClient may replace an empty region, and the request is const, so it works on a copy.
  std::string region = request.region;
  if (!CheckClient(session, request.requestId, MessageType::Authenticate, request.protocolVersion, request.appId,
                   request.appVersion, region, request.role == AuthRole::NameServer))
    return false;
  reply.requestId = request.requestId;
  reply.region = region;
  // Region "eu" on a node tagged "n1" gives "eu/n1".
  reply.regionText = region + '/' + context.config.nodeTag;
  // Appends to the list, so the caller must pass a reply whose regions are still empty.
  for (const std::string& code : routing.ServedRegions()) reply.regions.push_back(RegionRecord{code});
  return true;
}

}  // namespace roomservice::server
