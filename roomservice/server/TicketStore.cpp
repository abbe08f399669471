#include "roomservice/server/TicketStore.h"

#include "roomservice/server/SecureRandom.h"

namespace roomservice::server {

std::string TicketStore::Issue(const std::string& userId, std::uint64_t nowMs) {
    std::string ticket = RandomHex(16);
    std::lock_guard lock(mutex);
    DropExpired(nowMs);
    while (tickets.size() >= capacity && !byExpiry.empty()) {
        tickets.erase(byExpiry.front().second);
        byExpiry.pop_front();
    }
    const std::uint64_t expiresAtMs = nowMs + lifetimeMs;
    tickets[ticket] = Entry{userId, expiresAtMs};
    byExpiry.emplace_back(expiresAtMs, ticket);
    return ticket;
}

std::optional<std::string> TicketStore::Resolve(const std::string& ticket, std::uint64_t nowMs) {
    std::lock_guard lock(mutex);
    DropExpired(nowMs);
    auto found = tickets.find(ticket);
    if (found == tickets.end() || found->second.expiresAtMs <= nowMs) return std::nullopt;
    return found->second.userId;
}

std::size_t TicketStore::Size() {
    std::lock_guard lock(mutex);
    return tickets.size();
}

void TicketStore::DropExpired(std::uint64_t nowMs) {
    while (!byExpiry.empty() && byExpiry.front().first <= nowMs) {
        auto found = tickets.find(byExpiry.front().second);
        if (found != tickets.end() && found->second.expiresAtMs <= nowMs) tickets.erase(found);
        byExpiry.pop_front();
    }
}

}  // namespace roomservice::server
