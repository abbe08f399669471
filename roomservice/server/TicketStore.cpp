#include "roomservice/server/TicketStore.h"

#include "roomservice/server/SecureRandom.h"
#include "roomservice/server/TicketSigner.h"

#include <algorithm>

namespace roomservice::server {

std::string TicketStore::Issue(const std::string& userId, std::uint64_t nowMs, const std::string& source) {
  if (signer && TicketSigner::CanCarry(userId)) return signer->Sign(userId, lifetimeMs);
  std::string ticket = RandomHex(16);
  const std::uint64_t expiresAtMs = nowMs + lifetimeMs;
  {
    std::lock_guard lock(mutex);
    DropExpired(nowMs);
    Insert(ticket, userId, expiresAtMs, true, perSourceCap > 0 ? source : std::string());
  }
  // Outside the lock: the share may take a network round trip. A ticket it missed is
  // shared again by ShareAll once the share is back.
  if (share) share->Store(ticket, userId, lifetimeMs);
  return ticket;
}

void TicketStore::Insert(const std::string& ticket, const std::string& userId, std::uint64_t expiresAtMs,
                         bool issuedHere, const std::string& source) {
  if (!source.empty()) {
    // The source's oldest goes; its expiry queue entry stays and is passed over later.
    for (auto own = bySource.find(source); own != bySource.end() && own->second.size() >= perSourceCap;
         own = bySource.find(source)) {
      const std::string oldest = own->second.front();
      Erase(oldest);
    }
    bySource[source].push_back(ticket);
  }
  while (tickets.size() >= capacity && !byExpiry.empty()) {
    Erase(byExpiry.front().second);
    byExpiry.pop_front();
  }
  tickets[ticket] = Entry{userId, expiresAtMs, issuedHere, source};
  byExpiry.emplace_back(expiresAtMs, ticket);
}

void TicketStore::Erase(const std::string& ticket) {
  auto found = tickets.find(ticket);
  if (found == tickets.end()) return;
  if (!found->second.source.empty()) {
    auto own = bySource.find(found->second.source);
    if (own != bySource.end()) {
      if (!own->second.empty() && own->second.front() == ticket) own->second.pop_front();
      if (own->second.empty()) bySource.erase(own);
    }
  }
  tickets.erase(found);
}

std::optional<std::string> TicketStore::Resolve(const std::string& ticket, std::uint64_t nowMs) {
  // A signed ticket is checked here and now; it is never in the store nor in the share.
  if (signer && TicketSigner::HasSignedForm(ticket)) return signer->Verify(ticket);
  {
    std::lock_guard lock(mutex);
    DropExpired(nowMs);
    auto found = tickets.find(ticket);
    if (found != tickets.end() && found->second.expiresAtMs > nowMs) return found->second.userId;
  }
  if (!share || ticket.empty()) return std::nullopt;
  // Issued by another node: ask the share, and keep the answer for the ticket's rest of life.
  std::optional<std::pair<std::string, std::uint64_t>> shared = share->Lookup(ticket);
  if (!shared || shared->second == 0) return std::nullopt;
  const std::uint64_t remainingMs = std::min(shared->second, lifetimeMs);
  std::lock_guard lock(mutex);
  // Its expiry is never later than that of a ticket issued now, so the expiry queue stays
  // nearly in order: an entry behind a later one is dropped a little late, never used late.
  Insert(ticket, shared->first, nowMs + remainingMs, false, "");
  return shared->first;
}

bool TicketStore::ShareAll(std::uint64_t nowMs) {
  if (!share) return true;
  std::vector<SharedTicket> live;
  {
    std::lock_guard lock(mutex);
    DropExpired(nowMs);
    live.reserve(tickets.size());
    for (const auto& [ticket, entry] : tickets)
      if (entry.issuedHere && entry.expiresAtMs > nowMs)
        live.push_back(SharedTicket{ticket, entry.userId, entry.expiresAtMs - nowMs});
  }
  return share->StoreMany(live);
}

std::size_t TicketStore::Size() {
  std::lock_guard lock(mutex);
  return tickets.size();
}

void TicketStore::DropExpired(std::uint64_t nowMs) {
  while (!byExpiry.empty() && byExpiry.front().first <= nowMs) {
    auto found = tickets.find(byExpiry.front().second);
    if (found != tickets.end() && found->second.expiresAtMs <= nowMs) Erase(found->first);
    byExpiry.pop_front();
  }
}

}  // namespace roomservice::server
