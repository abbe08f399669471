#pragma once
// RoomTape: everything a RoomClient takes in from outside itself, kept in the order it came, so
// that a run of the game can be played again with the same room and no network. That is the
// client's clock readings, the connection's events (each with the Service() call that polled it),
// the outcomes of its connects and of its name look-ups, and, for the game's session, when the
// check of the service on this machine ended and what it found.
//
// A client given a tape to record works as ever and writes down what it took in. A client given
// a tape to play opens no connection and sends nothing: it reads the same inputs back at the same
// points, so (the game calling it as it did) its state, its answers and its callbacks are the ones
// of the recorded run. A playback that asks for more than the tape holds has gone another way
// than the recording; Diverged() says so and the client then hears nothing more.
//
// Messages are kept encoded (protocol/MessageCodec.h), as they arrived; one the client could
// not read is kept as its decoding error.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "roomservice/client/ClientConnection.h"
#include "roomservice/client/LocalRoomService.h"

namespace roomservice {

class RoomTape {
 public:
  enum class Mode { Record, Play };

  struct Event {
    std::uint64_t service = 0;  // the Service() call (counted from 1) that polled it
    ConnectionEvent::Kind kind = ConnectionEvent::Kind::None;
    std::vector<std::uint8_t> message;  // Received and readable: the message, encoded
    std::string error;                  // Received and unreadable: why
    std::uint32_t disconnectData = 0;
    bool wasConnected = false;
  };
  struct Resolved {
    std::uint64_t service = 0;  // the Service() call that picked the answer up
    std::optional<std::uint32_t> host;
  };
  struct LocalService {
    std::uint64_t service = 0;  // the session saw the check done before this Service() call
    LocalRoomServiceStatus status = LocalRoomServiceStatus::NoAnswer;
    std::string message;
  };

  explicit RoomTape(Mode mode) : mode_(mode) {}

  Mode GetMode() const { return mode_; }
  bool Playing() const { return mode_ == Mode::Play; }
  // Nothing was taken in: the run never used the room.
  bool Empty() const { return clock_.empty() && events_.empty() && connects_.empty(); }
  bool Diverged() const { return diverged_; }

  // ---- as the client goes ----
  // A Service() call begins; the count of them so far, this one included.
  std::uint64_t BeginService() { return ++services_; }
  std::uint64_t Services() const { return services_; }
  // A clock reading: recorded, or the next one played back.
  std::uint64_t Clock(std::uint64_t liveMs);
  // A connect's outcome: recorded, or played back.
  bool Connect(bool liveOutcome);
  // Recording: an event the connection gave.
  void RecordEvent(const ConnectionEvent& event);
  // Playing: the next event of the current Service() call, Kind::None when it had no more.
  ConnectionEvent NextEvent();
  void RecordResolved(std::optional<std::uint32_t> host) { resolved_.push_back({services_, host}); }
  // Playing: a look-up answer picked up in the current Service() call.
  std::optional<Resolved> TakeResolved();
  void RecordLocalService(const LocalRoomServiceResult& result) {
    localServices_.push_back({services_ + 1, result.status, result.message});
  }
  // Playing: the check of the local service, when it was seen done before the coming Service().
  std::optional<LocalRoomServiceResult> TakeLocalService();

  // ---- as stored ----
  // The clock as the first reading and the steps from each reading to the next.
  std::vector<std::int64_t> ClockSteps() const;
  const std::vector<Event>& Events() const { return events_; }
  const std::vector<bool>& Connects() const { return connects_; }
  const std::vector<Resolved>& ResolvedHosts() const { return resolved_; }
  const std::vector<LocalService>& LocalServices() const { return localServices_; }
  // A tape to play from what was stored; false when the parts are out of order.
  static std::optional<RoomTape> ForPlaying(const std::vector<std::int64_t>& clockSteps, std::vector<Event> events,
                                            std::vector<bool> connects, std::vector<Resolved> resolved,
                                            std::vector<LocalService> localServices);

 private:
  Mode mode_;
  bool diverged_ = false;
  std::uint64_t services_ = 0;
  std::vector<std::uint64_t> clock_;
  std::vector<Event> events_;
  std::vector<bool> connects_;
  std::vector<Resolved> resolved_;
  std::vector<LocalService> localServices_;
  // Playing: what has been read back.
  std::size_t clockRead_ = 0;
  std::size_t eventRead_ = 0;
  std::size_t connectRead_ = 0;
  std::size_t resolvedRead_ = 0;
  std::size_t localServiceRead_ = 0;
};

}  // namespace roomservice
