#pragma once
// binquake-roomd's flags for serving a region together with other nodes through Redis.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "roomservice/server/RoomServer.h"

struct ClusterOptions {
  std::string redis;  // HOST:PORT; "" serves alone
  std::string nodeId;
  std::string publicAddress;  // HOST:PORT, PORT 0 = the bound entry port
  std::string passwordFile;   // the Redis password; else $BINQUAKE_REDIS_PASSWORD
  std::string ticketKeyFile;  // the key that signs tickets; else $BINQUAKE_TICKET_KEY
  std::uint32_t heartbeatMs = 1000;
  std::uint32_t nodeTimeoutMs = 5000;
  std::uint32_t redisTimeoutMs = 500;
  std::uint32_t seatHoldMs = 5000;
};

inline constexpr const char* REDIS_PASSWORD_VARIABLE = "BINQUAKE_REDIS_PASSWORD";
inline constexpr const char* TICKET_KEY_VARIABLE = "BINQUAKE_TICKET_KEY";

void AddClusterOptions(CLI::App& app, ClusterOptions& options);
// Fills config.cluster (and the password and ticket key); "" when fine, otherwise what is
// wrong (never a secret).
std::string ApplyClusterOptions(const ClusterOptions& options, roomservice::server::ServerConfig& config);
