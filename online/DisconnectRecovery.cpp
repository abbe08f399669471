/*
 * Sorts a disconnect cause into recoverable or not, maps it to an analytics event, and starts a
 * new connection attempt for a RoomSession. The three functions share no state and do not call one
 * another. RecoverRoomConnection does not look at the cause, so the caller decides first, as
 * LobbyManager::OnDisconnected does through CanRecoverFromDisconnect.
 */
#include "online/DisconnectRecovery.h"

#include "engine/Log.h"
#include "online/RoomSession.h"
#include "services/FBAManager.h"

namespace bq {

using roomservice::DisconnectCause;

bool IsRecoverableDisconnect(DisconnectCause cause) {
  switch (cause) {
    // MatchDisconnectEvent lists the same five causes under OGM_DISCONNECT_RECOVERABLE; change
    // both lists together, or the event and the recovery disagree.
    case DisconnectCause::Exception:
    case DisconnectCause::ServerTimeout:
    case DisconnectCause::ClientTimeout:
    case DisconnectCause::DisconnectByServerLogic:
    case DisconnectCause::DisconnectByServerReasonUnknown: return true;
    // For example, MaxCcuReached and DisconnectByClientLogic end here, so the lobby starts no
    // recovery for them.
    default: return false;
  }
}

std::optional<DisconnectCauseEvent> MatchDisconnectEvent(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::None: return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_NONE, "none"};
    case DisconnectCause::ExceptionOnConnect:
    case DisconnectCause::DnsExceptionOnConnect:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_CONNECTION, "connection"};
    case DisconnectCause::ServerAddressInvalid:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_SERVER_ADRESS, "serverAdress"};
    case DisconnectCause::Exception:
    case DisconnectCause::ServerTimeout:
    case DisconnectCause::ClientTimeout:
    case DisconnectCause::DisconnectByServerLogic:
    case DisconnectCause::DisconnectByServerReasonUnknown:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_RECOVERABLE, "Recoverable"};
    case DisconnectCause::InvalidAuthentication:
    case DisconnectCause::CustomAuthenticationFailed:
    case DisconnectCause::AuthenticationTicketExpired:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_AUTH, "Authentication"};
    case DisconnectCause::MaxCcuReached: return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_MAX_CCU, "MaxCCU"};
    case DisconnectCause::InvalidRegion:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_INVALID_REGION, "InvalidRegion"};
    case DisconnectCause::OperationNotAllowedInCurrentState:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_OP_NOT_ALLOWED, "NotAllowed"};
    case DisconnectCause::DisconnectByClientLogic:
    case DisconnectCause::DisconnectByOperationLimit:
    case DisconnectCause::DisconnectByDisconnectMessage:
      return DisconnectCauseEvent{FBAManager::OGM_DISCONNECT_OTHER, "Other"};
  }
  // A cause without a case above falls out of the switch to here, so callers must test the
  // optional first. DisconnectCause::None has a case and yields an event.
  return std::nullopt;
}

bool RecoverRoomConnection(RoomSession& session) {
  roomservice::RoomClient& client = session.Client();
  // Returning at the first attempt that starts keeps a later step from disturbing it on the same
  // client.
  if (client.ReconnectAndRejoin()) {
    Log::Info("recover: reconnecting and rejoining the last room");
    return true;
  }
  Log::Error("recover: reconnecting and rejoining the room could not be started; trying a reconnect next");
  if (client.ReconnectToMaster()) {
    Log::Info("recover: reconnecting to the master server");
    return true;
  }
  Log::Error("recover: reconnecting to the master server could not be started; trying a fresh connection next");
  // This step goes through the session, as LobbyManager::Connect does, not straight to the client.
  if (session.ConnectUsingSettings()) {
    Log::Info("recover: connecting afresh with the project's settings");
    return true;
  }
  Log::Error("recover: a fresh connection with the project's settings could not be started");
  // LobbyManager::Recover discards this result.
  return false;
}

}  // namespace bq
