/*
 * Checks the options and name wanted for a room against the server's limits; a Refusal with code
 * Ok means they passed.
 */
#include "roomservice/server/RoomRules.h"

#include <algorithm>

#include "roomservice/server/TextRules.h"

namespace roomservice::server {

using namespace protocol;

Refusal NormalizeRoomOptions(RoomOptionsRecord& options, const ServerConfig& config) {
  // The clamp keeps the default within one byte and above zero: a limit of 300 would give 255.
  if (options.maxPlayers == 0)
    options.maxPlayers = static_cast<std::uint8_t>(std::clamp(config.maxPlayersPerRoom, 1, 255));
  if (options.maxPlayers > config.maxPlayersPerRoom)
    return {ReturnCode::InvalidArgument, "At most " + std::to_string(config.maxPlayersPerRoom) + " players per room"};
  // Must come before the range check, which would refuse -1 as negative; it becomes the longest
  // time the server allows.
  if (options.playerTtlMs == -1) options.playerTtlMs = config.maxPlayerTtlMs;
  if (options.playerTtlMs < 0 || options.playerTtlMs > config.maxPlayerTtlMs)
    return {ReturnCode::InvalidArgument, "Player time-to-live out of range"};
  if (options.emptyRoomTtlMs < 0 || options.emptyRoomTtlMs > config.maxEmptyRoomTtlMs)
    return {ReturnCode::InvalidArgument, "Empty-room time-to-live out of range"};
  return {};
}

Refusal CheckRoomName(const std::string& name, const ServerConfig& config) {
  if (name.size() > config.maxRoomNameBytes || !HasNoControlCharacters(name))
    return {ReturnCode::InvalidArgument, "Room name is too long or has control characters"};
  return {};
}

}  // namespace roomservice::server
