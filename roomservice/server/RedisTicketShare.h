#pragma once
// Tickets shared by the nodes of a region through Redis. Only a SHA-256 of each ticket is
// stored (as the key), so reading Redis does not reveal tickets that would let someone act
// as another player; the value is the user id, expiring with the ticket.

#include "roomservice/server/RedisClient.h"
#include "roomservice/server/TicketStore.h"

namespace roomservice::server {

class RedisTicketShare final : public TicketShare {
 public:
  explicit RedisTicketShare(RedisClient& redis) : redis(redis) {}
  bool Store(const std::string& ticket, const std::string& userId, std::uint64_t lifetimeMs) override;
  bool StoreMany(const std::vector<SharedTicket>& tickets) override;
  std::optional<std::pair<std::string, std::uint64_t>> Lookup(const std::string& ticket) override;

 private:
  RedisClient& redis;
};

}  // namespace roomservice::server
