#pragma once
// The Lua scripts of the shared directory. Each runs atomically inside Redis, which is what
// makes a seat claim, a room name or a node's removal safe against every other node at once.
// Times come from Redis' own clock (TIME), so the nodes' clocks never need to agree.
//
// A room record is one string of tab-separated fields (room names and hosts have no control
// characters, so a tab never appears inside a field):
//   1 node id, 2 host, 3 port, 4 listener index, 5 seats taken, 6 max players, 7 open, 8 visible

#include "roomservice/server/RedisClient.h"

namespace roomservice::server::redis_scripts {

inline const std::string PRELUDE = R"lua(
local function now_ms()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function fields(record)
  local out, start = {}, 1
  while true do
    local tab = string.find(record, '\t', start, true)
    if not tab then table.insert(out, string.sub(record, start)); return out end
    table.insert(out, string.sub(record, start, tab - 1))
    start = tab + 1
  end
end
local function joinable(f)
  return f[7] == '1' and f[8] == '1' and tonumber(f[5]) < tonumber(f[6])
end
local function hex(s)
  return (string.gsub(s, '.', function(c) return string.format('%02x', string.byte(c)) end))
end
local function place(rooms, open, visible, name, f)
  if joinable(f) then redis.call('SADD', open, name) else redis.call('SREM', open, name) end
  if f[8] == '1' then redis.call('ZADD', visible, 0, name) else redis.call('ZREM', visible, name) end
end
local function drop_node(prefix, nodes, id)
  local roomsOfNode = prefix .. 'noderooms:' .. id
  local count = 0
  for _, member in ipairs(redis.call('SMEMBERS', roomsOfNode)) do
    local colon = string.find(member, ':', 1, true)
    if colon then
      local scope = string.sub(member, 1, colon - 1)
      local name = string.sub(member, colon + 1)
      local roomsKey = prefix .. 'rooms:' .. scope
      local current = redis.call('HGET', roomsKey, name)
      if current and fields(current)[1] == id then
        redis.call('HDEL', roomsKey, name)
        redis.call('SREM', prefix .. 'open:' .. scope, name)
        redis.call('ZREM', prefix .. 'visible:' .. scope, name)
        redis.call('DEL', prefix .. 'claims:' .. scope .. ':' .. hex(name))
        redis.call('INCR', prefix .. 'version:' .. scope)
        count = count + 1
      end
    end
  end
  redis.call('DEL', roomsOfNode, prefix .. 'node:' .. id)
  redis.call('SREM', nodes, id)
  return count
end
)lua";

// KEYS rooms, open, visible, version, noderooms, claims; ARGV name, record, member.
// 1: added; 0: the scope has a room of that name.
inline const RedisScript ADD{PRELUDE + R"lua(
if redis.call('HSETNX', KEYS[1], ARGV[1], ARGV[2]) == 0 then return 0 end
redis.call('DEL', KEYS[6])
place(KEYS[1], KEYS[2], KEYS[3], ARGV[1], fields(ARGV[2]))
redis.call('INCR', KEYS[4])
redis.call('SADD', KEYS[5], ARGV[3])
return 1
)lua"};

// KEYS rooms, open, visible, version, noderooms; ARGV name, record, member, node id, create.
// Writes the record of a room this node hosts. Without create (an update) a missing room
// stays missing. 0: another node's room has that name (or it is missing and create is 0).
inline const RedisScript PUT{PRELUDE + R"lua(
local current = redis.call('HGET', KEYS[1], ARGV[1])
if current and fields(current)[1] ~= ARGV[4] then return 0 end
if (not current) and ARGV[5] ~= '1' then return 0 end
if current ~= ARGV[2] then
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
  place(KEYS[1], KEYS[2], KEYS[3], ARGV[1], fields(ARGV[2]))
  redis.call('INCR', KEYS[4])
end
redis.call('SADD', KEYS[5], ARGV[3])
return 1
)lua"};

