#pragma once
// The name-server role: who the client is (a user id and ticket of the server's making),
// which regions there are, and which master server to go to.

#include <cstdint>

#include "roomservice/server/Role.h"

namespace roomservice::server {

class NameRole final : public Role {
 public:
  using Role::Role;

  // A connection that stays on the name server after its answer is dropped after this long.
  static constexpr std::uint64_t SESSION_LIMIT_MS = 30000;

  // An Authenticate addressed to the name server, the first message of the connection.
  void Authenticate(Session& session, const protocol::Authenticate& request, std::uint64_t nowMs);
};

}  // namespace roomservice::server
