/*
 * Turns one metrics snapshot into the text that a Prometheus scrape reads. A plain figure goes
 * through Single, which writes the header and one sample; metrics with labels write their header
 * once and then loop over their samples. The result depends on the snapshot alone, so concurrent
 * calls do not disturb each other.
 */
#include "PrometheusText.h"

#include <fmt/format.h>

using roomservice::server::MATCHMAKING_BUCKET_SECONDS;
using roomservice::server::REFUSAL_CAUSE_COUNT;
using roomservice::server::RefusalCause;
using roomservice::server::RefusalCauseName;

namespace {

// Goes once before the samples of a metric, not before each labelled line, because the format
// allows one HELP and one TYPE per name.
void Header(std::string& out, const char* name, const char* type, const char* help) {
  out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
}

// With the value 12, the sample line for the clients gauge reads "binquake_roomd_clients 12".
void Single(std::string& out, const char* name, const char* type, const char* help, std::uint64_t value) {
  Header(out, name, type, help);
  out += fmt::format("{} {}\n", name, value);
}

}  // namespace

std::string PrometheusText(const roomservice::server::MetricsSnapshot& snapshot) {
  std::string out;
  Single(out, "binquake_roomd_clients", "gauge", "Connected clients over all listeners.", snapshot.clients);
  Single(out, "binquake_roomd_rooms", "gauge", "Rooms this process hosts.", snapshot.rooms);
  Single(out, "binquake_roomd_draining", "gauge", "1 while the service takes no new rooms before it stops.",
         snapshot.draining ? 1 : 0);
  Single(out, "binquake_roomd_messages_received_total", "counter",
         "Messages received from clients, refused ones included.", snapshot.messagesIn);
  Single(out, "binquake_roomd_messages_sent_total", "counter", "Messages sent, one per receiving client.",
         snapshot.messagesOut);

  Header(out, "binquake_roomd_refused_messages_total", "counter",
         "Client messages refused: by the code of the error reply, or rate_limited (dropped, connection cut).");
  // Causes still at 0 are written too, so each series exists before its first refusal. The cast
  // relies on the enum's values running from 0 in the order of the `refused` array. Doubled braces
  // print as single ones.
  for (std::size_t cause = 0; cause < REFUSAL_CAUSE_COUNT; ++cause)
    out += fmt::format("binquake_roomd_refused_messages_total{{cause=\"{}\"}} {}\n",
                       RefusalCauseName(static_cast<RefusalCause>(cause)), snapshot.refused[cause]);

  Single(out, "binquake_roomd_relay_queue_bytes", "gauge",
         "Bytes of messages queued for clients, not yet sent or acknowledged (looked at ten times a second).",
         snapshot.queuedBytes);

  Header(out, "binquake_roomd_matchmaking_seconds", "histogram",
         "Time the master server takes to answer a create, join or join-random request.");
  // The snapshot counts each bucket by itself, but Prometheus expects each bucket to include the
  // smaller ones: counts of 3, 2 and 0 are written as 3, 5 and 5.
  std::uint64_t cumulative = 0;
  for (std::size_t bucket = 0; bucket < MATCHMAKING_BUCKET_SECONDS.size(); ++bucket) {
    cumulative += snapshot.matchmakingBuckets[bucket];
    out += fmt::format("binquake_roomd_matchmaking_seconds_bucket{{le=\"{}\"}} {}\n",
                       MATCHMAKING_BUCKET_SECONDS[bucket], cumulative);
  }
  // Taken from the total rather than the running sum, so that it equals the _count line below, as
  // the format demands.
  out += fmt::format("binquake_roomd_matchmaking_seconds_bucket{{le=\"+Inf\"}} {}\n", snapshot.matchmakingCount);
  out += fmt::format("binquake_roomd_matchmaking_seconds_sum {}\n", snapshot.matchmakingSeconds);
  out += fmt::format("binquake_roomd_matchmaking_seconds_count {}\n", snapshot.matchmakingCount);
  return out;
}
