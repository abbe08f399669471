#pragma once
// A small, thread-safe way to talk to the one Redis of a region (hiredis underneath).
//
// - Connections are pooled: each call borrows one, so listener threads never share a
//   connection and never wait for each other's commands.
// - Every command has a time-out. A command that fails on the network marks Redis as lost:
//   from then on calls on the serving threads fail at once (IsReady() is false) instead of
//   waiting for time-outs, until the node registry has reconnected and registered again.
// - Only the configured address is ever connected; the password (if any) is sent with AUTH
//   and appears in no log line or error text.
// - Scripts run with EVALSHA and fall back to EVAL when Redis does not know them (after a
//   restart), so a restarted Redis needs no extra step.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace roomservice::server {

// One reply, freed with the object. Empty (null) when the command did not get through.
class RedisReply {
 public:
  RedisReply() = default;
  explicit RedisReply(redisReply* reply);
  explicit operator bool() const { return reply != nullptr; }

  bool IsError() const;
  bool IsNil() const;
  bool IsInteger() const;
  bool IsArray() const;
  long long Integer() const;  // 0 unless an integer reply
  std::string Text() const;   // string, status or error text; "" otherwise
  std::size_t Size() const;   // elements of an array reply
  std::string TextAt(std::size_t index) const;
  long long IntegerAt(std::size_t index) const;
  const redisReply* Raw() const { return reply.get(); }

 private:
  struct Free {
    void operator()(redisReply* reply) const;
  };
  std::unique_ptr<redisReply, Free> reply;
};

struct RedisScript {
  explicit RedisScript(std::string source);
  std::string source;
  std::string sha1;  // lower-case hex, for EVALSHA
};

class RedisClient {
 public:
  RedisClient(std::string host, std::uint16_t port, std::string password, std::uint32_t timeoutMs);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  // A command on a serving thread: fails at once (empty reply) while Redis is not ready.
  RedisReply Command(const std::vector<std::string>& arguments);
  RedisReply Script(const RedisScript& script, const std::vector<std::string>& keys,
                    const std::vector<std::string>& arguments);

  // The same for the node registry, which may try while Redis is not ready (to find it back).
  RedisReply CommandAnyway(const std::vector<std::string>& arguments);
  RedisReply ScriptAnyway(const RedisScript& script, const std::vector<std::string>& keys,
                          const std::vector<std::string>& arguments);

  // Opens up to `count` pooled connections now, so the first matchmaking of each serving
  // thread does not pay for a connect.
  void Warm(std::size_t count);

  // Many commands in one round trip (the registry, to share tickets again); false if any failed.
  bool PipelineAnyway(const std::vector<std::vector<std::string>>& commands);

  // Ready: reachable, and the node's registration is current. Set by the registry only.
  bool IsReady() const { return ready.load(); }
  void SetReady(bool value) { ready = value; }
  // Set whenever a command failed on the network since the last ClearLost().
  bool WasLost() const { return lost.load(); }
  void ClearLost() { lost = false; }

  const std::string& Host() const { return host; }
  std::uint16_t Port() const { return port; }

 private:
  redisContext* Borrow();
  void Return(redisContext* context, bool healthy);
  redisContext* Connect();
  RedisReply Run(const std::vector<std::string>& arguments);
  RedisReply RunScript(const RedisScript& script, const std::vector<std::string>& keys,
                       const std::vector<std::string>& arguments);
  void Lose();

  const std::string host;
  const std::uint16_t port;
  const std::string password;
  const std::uint32_t timeoutMs;
  std::atomic<bool> ready{false};
  std::atomic<bool> lost{false};
  std::atomic<bool> warnedPassword{false};
  std::mutex mutex;
  std::vector<redisContext*> idle;
};

}  // namespace roomservice::server
