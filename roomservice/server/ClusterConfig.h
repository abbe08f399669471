#pragma once
// Settings of a node that shares its region with other binquake-roomd nodes through Redis.
// With an empty redisAddress the process serves alone and never touches Redis.

#include <cstdint>
#include <string>

namespace roomservice::server {

struct ClusterConfig {
  std::string redisAddress;   // "host:port" of the one Redis every node of the region uses
  std::string redisPassword;  // from a file or the environment, never from the command line; never logged
  // Signs tickets so that every node checks them without Redis (TicketSigner); the same on
  // every node of the region, at least TicketSigner::MIN_KEY_BYTES. "" shares random tickets
  // through Redis. Like the password: from a file or the environment, never logged.
  std::string ticketKey;
  std::string nodeId;            // unique per node: letters, digits and underscores
  std::string publicHost;        // where clients of other nodes reach this node's listeners
  std::uint16_t publicPort = 0;  // this node's entry port as clients see it; 0: the bound port

  // A node beats every heartbeatMs; one that has not beaten for nodeTimeoutMs is taken
  // out of the directory with its rooms. The time-out must span at least three beats,
  // so one late beat never hides a node's rooms.
  std::uint32_t heartbeatMs = 1000;
  std::uint32_t nodeTimeoutMs = 5000;
  std::uint32_t redisTimeoutMs = 500;  // one Redis command; after that Redis counts as lost
  std::uint32_t seatHoldMs = 5000;     // how long a seat promised by matchmaking stays held

  bool Enabled() const { return !redisAddress.empty(); }
};

// "" when the settings are usable, otherwise what is wrong. Checked only when Enabled().
std::string ValidateClusterConfig(const ClusterConfig& config);

// What ValidateClusterConfig says of a short ticket key (also for an empty one that was given).
std::string TicketKeyTooShort();

// Splits "host:port" (port 1-65535, or 0 where allowZeroPort); false when malformed.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port, bool allowZeroPort);

}  // namespace roomservice::server
