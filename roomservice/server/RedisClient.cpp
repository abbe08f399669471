/*
 * Borrows pooled hiredis connections, sends commands over them and wraps what comes back in
 * RedisReply, which owns the reply and answers type-checked questions about it. Single commands
 * and scripts end in Run, while PipelineAnyway does its own borrowing and reading. A connection
 * goes back to the pool only after a clean exchange; a network failure goes through Lose, which
 * clears ready and empties the pool. Command and Script stop at once while ready is false, and the
 * Anyway variants skip that test. The mutex guards just the idle list and is not held during
 * network traffic.
 */
#include "roomservice/server/RedisClient.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include "roomservice/server/Digest.h"

namespace roomservice::server {

namespace {
// Limits the idle connections kept, not the ones open: Borrow connects whenever the pool is empty,
// and Return frees what exceeds this number.
constexpr std::size_t MAX_IDLE_CONNECTIONS = 64;

// Splits milliseconds into whole seconds and the remaining microseconds: 1500 becomes 1 s and
// 500000 us.
timeval TimeoutOf(std::uint32_t milliseconds) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(milliseconds / 1000);
  value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return value;
}

// Blocks until the reply or the time-out; null means the exchange failed. The pointers refer into
// the strings of arguments, which must stay unchanged during the call.
redisReply* SendArguments(redisContext* context, const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  std::vector<std::size_t> lengths;
  pointers.reserve(arguments.size());
  lengths.reserve(arguments.size());
  for (const std::string& argument : arguments) {
    pointers.push_back(argument.data());
    lengths.push_back(argument.size());
  }
  // Arguments go as binary-safe bulk strings: no text of ours is ever parsed as a command.
  return static_cast<redisReply*>(
      redisCommandArgv(context, static_cast<int>(arguments.size()), pointers.data(), lengths.data()));
}
}  // namespace

RedisReply::RedisReply(redisReply* reply) : reply(reply) {}

void RedisReply::Free::operator()(redisReply* reply) const { freeReplyObject(reply); }

// An empty reply answers false to all four type tests, so callers must also test the reply itself
// to notice a failed command.
bool RedisReply::IsError() const { return reply && reply->type == REDIS_REPLY_ERROR; }
bool RedisReply::IsNil() const { return reply && reply->type == REDIS_REPLY_NIL; }
bool RedisReply::IsInteger() const { return reply && reply->type == REDIS_REPLY_INTEGER; }
bool RedisReply::IsArray() const { return reply && reply->type == REDIS_REPLY_ARRAY; }
long long RedisReply::Integer() const { return IsInteger() ? reply->integer : 0; }

std::string RedisReply::Text() const {
  if (!reply) return "";
  if (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS || reply->type == REDIS_REPLY_ERROR)
    return std::string(reply->str, reply->len);
  return "";
}

std::size_t RedisReply::Size() const { return IsArray() ? reply->elements : 0; }

// Size() is 0 for an empty or non-array reply, so the index test covers those cases too. Integer
// elements come back as decimal text; nil and nested arrays give "".
std::string RedisReply::TextAt(std::size_t index) const {
  if (index >= Size()) return "";
  const redisReply* element = reply->element[index];
  if (element->type == REDIS_REPLY_STRING || element->type == REDIS_REPLY_STATUS)
    return std::string(element->str, element->len);
  if (element->type == REDIS_REPLY_INTEGER) return std::to_string(element->integer);
  return "";
}

long long RedisReply::IntegerAt(std::size_t index) const {
  if (index >= Size()) return 0;
  const redisReply* element = reply->element[index];
  if (element->type == REDIS_REPLY_INTEGER) return element->integer;
  // Numbers that Redis stores as strings are converted here; text that does not start with a
  // number gives 0.
  if (element->type == REDIS_REPLY_STRING) return std::atoll(std::string(element->str, element->len).c_str());
  return 0;
}

// The hash is taken from the member, because the parameter has been moved from by then. This
// relies on source being declared before sha1 in the class.
RedisScript::RedisScript(std::string source) : source(std::move(source)), sha1(Sha1Hex(this->source)) {}

RedisClient::RedisClient(std::string host, std::uint16_t port, std::string password, std::uint32_t timeoutMs)
    : host(std::move(host)), port(port), password(std::move(password)), timeoutMs(timeoutMs) {}

// Frees just the idle connections, so no call may still be running on another thread.
RedisClient::~RedisClient() {
  for (redisContext* context : idle) redisFree(context);
}

redisContext* RedisClient::Connect() {
  redisContext* context = redisConnectWithTimeout(host.c_str(), port, TimeoutOf(timeoutMs));
  if (!context) return nullptr;
  if (context->err) {
    spdlog::debug("Redis at {}:{} not reachable: {}", host, port, context->errstr);
    redisFree(context);
    return nullptr;
  }
  // The time-out passed to the connect call covers connecting; this one bounds the later reads and
  // writes, including the AUTH exchange below.
  redisSetTimeout(context, TimeoutOf(timeoutMs));
  if (!password.empty()) {
    RedisReply reply(SendArguments(context, {"AUTH", password}));
    if (!reply || reply.IsError()) {
      // Said once, and without the password.
      if (!warnedPassword.exchange(true))
        spdlog::error(
            "Redis at {}:{} refused this node's password (set with the password file or "
            "BINQUAKE_REDIS_PASSWORD)",
            host, port);
      redisFree(context);
      return nullptr;
    }
    // A success re-arms the warning, so a later refusal is logged again.
    warnedPassword = false;
  }
  return context;
}

