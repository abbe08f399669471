#pragma once
// RoomRecording: the room as a run of the game met it, for its replay. An engine system that holds
// the room client's tape (roomservice/client/RoomTape.h); the world's RoomSession hands it to its
// client when it is made. A run of the game records on it; a replay is given the tape its run
// recorded and plays it in place of the network, so an online match plays again as the device
// saw it: the other device's pieces, calls and turns arriving in the frames they arrived in.
// A replay without one plays an empty tape: it never reaches the network either.
//
// Stored in the replay as JSON:
//   {"clock": [<first reading>, <step>, ...],             the client's clock readings, ms
//    "events": [[<service>, "c"], [<service>, "m", "<message, base64>"], [<service>, "x", "<why>"],
//               [<service>, "d", <data>, <was connected: 0 or 1>], ...],
//    "connects": [1, 0, ...], "resolved": [[<service>, <IPv4 or null>], ...],
//    "localService": [[<service>, "<status>", "<message>"], ...]}
// where <service> counts the client's Service() calls, one a frame.
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/EngineSystem.h"
#include "engine/platform/Result.h"
#include "roomservice/client/RoomTape.h"

namespace bq {

class RoomRecording : public EngineSystem {
 public:
  // A run that records its room.
  RoomRecording() : tape_(roomservice::RoomTape::Mode::Record) {}
  // A replay that plays `tape`.
  explicit RoomRecording(roomservice::RoomTape tape) : tape_(std::move(tape)) {}

  roomservice::RoomTape& Tape() { return tape_; }
  const roomservice::RoomTape& Tape() const { return tape_; }

  // The tape as stored; null when the run never used the room.
  nlohmann::json ToJson() const;
  // A tape to play from its stored form (null: an empty one); an error says what is wrong.
  static Result<roomservice::RoomTape> TapeFromJson(const nlohmann::json& stored);

 private:
  roomservice::RoomTape tape_;
};

}  // namespace bq
