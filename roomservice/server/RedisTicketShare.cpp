/*
 * Stores tickets in Redis under keys that expire with them, and reads them back with the time they
 * have left. Store writes one ticket, StoreMany many in pipelined batches, and Lookup answers for
 * a single ticket through a script.
 */
#include "roomservice/server/RedisTicketShare.h"

#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/RedisScripts.h"

namespace roomservice::server {

bool RedisTicketShare::Store(const std::string& ticket, const std::string& userId, std::uint64_t lifetimeMs) {
  // Redis refuses an expiry of 0, so a ticket with no time left is skipped and counts as success.
  if (lifetimeMs == 0) return true;
  RedisReply reply = redis.Command({"SET", redis_keys::Ticket(ticket), userId, "PX", std::to_string(lifetimeMs)});
  return reply && !reply.IsError();
}

bool RedisTicketShare::StoreMany(const std::vector<SharedTicket>& tickets) {
  constexpr std::size_t BATCH = 1000;
  std::vector<std::vector<std::string>> commands;
  for (std::size_t index = 0; index < tickets.size(); ++index) {
    const SharedTicket& shared = tickets[index];
    if (shared.lifetimeMs > 0)
      commands.push_back(
          {"SET", redis_keys::Ticket(shared.ticket), shared.userId, "PX", std::to_string(shared.lifetimeMs)});
    // The last index flushes whatever is left, even if its own ticket was skipped: 2500 live
    // tickets go out as 1000, 1000 and 500. A failed batch ends the loop, while earlier batches
    // stay written.
    if (commands.size() == BATCH || index + 1 == tickets.size()) {
      if (!redis.PipelineAnyway(commands)) return false;
      commands.clear();
    }
  }
  return true;
}

std::optional<std::pair<std::string, std::uint64_t>> RedisTicketShare::Lookup(const std::string& ticket) {
  RedisReply reply = redis.Script(redis_scripts::GET_TICKET, {redis_keys::Ticket(ticket)}, {});
  if (reply.Size() != 2) return std::nullopt;
  const long long remaining = reply.IntegerAt(1);
  // PTTL is negative for a key without an expiry; this must be ruled out before the cast to
  // unsigned, which would turn it into a huge lifetime.
  if (remaining <= 0) return std::nullopt;
  return std::make_pair(reply.TextAt(0), static_cast<std::uint64_t>(remaining));
}

}  // namespace roomservice::server
