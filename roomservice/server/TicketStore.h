#pragma once
// Tickets prove, on the master and game servers, the user id the name server gave a
// client. A ticket is a random secret mapped to its user id until it expires; clients
// never choose user ids. Thread-safe: every listener thread uses the one store.
//
// Each process keeps its tickets in memory; nodes that share a region also share them
// (TicketShare, in Redis), so a ticket from one node's name server opens every node's rooms.
// Nodes given a shared key instead issue signed tickets (TicketSigner) that every node checks
// by itself: those are neither kept nor shared. Random tickets are still resolved as before,
// so tickets issued before a node got the key keep working.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace roomservice::server {

class TicketSigner;

struct SharedTicket {
  std::string ticket;
  std::string userId;
  std::uint64_t lifetimeMs = 0;  // from now
};

// Where other nodes find the tickets this node issues. The calls may fail (false, nothing).
class TicketShare {
 public:
  virtual ~TicketShare() = default;
  virtual bool Store(const std::string& ticket, const std::string& userId, std::uint64_t lifetimeMs) = 0;
  virtual bool StoreMany(const std::vector<SharedTicket>& tickets) = 0;
  // The user id and the ticket's remaining lifetime.
  virtual std::optional<std::pair<std::string, std::uint64_t>> Lookup(const std::string& ticket) = 0;
};

class TicketStore {
 public:
  static constexpr std::size_t DEFAULT_CAPACITY = 500000;

  // perSourceCap: live tickets one source may hold (0: no cap).
  TicketStore(std::uint64_t lifetimeMs, std::size_t capacity = DEFAULT_CAPACITY, std::size_t perSourceCap = 0)
      : lifetimeMs(lifetimeMs), capacity(capacity), perSourceCap(perSourceCap) {}

  // Set once, before the listener threads start.
  void SetShare(TicketShare* ticketShare) { share = ticketShare; }
  // Set once, before the listener threads start: new tickets are signed from then on.
  void SetSigner(const TicketSigner* ticketSigner) { signer = ticketSigner; }
  // Shares every live ticket issued here again: those issued while the share could not be
  // reached, and all of them after it lost its data (a restarted Redis). The node
  // registry calls it whenever it registers.
  bool ShareAll(std::uint64_t nowMs);

  // A new ticket for userId, valid for the lifetime from nowMs, asked for from source (an
  // address). A source at its cap loses its own oldest ticket; the store's oldest tickets
  // are dropped only when it is full all the same.
  std::string Issue(const std::string& userId, std::uint64_t nowMs, const std::string& source = "");

  // The user id of a live ticket, or nothing for an unknown or expired one.
  std::optional<std::string> Resolve(const std::string& ticket, std::uint64_t nowMs);

  std::size_t Size();

 private:
  struct Entry {
    std::string userId;
    std::uint64_t expiresAtMs;
    bool issuedHere = true;  // false: learnt from the share
    std::string source;      // "" when not held to a source's cap
  };
  void DropExpired(std::uint64_t nowMs);
  void Insert(const std::string& ticket, const std::string& userId, std::uint64_t expiresAtMs, bool issuedHere,
              const std::string& source);
  void Erase(const std::string& ticket);

  std::mutex mutex;
  std::uint64_t lifetimeMs;
  std::size_t capacity;
  std::size_t perSourceCap;
  std::unordered_map<std::string, Entry> tickets;
  std::deque<std::pair<std::uint64_t, std::string>> byExpiry;  // issue order = expiry order
  // Each source's tickets in issue order; every removal takes a source's oldest, so its
  // ticket is at the front.
  std::unordered_map<std::string, std::deque<std::string>> bySource;
  TicketShare* share = nullptr;
  const TicketSigner* signer = nullptr;
};

}  // namespace roomservice::server
