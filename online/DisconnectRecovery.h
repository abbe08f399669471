#pragma once
// What both online controllers do when the room service reports a disconnect: the table of
// causes (which ones a reconnect can recover from, and the match's analytics event for each) and
// the recovery chain (reconnect and rejoin the last room, else reconnect to the master server,
// else a fresh connection with the project's settings). Only the start of each attempt is
// tested; its outcome arrives later through the room callbacks.
#include <optional>

#include "roomservice/client/RoomClient.h"

namespace bq {

class RoomSession;

struct DisconnectCauseEvent {
  const char* eventName;
  const char* parameterName;
};

// Causes 4 to 8 of the client's order: exception, server and client time-outs, the two
// disconnects by the server.
bool IsRecoverableDisconnect(roomservice::DisconnectCause cause);
// The match's analytics event for a cause; none for causes the table does not list.
std::optional<DisconnectCauseEvent> MatchDisconnectEvent(roomservice::DisconnectCause cause);
// Runs the recovery chain; returns whether some attempt could be started. Each step that could
// not be started is an [error] line naming the next step.
bool RecoverRoomConnection(RoomSession& session);

}  // namespace bq