// KEYS rooms, open, visible, version, noderooms, claims; ARGV name, node id, member.
inline const RedisScript REMOVE{PRELUDE + R"lua(
local current = redis.call('HGET', KEYS[1], ARGV[1])
if current and fields(current)[1] == ARGV[2] then
  redis.call('HDEL', KEYS[1], ARGV[1])
  redis.call('SREM', KEYS[2], ARGV[1])
  redis.call('ZREM', KEYS[3], ARGV[1])
  redis.call('DEL', KEYS[6])
  redis.call('INCR', KEYS[4])
end
redis.call('SREM', KEYS[5], ARGV[3])
return 1
)lua"};

// KEYS rooms, claims; ARGV name, user id, hold ms. Promises one seat of the named room to
// the user: {'ok', record}, {'missing'}, {'closed', record} or {'full', record}. Seats
// taken plus seats promised never exceed the room's size.
inline const RedisScript CLAIM{PRELUDE + R"lua(
local current = redis.call('HGET', KEYS[1], ARGV[1])
if not current then return {'missing'} end
local f = fields(current)
if f[7] ~= '1' then return {'closed', current} end
local now = now_ms()
local hold = tonumber(ARGV[3])
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now)
if not redis.call('ZSCORE', KEYS[2], ARGV[2]) then
  if tonumber(f[5]) + redis.call('ZCARD', KEYS[2]) >= tonumber(f[6]) then return {'full', current} end
end
redis.call('ZADD', KEYS[2], now + hold, ARGV[2])
redis.call('PEXPIRE', KEYS[2], hold * 2)
return {'ok', current}
)lua"};

// KEYS rooms, open; ARGV user id, hold ms, claims key prefix, candidates. Picks a joinable
// room at random and promises a seat in it, in one step: {name, record} or {}.
inline const RedisScript CLAIM_RANDOM{PRELUDE + R"lua(
local now = now_ms()
local hold = tonumber(ARGV[2])
for _, name in ipairs(redis.call('SRANDMEMBER', KEYS[2], tonumber(ARGV[4]))) do
  local current = redis.call('HGET', KEYS[1], name)
  if not current then
    redis.call('SREM', KEYS[2], name)
  else
    local f = fields(current)
    if joinable(f) then
      local claims = ARGV[3] .. hex(name)
      redis.call('ZREMRANGEBYSCORE', claims, '-inf', now)
      if redis.call('ZSCORE', claims, ARGV[1]) or tonumber(f[5]) + redis.call('ZCARD', claims) < tonumber(f[6]) then
        redis.call('ZADD', claims, now + hold, ARGV[1])
        redis.call('PEXPIRE', claims, hold * 2)
        return {name, current}
      end
    end
  end
end
return {}
)lua"};

// KEYS rooms, claims, open, version; ARGV name, user id, seats taken, node id. The hosting
// node seats a player: it redeems the player's promise, or takes a free seat that nobody
// was promised. The new seat is counted at once, so no claim can slip in before the host
// publishes the room. 1: seat it; 0: every free seat is promised to someone else.
inline const RedisScript TAKE_SEAT{PRELUDE + R"lua(
redis.call('ZREMRANGEBYSCORE', KEYS[2], '-inf', now_ms())
local had = redis.call('ZREM', KEYS[2], ARGV[2])
local current = redis.call('HGET', KEYS[1], ARGV[1])
if not current then return 1 end
local f = fields(current)
if f[1] ~= ARGV[4] then return 1 end
local seats = tonumber(ARGV[3])
if had == 0 and seats + redis.call('ZCARD', KEYS[2]) >= tonumber(f[6]) then return 0 end
if tonumber(f[5]) < seats + 1 then
  f[5] = tostring(seats + 1)
  redis.call('HSET', KEYS[1], ARGV[1], table.concat(f, '\t'))
  if not joinable(f) then redis.call('SREM', KEYS[3], ARGV[1]) end
  redis.call('INCR', KEYS[4])
end
return 1
)lua"};

// KEYS visible, rooms; ARGV limit. The first visible rooms by name: {name, record, ...}.
inline const RedisScript LIST_VISIBLE{PRELUDE + R"lua(
local out = {}
for _, name in ipairs(redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1)) do
  local current = redis.call('HGET', KEYS[2], name)
  if current then table.insert(out, name); table.insert(out, current) end
end
return out
)lua"};

