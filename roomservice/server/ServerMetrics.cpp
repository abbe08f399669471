/*
 * Maps error replies to refusal causes, names those causes, sorts matchmaking times into a
 * histogram and sums the listeners' counters into one snapshot. A refusal given as a return code
 * passes through CauseOf, and a MatchmakingTimer calls Matchmade when it is destroyed. The list of
 * listener slots is filled in the constructor and not changed afterwards, so Collect can walk it
 * without a lock while the counters keep moving.
 */
#include "roomservice/server/ServerMetrics.h"

namespace roomservice::server {

using protocol::ReturnCode;

// RateLimited is never returned here; it is counted through the Refused overload that takes a
// cause.
RefusalCause CauseOf(ReturnCode code) {
  switch (code) {
    case ReturnCode::InvalidMessage: return RefusalCause::InvalidMessage;
    case ReturnCode::MessageTooLarge: return RefusalCause::MessageTooLarge;
    case ReturnCode::NotAllowed: return RefusalCause::NotAllowed;
    case ReturnCode::InvalidArgument: return RefusalCause::InvalidArgument;
    case ReturnCode::InvalidAuthentication: return RefusalCause::InvalidAuthentication;
    case ReturnCode::InvalidRegion: return RefusalCause::InvalidRegion;
    case ReturnCode::ProtocolMismatch: return RefusalCause::ProtocolMismatch;
    case ReturnCode::ServerFull: return RefusalCause::ServerFull;
    case ReturnCode::GameDoesNotExist: return RefusalCause::GameDoesNotExist;
    case ReturnCode::GameFull: return RefusalCause::GameFull;
    case ReturnCode::GameClosed: return RefusalCause::GameClosed;
    case ReturnCode::GameIdAlreadyExists: return RefusalCause::GameIdAlreadyExists;
    case ReturnCode::NoMatchFound: return RefusalCause::NoMatchFound;
    case ReturnCode::RejoinRefused: return RefusalCause::RejoinRefused;
    case ReturnCode::AlreadyJoined: return RefusalCause::AlreadyJoined;
    case ReturnCode::InternalError: return RefusalCause::InternalError;
    // Ok and values outside the enumerators end up as OtherCode, so the result is always a valid
    // index into the refused array.
    case ReturnCode::Ok: break;
  }
  return RefusalCause::OtherCode;
}

const char* RefusalCauseName(RefusalCause cause) {
  switch (cause) {
    case RefusalCause::InvalidMessage: return "invalid_message";
    case RefusalCause::MessageTooLarge: return "message_too_large";
    case RefusalCause::NotAllowed: return "not_allowed";
    case RefusalCause::InvalidArgument: return "invalid_argument";
    case RefusalCause::InvalidAuthentication: return "invalid_authentication";
    case RefusalCause::InvalidRegion: return "invalid_region";
    case RefusalCause::ProtocolMismatch: return "protocol_mismatch";
    case RefusalCause::ServerFull: return "server_full";
    case RefusalCause::GameDoesNotExist: return "game_does_not_exist";
    case RefusalCause::GameFull: return "game_full";
    case RefusalCause::GameClosed: return "game_closed";
    case RefusalCause::GameIdAlreadyExists: return "game_id_already_exists";
    case RefusalCause::NoMatchFound: return "no_match_found";
    case RefusalCause::RejoinRefused: return "rejoin_refused";
    case RefusalCause::AlreadyJoined: return "already_joined";
    case RefusalCause::InternalError: return "internal_error";
    case RefusalCause::OtherCode: return "other";
    case RefusalCause::RateLimited: return "rate_limited";
    // Count is the array size, not a cause. Listing it instead of a default lets compilers warn
    // when a new cause has no label.
    case RefusalCause::Count: break;
  }
  return "other";
}

void ListenerMetrics::Matchmade(std::chrono::steady_clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  // Bounds are inclusive: 0.3 ms passes 0.0001 and 0.00025, stops at 0.0005 and lands in bucket 2.
  // Anything above 1 second runs past the last bound into bucket 12, the extra one.
  std::size_t bucket = 0;
  while (bucket < MATCHMAKING_BUCKET_SECONDS.size() && seconds > MATCHMAKING_BUCKET_SECONDS[bucket]) ++bucket;
  matchmakingBuckets[bucket].Add();
  matchmakingMicroseconds.Add(
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

ServerMetrics::ServerMetrics(int listenerCount) {
  // Each slot is allocated separately because its atomics can be neither copied nor moved, which a
  // growing vector would require.
  for (int index = 0; index < listenerCount; ++index) listeners.push_back(std::make_unique<ListenerMetrics>());
}

// Reads are relaxed, so figures from a busy listener may be a few events apart. The clients, rooms
// and draining fields keep their defaults here.
MetricsSnapshot ServerMetrics::Collect() const {
  MetricsSnapshot snapshot;
  std::uint64_t microseconds = 0;
  for (const auto& listener : listeners) {
    snapshot.messagesIn += listener->messagesIn.Read();
    snapshot.messagesOut += listener->messagesOut.Read();
    for (std::size_t cause = 0; cause < REFUSAL_CAUSE_COUNT; ++cause)
      snapshot.refused[cause] += listener->refused[cause].Read();
    snapshot.queuedBytes += listener->queuedBytes.load(std::memory_order_relaxed);
    for (std::size_t bucket = 0; bucket < snapshot.matchmakingBuckets.size(); ++bucket) {
      const std::uint64_t count = listener->matchmakingBuckets[bucket].Read();
      snapshot.matchmakingBuckets[bucket] += count;
      // The count is derived from the same bucket reads, so within a snapshot it always equals
      // their sum.
      snapshot.matchmakingCount += count;
    }
    microseconds += listener->matchmakingMicroseconds.Read();
  }
  // Summed as whole microseconds and converted once, so 2500000 becomes 2.5.
  snapshot.matchmakingSeconds = static_cast<double>(microseconds) / 1e6;
  return snapshot;
}

}  // namespace roomservice::server
