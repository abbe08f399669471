#pragma once
// Tickets prove, on the master and game servers, the user id the name server gave a
// client. A ticket is a random secret mapped to its user id until it expires; clients
// never choose user ids. Thread-safe: every listener thread uses the one store.
//
// This in-memory store serves one process; several nodes would need a shared one.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace roomservice::server {

class TicketStore {
public:
    TicketStore(std::uint64_t lifetimeMs, std::size_t capacity = 500000) : lifetimeMs(lifetimeMs), capacity(capacity) {}

    // A new ticket for userId, valid for the lifetime from nowMs. The oldest tickets are
    // dropped when the store is full.
    std::string Issue(const std::string& userId, std::uint64_t nowMs);

    // The user id of a live ticket, or nothing for an unknown or expired one.
    std::optional<std::string> Resolve(const std::string& ticket, std::uint64_t nowMs);

    std::size_t Size();

private:
    struct Entry {
        std::string userId;
        std::uint64_t expiresAtMs;
    };
    void DropExpired(std::uint64_t nowMs);

    std::mutex mutex;
    std::uint64_t lifetimeMs;
    std::size_t capacity;
    std::unordered_map<std::string, Entry> tickets;
    std::deque<std::pair<std::uint64_t, std::string>> byExpiry;  // issue order = expiry order
};

}  // namespace roomservice::server
