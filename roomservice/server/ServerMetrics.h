#pragma once
// What an operator reads about a running service: messages in and out, refused messages by
// cause, bytes queued for clients and how long matchmaking answers take. Each listener thread
// writes only its own slot, on a cache line of its own and without locked adds on the relay
// path; any thread may read a summed snapshot at any time.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "roomservice/protocol/ReturnCode.h"

namespace roomservice::server {

// A counter with a single writing thread: a relaxed load and store, read from any thread.
class OwnCounter {
 public:
  void Add(std::uint64_t amount = 1) {
    value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
  }
  std::uint64_t Read() const { return value.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> value{0};
};

// Why a client's message was refused: the code of the error reply it got, or its connection's
// message rate (the message is dropped and the connection cut off).
enum class RefusalCause : std::uint8_t {
  InvalidMessage,
  MessageTooLarge,
  NotAllowed,
  InvalidArgument,
  InvalidAuthentication,
  InvalidRegion,
  ProtocolMismatch,
  ServerFull,
  GameDoesNotExist,
  GameFull,
  GameClosed,
  GameIdAlreadyExists,
  NoMatchFound,
  RejoinRefused,
  AlreadyJoined,
  InternalError,
  OtherCode,
  RateLimited,
  Count,
};
inline constexpr std::size_t REFUSAL_CAUSE_COUNT = static_cast<std::size_t>(RefusalCause::Count);

RefusalCause CauseOf(protocol::ReturnCode code);
// The label an exposition uses, e.g. "not_allowed".
const char* RefusalCauseName(RefusalCause cause);

// Upper bounds of the matchmaking time histogram, in seconds; one more bucket takes the rest.
inline constexpr std::array<double, 12> MATCHMAKING_BUCKET_SECONDS = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                                      0.01,   0.025,   0.05,   0.1,   0.25,   1.0};

struct alignas(64) ListenerMetrics {
  OwnCounter messagesIn;   // messages received from clients, refused ones included
  OwnCounter messagesOut;  // messages sent, one per receiving client
  std::array<OwnCounter, REFUSAL_CAUSE_COUNT> refused;
  std::atomic<std::uint64_t> queuedBytes{0};                                         // at the last look at the peers
  std::array<OwnCounter, MATCHMAKING_BUCKET_SECONDS.size() + 1> matchmakingBuckets;  // not cumulative
  OwnCounter matchmakingMicroseconds;

  void Refused(protocol::ReturnCode code) { refused[static_cast<std::size_t>(CauseOf(code))].Add(); }
  void Refused(RefusalCause cause) { refused[static_cast<std::size_t>(cause)].Add(); }
  void Matchmade(std::chrono::steady_clock::duration took);
};

// The sums over every listener at one moment (each counter read once; they only grow).
struct MetricsSnapshot {
  std::uint64_t messagesIn = 0;
  std::uint64_t messagesOut = 0;
  std::array<std::uint64_t, REFUSAL_CAUSE_COUNT> refused{};
  std::uint64_t queuedBytes = 0;
  std::array<std::uint64_t, MATCHMAKING_BUCKET_SECONDS.size() + 1> matchmakingBuckets{};
  std::uint64_t matchmakingCount = 0;
  double matchmakingSeconds = 0;
  // Filled by the server: what is there now.
  std::size_t clients = 0;
  std::size_t rooms = 0;
  bool draining = false;
};

class ServerMetrics {
 public:
  explicit ServerMetrics(int listenerCount);
  ListenerMetrics& Of(int listener) { return *listeners[static_cast<std::size_t>(listener)]; }
  MetricsSnapshot Collect() const;

 private:
  std::vector<std::unique_ptr<ListenerMetrics>> listeners;
};

// Times one matchmaking request from its arrival until its answer is queued.
class MatchmakingTimer {
 public:
  explicit MatchmakingTimer(ListenerMetrics& metrics) : metrics(metrics), start(std::chrono::steady_clock::now()) {}
  ~MatchmakingTimer() { metrics.Matchmade(std::chrono::steady_clock::now() - start); }
  MatchmakingTimer(const MatchmakingTimer&) = delete;
  MatchmakingTimer& operator=(const MatchmakingTimer&) = delete;

 private:
  ListenerMetrics& metrics;
  std::chrono::steady_clock::time_point start;
};

}  // namespace roomservice::server
