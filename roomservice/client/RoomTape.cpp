/*
 * Keeps a run's inputs in separate lists, appended to while recording and read through one forward
 * cursor each while playing. Clock readings and connect outcomes are matched by order alone;
 * events, look-up answers and local service results also carry a Service() count and come back
 * only when the counter fits. A clock or connect list that runs out, or an event left unread, sets
 * diverged_, after which NextEvent() hands out nothing.
 */
#include "roomservice/client/RoomTape.h"

#include <algorithm>

#include "roomservice/protocol/MessageCodec.h"

namespace roomservice {

std::uint64_t RoomTape::Clock(std::uint64_t liveMs) {
  if (!Playing()) {
    clock_.push_back(liveMs);
    return liveMs;
  }
  if (clockRead_ < clock_.size()) return clock_[clockRead_++];
  // Read past the end: the run has gone another way; time stands still from here.
  diverged_ = true;
  // With readings 100 and 116, a third read gives 116 again; a tape without readings gives 0.
  return clock_.empty() ? 0 : clock_.back();
}

bool RoomTape::Connect(bool liveOutcome) {
  if (!Playing()) {
    connects_.push_back(liveOutcome);
    return liveOutcome;
  }
  if (connectRead_ < connects_.size()) return connects_[connectRead_++];
  diverged_ = true;
  return false;
}

void RoomTape::RecordEvent(const ConnectionEvent& event) {
  Event kept;
  // Stamped with the current count, so BeginService() must come before the polling of that call.
  kept.service = services_;
  kept.kind = event.kind;
  kept.disconnectData = event.disconnectData;
  kept.wasConnected = event.wasConnected;
  if (event.kind == ConnectionEvent::Kind::Received) {
    if (event.decoded.ok) {
      kept.message = protocol::Encode(event.decoded.message);
    } else {
      // NextEvent() tells an unreadable message by its non-empty error, so an empty one gets a
      // placeholder; otherwise playback would try to decode the empty message.
      kept.error = event.decoded.error.empty() ? std::string("unreadable") : event.decoded.error;
    }
  }
  events_.push_back(std::move(kept));
}

ConnectionEvent RoomTape::NextEvent() {
  ConnectionEvent event;
  if (diverged_) return event;
  // An event of an earlier call still unread: that call stopped polling sooner than it did when
  // it was recorded.
  if (eventRead_ < events_.size() && events_[eventRead_].service < services_) {
    diverged_ = true;
    return event;
  }
  // An event of a later call stays unread until the counter reaches it: one stamped 5 gives None
  // during call 3.
  if (eventRead_ >= events_.size() || events_[eventRead_].service != services_) return event;
  const Event& kept = events_[eventRead_++];
  event.kind = kept.kind;
  event.disconnectData = kept.disconnectData;
  event.wasConnected = kept.wasConnected;
  if (kept.kind == ConnectionEvent::Kind::Received) {
    if (kept.error.empty()) {
      event.decoded = protocol::Decode(kept.message);
    } else {
      event.decoded.ok = false;
      event.decoded.error = kept.error;
    }
  }
  return event;
}

std::optional<RoomTape::Resolved> RoomTape::TakeResolved() {
  // The cursor moves only on an exact match, so an entry passed over in its own call holds back
  // those behind it. An empty result means no answer in this call; a Resolved without a host is an
  // answer that found no address.
  if (resolvedRead_ >= resolved_.size() || resolved_[resolvedRead_].service != services_) return std::nullopt;
  return resolved_[resolvedRead_++];
}

std::optional<LocalRoomServiceResult> RoomTape::TakeLocalService() {
  // Stamped for the coming call: before the first Service() the counter is 0 and an entry marked 1
  // matches.
  if (localServiceRead_ >= localServices_.size() || localServices_[localServiceRead_].service != services_ + 1)
    return std::nullopt;
  const LocalService& kept = localServices_[localServiceRead_++];
  LocalRoomServiceResult result;
  result.status = kept.status;
  result.message = kept.message;
  return result;
}

std::vector<std::int64_t> RoomTape::ClockSteps() const {
  std::vector<std::int64_t> steps;
  steps.reserve(clock_.size());
  std::uint64_t previous = 0;
  for (std::uint64_t reading : clock_) {
    // The first step is taken from 0 and so is the reading itself: 1000, 1016, 1016 become 1000,
    // 16, 0.
    steps.push_back(static_cast<std::int64_t>(reading - previous));
    previous = reading;
  }
  return steps;
}

std::optional<RoomTape> RoomTape::ForPlaying(const std::vector<std::int64_t>& clockSteps, std::vector<Event> events,
                                             std::vector<bool> connects, std::vector<Resolved> resolved,
                                             std::vector<LocalService> localServices) {
  RoomTape tape(Mode::Play);
  std::uint64_t reading = 0;
  for (std::int64_t step : clockSteps) {
    // A steady clock never goes back (the first reading is the clock itself).
    if (step < 0) return std::nullopt;
    reading += static_cast<std::uint64_t>(step);
    tape.clock_.push_back(reading);
  }
  auto byService = [](const auto& a, const auto& b) { return a.service <= b.service; };
  auto ordered = [&](const auto& list) {
    // Looks for a neighbouring pair that goes down. Equal counts pass, as one call can poll
    // several events: 1, 1, 3 is accepted, 3, 2 is not. The forward-only cursors rely on this
    // order.
    return std::adjacent_find(list.begin(), list.end(),
                              [&](const auto& a, const auto& b) { return !byService(a, b); }) == list.end();
  };
  if (!ordered(events) || !ordered(resolved) || !ordered(localServices)) return std::nullopt;
  tape.events_ = std::move(events);
  tape.connects_ = std::move(connects);
  tape.resolved_ = std::move(resolved);
  tape.localServices_ = std::move(localServices);
  return tape;
}

}  // namespace roomservice
