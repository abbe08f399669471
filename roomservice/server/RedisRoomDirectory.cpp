/*
 * Publishes this node's rooms to the shared Redis directory and answers lookups, listings and seat
 * claims for rooms of any node. Rooms travel as tab-separated records, written by RecordOf and
 * checked by EntryOf on the way back. The map own holds what this node hosts, and Redis is brought
 * into line with it. When a room write fails, needsResync is set, and Resync later removes
 * leftovers and publishes own again. The mutex guards own and lastVersions and is released before
 * room writes go to Redis.
 */
#include "roomservice/server/RedisRoomDirectory.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <set>

#include "roomservice/server/RedisKeys.h"
#include "roomservice/server/RedisScripts.h"
#include "roomservice/server/TextRules.h"

namespace roomservice::server {

namespace keys = redis_keys;
namespace scripts = redis_scripts;

namespace {
// Random joins look at this many open rooms per attempt before saying there is none.
constexpr int RANDOM_CANDIDATES = 16;

// Accepts a number only when it fills the whole text: "12" passes, while "12x", "" and values too
// large for long long fail.
bool ToInt(const std::string& text, long long& value) {
  auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && last == text.data() + text.size();
}

// Keeps empty pieces, so the number of parts is the number of tabs plus one. EntryOf relies on
// that to check the field count.
std::vector<std::string> SplitTabs(const std::string& record) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = record.find('\t', start);
    parts.push_back(record.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}
}  // namespace

RedisRoomDirectory::RedisRoomDirectory(RedisClient& redis, std::string nodeId, std::string publicHost,
                                       std::uint32_t seatHoldMs)
    : redis(redis), nodeId(std::move(nodeId)), publicHost(std::move(publicHost)), seatHoldMs(seatHoldMs) {}

// Stamped reads the ports without a lock, so set them before other threads use the directory.
// Rooms stamped earlier carry port 0.
void RedisRoomDirectory::SetListenerPorts(std::vector<std::uint16_t> ports) { listenerPorts = std::move(ports); }

// The field order must match EntryOf. Port 7000, listener 0, 2 of 8 players, open and visible end
// the record with 7000, 0, 2, 8, 1, 1 after node id and host. Scope and room name are left out
// because the key and hash field carry them.
std::string RedisRoomDirectory::RecordOf(const RoomEntry& entry) {
  return entry.nodeId + '\t' + entry.host + '\t' + std::to_string(entry.port) + '\t' +
         std::to_string(entry.listenerIndex) + '\t' + std::to_string(entry.playerCount) + '\t' +
         std::to_string(entry.maxPlayers) + '\t' + (entry.isOpen ? "1" : "0") + '\t' + (entry.isVisible ? "1" : "0");
}

std::optional<RoomEntry> RedisRoomDirectory::EntryOf(const std::string& scope, const std::string& name,
                                                     const std::string& record) {
  const std::vector<std::string> parts = SplitTabs(record);
  // A stray tab in any field changes the count, so the record is rejected instead of being read
  // with shifted fields.
  if (parts.size() != 8) return std::nullopt;
  long long port = 0, listener = 0, count = 0, maxPlayers = 0;
  if (!ToInt(parts[2], port) || !ToInt(parts[3], listener) || !ToInt(parts[4], count) || !ToInt(parts[5], maxPlayers))
    return std::nullopt;
  // What another node wrote is checked like any input before it is used for routing.
  if (!IsIdentifier(parts[0]) || !HasNoControlCharacters(parts[1]) || port < 0 || port > 65535 || listener < 0 ||
      listener > 64 || count < 0 || maxPlayers < 0 || maxPlayers > 255)
    return std::nullopt;
  // The range checks above come before the narrowing casts: a port of 70000 would otherwise wrap
  // to 4464.
  RoomEntry entry;
  entry.scope = scope;
  entry.name = name;
  entry.nodeId = parts[0];
  entry.host = parts[1];
  entry.port = static_cast<std::uint16_t>(port);
  entry.listenerIndex = static_cast<int>(listener);
  entry.playerCount = static_cast<int>(count);
  entry.maxPlayers = static_cast<int>(maxPlayers);
  entry.isOpen = parts[6] == "1";
  entry.isVisible = parts[7] == "1";
  return entry;
}

// Overwrites node id, host and port with this node's own values, whatever the caller filled in.
RoomEntry RedisRoomDirectory::Stamped(const RoomEntry& entry) const {
  RoomEntry stamped = entry;
  stamped.nodeId = nodeId;
  stamped.host = publicHost;
  const auto index = static_cast<std::size_t>(entry.listenerIndex);
  // A negative listenerIndex becomes a huge unsigned value, so it also ends in port 0.
  stamped.port = index < listenerPorts.size() ? listenerPorts[index] : 0;
  return stamped;
}

// Expects an entry that has been through Stamped. Only a missing or error reply asks for a resync;
// an answer other than 1 just returns false.
bool RedisRoomDirectory::Write(const RoomEntry& stamped, bool create) {
  const std::string scope = keys::ScopePart(stamped.scope);
  RedisReply reply = redis.Script(
      scripts::PUT,
      {keys::Rooms(scope), keys::Open(scope), keys::Visible(scope), keys::Version(scope), keys::NodeRooms(nodeId)},
      {stamped.name, RecordOf(stamped), keys::NodeRoomMember(scope, stamped.name), nodeId, create ? "1" : "0"});
  if (!reply || reply.IsError()) {
    needsResync = true;
    return false;
  }
  return reply.Integer() == 1;
}

bool RedisRoomDirectory::Add(const RoomEntry& entry) {
  const RoomEntry stamped = Stamped(entry);
  const std::string scope = keys::ScopePart(stamped.scope);
  RedisReply reply = redis.Script(scripts::ADD,
                                  {keys::Rooms(scope), keys::Open(scope), keys::Visible(scope), keys::Version(scope),
                                   keys::NodeRooms(nodeId), keys::Claims(scope, stamped.name)},
                                  {stamped.name, RecordOf(stamped), keys::NodeRoomMember(scope, stamped.name)});
  if (!reply || reply.IsError()) {
    // It may have been written before the reply was lost: the resync settles it.
    needsResync = true;
    // The room is not in own at this point, so if Redis did list it for this node, Resync removes
    // it as a leftover.
    return false;
  }
  if (reply.Integer() != 1) return false;
  // Recorded only after Redis accepted the room, so a refused name does not enter own and is not
  // published by Resync.
  std::lock_guard lock(mutex);
  own[{stamped.scope, stamped.name}] = stamped;
  return true;
}

// Changes own first and Redis second, so a failed write can be made good from own.
void RedisRoomDirectory::Update(const RoomEntry& entry) {
  const RoomEntry stamped = Stamped(entry);
  {
    std::lock_guard lock(mutex);
    auto found = own.find({stamped.scope, stamped.name});
    // Rooms this node does not host are ignored, and an unchanged entry costs no round trip.
    if (found == own.end() || found->second == stamped) return;
    found->second = stamped;
  }
  if (!redis.IsReady()) {
    needsResync = true;
    return;
  }
  Write(stamped, false);
}

// The room leaves own even when Redis is away; Resync then finds the name still listed for this
// node and deletes it.
void RedisRoomDirectory::Remove(const std::string& scopeName, const std::string& name) {
  {
    std::lock_guard lock(mutex);
    if (own.erase({scopeName, name}) == 0) return;
  }
  if (!redis.IsReady()) {
    needsResync = true;
    return;
  }
  const std::string scope = keys::ScopePart(scopeName);
  RedisReply reply = redis.Script(scripts::REMOVE,
                                  {keys::Rooms(scope), keys::Open(scope), keys::Visible(scope), keys::Version(scope),
                                   keys::NodeRooms(nodeId), keys::Claims(scope, name)},
                                  {name, nodeId, keys::NodeRoomMember(scope, name)});
  if (!reply || reply.IsError()) needsResync = true;
}

// An unknown room, an unreadable record and an unavailable Redis all give the same empty result.
std::optional<RoomEntry> RedisRoomDirectory::Find(const std::string& scopeName, const std::string& name) {
  RedisReply reply = redis.Command({"HGET", keys::Rooms(keys::ScopePart(scopeName)), name});
  if (!reply || reply.IsNil() || reply.IsError()) return std::nullopt;
  return EntryOf(scopeName, name, reply.Text());
}

// The open set supplies distinct random names, and each record is read again because the room may
// have filled or closed since. This reserves nothing, and it can return none although joinable
// rooms exist beyond the sample.
std::optional<RoomEntry> RedisRoomDirectory::PickRandomJoinable(const std::string& scopeName) {
  const std::string scope = keys::ScopePart(scopeName);
  RedisReply names = redis.Command({"SRANDMEMBER", keys::Open(scope), std::to_string(RANDOM_CANDIDATES)});
  for (std::size_t index = 0; index < names.Size(); ++index) {
    std::optional<RoomEntry> entry = Find(scopeName, names.TextAt(index));
    if (entry && entry->IsJoinable()) return entry;
  }
  return std::nullopt;
}

std::vector<RoomEntry> RedisRoomDirectory::ListVisible(const std::string& scopeName, std::size_t limit) {
  std::vector<RoomEntry> list;
  const std::string scope = keys::ScopePart(scopeName);
  RedisReply reply =
      redis.Script(scripts::LIST_VISIBLE, {keys::Visible(scope), keys::Rooms(scope)}, {std::to_string(limit)});
  // The reply alternates name and record, hence the step of two; the bound skips a name without
  // its record. An empty reply gives an empty list.
  for (std::size_t index = 0; index + 1 < reply.Size(); index += 2) {
    std::optional<RoomEntry> entry = EntryOf(scopeName, reply.TextAt(index), reply.TextAt(index + 1));
    if (entry && entry->isVisible) list.push_back(*entry);
  }
  return list;
}

std::uint64_t RedisRoomDirectory::Version(const std::string& scopeName) {
  RedisReply reply = redis.Command({"GET", keys::Version(keys::ScopePart(scopeName))});
  // Locked only after the reply is in, so waiting for Redis does not block users of own.
  std::lock_guard lock(mutex);
  if (!reply || reply.IsError()) {
    // Lost: the lobby keeps the list it has.
    auto found = lastVersions.find(scopeName);
    return found == lastVersions.end() ? 0 : found->second;
  }
  long long counter = 0;
  if (!reply.IsNil()) ToInt(reply.Text(), counter);
  // Redis may have been restarted, counting from 0 again: the epoch tells the versions apart.
  const std::uint64_t version =
      counter <= 0 ? 0 : (epoch.load() << 40) + static_cast<std::uint64_t>(counter & ((1LL << 40) - 1));
  // The epoch sits above the low 40 bits: epoch 3 and counter 5 give 3298534883333. A missing
  // counter gives 0, and the remembered version is dropped so that a later outage reports 0 too.
  if (version == 0) lastVersions.erase(scopeName);
  else lastVersions[scopeName] = version;
  return version;
}

// Counts the rooms of this node, not those of the region.
std::size_t RedisRoomDirectory::RoomCount() {
  std::lock_guard lock(mutex);
  return own.size();
}

RoomDirectory::SeatClaim RedisRoomDirectory::ClaimSeat(const std::string& scopeName, const std::string& name,
                                                       const std::string& userId) {
  if (!redis.IsReady()) return {Claim::Unavailable, {}};
  const std::string scope = keys::ScopePart(scopeName);
  RedisReply reply = redis.Script(scripts::CLAIM, {keys::Rooms(scope), keys::Claims(scope, name)},
                                  {name, userId, std::to_string(seatHoldMs)});
  if (!reply || reply.IsError() || reply.Size() == 0) return {Claim::Unavailable, {}};
  // The script answers with a status word and, unless the room is missing, its record. A record
  // that EntryOf rejects is reported as Missing, since nobody could be routed with it.
  const std::string result = reply.TextAt(0);
  if (result == "missing") return {Claim::Missing, {}};
  std::optional<RoomEntry> entry = EntryOf(scopeName, name, reply.TextAt(1));
  if (!entry) return {Claim::Missing, {}};
  if (result == "ok") return {Claim::Promised, *entry};
  if (result == "closed") return {Claim::Closed, *entry};
  // Any status other than the three tested above ends up here as Full.
  return {Claim::Full, *entry};
}

// The script picks the room, so its claims key is not known yet; the prefix is passed for the
// script to complete.
std::optional<RoomEntry> RedisRoomDirectory::ClaimRandomSeat(const std::string& scopeName, const std::string& userId) {
  const std::string scope = keys::ScopePart(scopeName);
  RedisReply reply =
      redis.Script(scripts::CLAIM_RANDOM, {keys::Rooms(scope), keys::Open(scope)},
                   {userId, std::to_string(seatHoldMs), keys::ClaimsPrefix(scope), std::to_string(RANDOM_CANDIDATES)});
  // Success is exactly a name and a record. No seat found, an error and an unavailable Redis all
  // give an empty result.
  if (reply.Size() != 2) return std::nullopt;
  return EntryOf(scopeName, reply.TextAt(0), reply.TextAt(1));
}

bool RedisRoomDirectory::TakeSeat(const RoomEntry& entry, const std::string& userId, int seatsTaken) {
  // Without Redis no node can promise seats, so the host's own count decides.
  if (!redis.IsReady()) return true;
  const std::string scope = keys::ScopePart(entry.scope);
  RedisReply reply =
      redis.Script(scripts::TAKE_SEAT,
                   {keys::Rooms(scope), keys::Claims(scope, entry.name), keys::Open(scope), keys::Version(scope)},
                   {entry.name, userId, std::to_string(seatsTaken), nodeId});
  // A call that fails midway is treated like an absent Redis; only an actual answer other than 1
  // refuses the player.
  if (!reply || reply.IsError()) return true;
  if (reply.Integer() != 1) return false;
  // Redis counts the seat already; the host's next publish need not say it again.
  std::lock_guard lock(mutex);
  auto found = own.find({entry.scope, entry.name});
  // With 3 seats taken the count becomes 4, but a higher count already published stays. If nothing
  // else changed, the following Update finds an equal entry and writes nothing.
  if (found != own.end()) found->second.playerCount = std::max(found->second.playerCount, seatsTaken + 1);
  return true;
}

// Runs in two passes: first delete what Redis lists for this node but own lacks, then publish
// every room in own. It uses the Anyway calls because it may run before Redis is ready. After a
// false result the flag is not raised again here, so the caller must act on the result.
bool RedisRoomDirectory::Resync() {
  // Cleared before the snapshot, so a write that fails on another thread meanwhile raises it again
  // and is not forgotten.
  needsResync = false;
  std::map<std::pair<std::string, std::string>, RoomEntry> snapshot;
  {
    std::lock_guard lock(mutex);
    // Copied so that the mutex is not held during the many round trips below.
    snapshot = own;
  }
  // What Redis believes this node hosts, less what it really hosts.
  RedisReply listed = redis.CommandAnyway({"SMEMBERS", keys::NodeRooms(nodeId)});
  if (!listed || listed.IsError()) return false;
  std::set<std::string> members;
  for (const auto& [key, entry] : snapshot)
    members.insert(keys::NodeRoomMember(keys::ScopePart(key.first), key.second));
  for (std::size_t index = 0; index < listed.Size(); ++index) {
    const std::string member = listed.TextAt(index);
    if (members.count(member)) continue;
    const std::size_t colon = member.find(':');
    if (colon == std::string::npos) continue;
    // This part is already hex and goes straight to the key builders; passing it through ScopePart
    // would encode it twice.
    const std::string scope = member.substr(0, colon);
    const std::string name = member.substr(colon + 1);
    RedisReply removed = redis.ScriptAnyway(scripts::REMOVE,
                                            {keys::Rooms(scope), keys::Open(scope), keys::Visible(scope),
                                             keys::Version(scope), keys::NodeRooms(nodeId), keys::Claims(scope, name)},
                                            {name, nodeId, member});
    if (!removed || removed.IsError()) return false;
  }
  int conflicts = 0;
  for (const auto& [key, entry] : snapshot) {
    const std::string scope = keys::ScopePart(entry.scope);
    RedisReply reply = redis.ScriptAnyway(
        scripts::PUT,
        {keys::Rooms(scope), keys::Open(scope), keys::Visible(scope), keys::Version(scope), keys::NodeRooms(nodeId)},
        {entry.name, RecordOf(entry), keys::NodeRoomMember(scope, entry.name), nodeId, "1"});
    if (!reply || reply.IsError()) return false;
    // A refusal is counted, not treated as failure: the room stays in own and the other rooms are
    // still published.
    if (reply.Integer() != 1) ++conflicts;
  }
  if (conflicts > 0)
    spdlog::warn("{} room(s) of this node could not be listed again: other nodes host rooms of the same names",
                 conflicts);
  // Also false when another thread lost Redis since the last ClearLost(), even if each call here
  // succeeded.
  return !redis.WasLost();
}

}  // namespace roomservice::server