// KEYS node, nodes; ARGV node id, field, value, ... The node's heartbeat with its load.
// Returns 1 when the node was registered before, 0 when it was not (first start, removed
// after a time-out, or Redis lost its data): then the node writes its rooms again.
inline const RedisScript BEAT{PRELUDE + R"lua(
local existed = redis.call('EXISTS', KEYS[1])
redis.call('HSET', KEYS[1], 'beat', now_ms(), unpack(ARGV, 2))
redis.call('SADD', KEYS[2], ARGV[1])
return existed
)lua"};

// KEYS nodes; ARGV prefix, region, fresh ms, own id, own draining, players. Picks the
// least-loaded node of the region that takes new rooms (beat within fresh ms, not draining)
// and counts the players placed there, in one step: a node's load is its connections at its
// last beat plus the players every node placed there since (a new room counts its seats, as
// its players will be connections), so nodes placing at the same moment do not all pick the
// same one. Ties go to the asking node. {id, host, ports} or {}.
inline const RedisScript PLACE{PRELUDE + R"lua(
local now = now_ms()
local fresh = tonumber(ARGV[3])
local wanted = ',' .. ARGV[2] .. ','
local best, bestLoad, bestHost, bestPorts
for _, id in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  local t = redis.call('HMGET', ARGV[1] .. 'node:' .. id, 'beat', 'regions', 'draining', 'sessions', 'placed', 'host', 'ports')
  local takes = t[1] and now - tonumber(t[1]) <= fresh and t[3] == '0' and
                string.find(t[2] or '', wanted, 1, true) and not (id == ARGV[4] and ARGV[5] == '1')
  if takes then
    local load = (tonumber(t[4]) or 0) + (tonumber(t[5]) or 0)
    if not best or load < bestLoad or (load == bestLoad and id == ARGV[4]) then
      best, bestLoad, bestHost, bestPorts = id, load, t[6] or '', t[7] or ''
    end
  end
end
if not best then return {} end
redis.call('HINCRBY', ARGV[1] .. 'node:' .. best, 'placed', tonumber(ARGV[6]))
return {best, bestHost, bestPorts}
)lua"};

// KEYS nodes; ARGV prefix, time-out ms, own id. Removes every other node whose last beat is
// older than the time-out, with all its rooms. Returns the removed ids.
inline const RedisScript REAP{PRELUDE + R"lua(
local now = now_ms()
local timeout = tonumber(ARGV[2])
local reaped = {}
for _, id in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  if id ~= ARGV[3] then
    local beat = redis.call('HGET', ARGV[1] .. 'node:' .. id, 'beat')
    if (not beat) or now - tonumber(beat) > timeout then
      drop_node(ARGV[1], KEYS[1], id)
      table.insert(reaped, id)
    end
  end
end
return reaped
)lua"};

// KEYS nodes; ARGV prefix, own id. A node that stops takes itself and its rooms out.
inline const RedisScript LEAVE{PRELUDE + R"lua(
return drop_node(ARGV[1], KEYS[1], ARGV[2])
)lua"};

// KEYS nodes; ARGV prefix. Every registered node, seven fields each:
// {id, age ms, regions, draining, sessions, host, ports, ...}.
inline const RedisScript NODES{PRELUDE + R"lua(
local now = now_ms()
local out = {}
for _, id in ipairs(redis.call('SMEMBERS', KEYS[1])) do
  local t = redis.call('HMGET', ARGV[1] .. 'node:' .. id, 'beat', 'regions', 'draining', 'sessions', 'host', 'ports')
  if t[1] then
    table.insert(out, id)
    table.insert(out, tostring(now - tonumber(t[1])))
    table.insert(out, t[2] or '')
    table.insert(out, t[3] or '0')
    table.insert(out, t[4] or '0')
    table.insert(out, t[5] or '')
    table.insert(out, t[6] or '')
  end
end
return out
)lua"};

// KEYS ticket. {user id, remaining ms} or {}.
inline const RedisScript GET_TICKET{PRELUDE + R"lua(
local user = redis.call('GET', KEYS[1])
if not user then return {} end
return {user, redis.call('PTTL', KEYS[1])}
)lua"};

}  // namespace roomservice::server::redis_scripts
