#pragma once
// Codes of error replies and of the reasons the server gives when it disconnects a peer.

#include <cstdint>

namespace roomservice::protocol {

// The code of an ErrorReply. Values are part of the wire format: append only.
enum class ReturnCode : std::int16_t {
  Ok = 0,
  InvalidMessage = 1,  // undecodable, wrong field type or out-of-range value
  MessageTooLarge = 2,
  NotAllowed = 3,       // wrong state, wrong role, not the owner or master
  InvalidArgument = 4,  // a name, table or payload beyond the server's limits
  InvalidAuthentication = 5,
  InvalidRegion = 6,
  ProtocolMismatch = 7,
  ServerFull = 8,
  GameDoesNotExist = 10,
  GameFull = 11,
  GameClosed = 12,
  GameIdAlreadyExists = 13,
  NoMatchFound = 14,
  RejoinRefused = 15,  // no inactive seat for this user, wrong token, or time-to-live over
  AlreadyJoined = 16,
  InternalError = 99,
};

// The 32-bit value the server puts into its ENet disconnect. 0 is what ENet reports for a
// time-out, so every reason the server states is non-zero.
enum class DisconnectReason : std::uint32_t {
  TimedOut = 0,
  ServerShutdown = 1,
  OperationLimit = 2,  // too many messages per second
  MaxClients = 3,
  InvalidAuthentication = 4,
  InvalidRegion = 5,
  ServerLogic = 6,  // replaced by a newer connection of the same player, idle, ...
};

}  // namespace roomservice::protocol