// Takes the most recently returned connection. The lock ends before Connect, so a slow connect
// does not hold up threads using the pool.
redisContext* RedisClient::Borrow() {
  {
    std::lock_guard lock(mutex);
    if (!idle.empty()) {
      redisContext* context = idle.back();
      idle.pop_back();
      return context;
    }
  }
  return Connect();
}

// Takes the connection back from the caller, who must not touch it afterwards: it may already be
// freed or in use by another thread.
void RedisClient::Return(redisContext* context, bool healthy) {
  if (healthy) {
    std::lock_guard lock(mutex);
    if (idle.size() < MAX_IDLE_CONNECTIONS) {
      idle.push_back(context);
      return;
    }
  }
  redisFree(context);
}

void RedisClient::Lose() {
  lost = true;
  // exchange lets just one of several failing threads log the loss.
  if (ready.exchange(false)) spdlog::error("Redis at {}:{} lost: matchmaking is refused until it is back", host, port);
  // Pooled connections are most likely broken too.
  std::vector<redisContext*> stale;
  {
    std::lock_guard lock(mutex);
    // Swapping the list out keeps the lock short; the connections are closed after it is released.
    // Connections borrowed at this moment are not in the list and are handled by their own Return.
    stale.swap(idle);
  }
  for (redisContext* context : stale) redisFree(context);
}

RedisReply RedisClient::Run(const std::vector<std::string>& arguments) {
  redisContext* context = Borrow();
  if (!context) {
    Lose();
    return {};
  }
  RedisReply reply(SendArguments(context, arguments));
  // An error reply from Redis still counts as healthy, since the connection works. The value is
  // computed before Return, after which context is off limits.
  const bool healthy = reply && context->err == 0;
  Return(context, healthy);
  if (!healthy) {
    Lose();
    return {};
  }
  return reply;
}

RedisReply RedisClient::RunScript(const RedisScript& script, const std::vector<std::string>& keys,
                                  const std::vector<std::string>& arguments) {
  // Redis needs the key count to tell keys from arguments: two keys and three arguments give
  // EVALSHA, the hash, "2", then the five values.
  std::vector<std::string> command = {"EVALSHA", script.sha1, std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  RedisReply reply = Run(command);
  // Only the first two words change for the retry; keys and arguments stay. EVAL also makes Redis
  // remember the script, so the next EVALSHA finds it.
  if (reply.IsError() && reply.Text().rfind("NOSCRIPT", 0) == 0) {
    command[0] = "EVAL";
    command[1] = script.source;
    reply = Run(command);
  }
  if (reply.IsError()) spdlog::error("Redis script failed: {}", reply.Text());
  return reply;
}

RedisReply RedisClient::Command(const std::vector<std::string>& arguments) {
  if (!ready) return {};
  return Run(arguments);
}

RedisReply RedisClient::Script(const RedisScript& script, const std::vector<std::string>& keys,
                               const std::vector<std::string>& arguments) {
  if (!ready) return {};
  return RunScript(script, keys, arguments);
}

// Holds all connections until the end, so each is a new one. Stops at the first failed connect
// without calling Lose.
void RedisClient::Warm(std::size_t count) {
  std::vector<redisContext*> opened;
  for (std::size_t index = 0; index < count; ++index) {
    redisContext* context = Connect();
    if (!context) break;
    opened.push_back(context);
  }
  for (redisContext* context : opened) Return(context, true);
}

bool RedisClient::PipelineAnyway(const std::vector<std::vector<std::string>>& commands) {
  if (commands.empty()) return true;
  redisContext* context = Borrow();
  if (!context) {
    Lose();
    return false;
  }
  bool healthy = true;
  bool allOk = true;
  for (const std::vector<std::string>& arguments : commands) {
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    for (const std::string& argument : arguments) {
      pointers.push_back(argument.data());
      lengths.push_back(argument.size());
    }
    // This only fills the output buffer; the first redisGetReply below sends it.
    if (redisAppendCommandArgv(context, static_cast<int>(arguments.size()), pointers.data(), lengths.data()) !=
        REDIS_OK) {
      healthy = false;
      break;
    }
  }
  // One reply is read per command even after an error reply, because an unread reply would be
  // taken as the answer to the next borrower's command.
  for (std::size_t index = 0; healthy && index < commands.size(); ++index) {
    void* raw = nullptr;
    if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
      healthy = false;
      break;
    }
    RedisReply reply(static_cast<redisReply*>(raw));
    if (reply.IsError()) allOk = false;
  }
  Return(context, healthy && context->err == 0);
  // An error reply makes the result false but keeps the connection and the ready state; only a
  // broken exchange counts as a loss.
  if (!healthy) {
    Lose();
    return false;
  }
  return allOk;
}

RedisReply RedisClient::CommandAnyway(const std::vector<std::string>& arguments) { return Run(arguments); }

RedisReply RedisClient::ScriptAnyway(const RedisScript& script, const std::vector<std::string>& keys,
                                     const std::vector<std::string>& arguments) {
  return RunScript(script, keys, arguments);
}

}  // namespace roomservice::server
