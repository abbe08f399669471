// Names of the client's enumerations, spelled as in the code (games log and report them).

#include "roomservice/client/RoomClient.h"

namespace roomservice {

// Maps a state to its name by matching enumerators, not their numeric values, so reordering the
// enum cannot shift the names. The result is a string literal: it is never null, stays valid for
// the whole run and must not be freed. Renaming an enumerator means changing its string here too,
// and that changes the text games log.
const char* ClientStateName(ClientState state) {
  // There is no default label, so a compiler that checks switches over enums can warn when a new
  // state has no case here.
  switch (state) {
    case ClientState::PeerCreated: return "PeerCreated";
    case ClientState::ConnectingToNameServer: return "ConnectingToNameServer";
    case ClientState::ConnectedToNameServer: return "ConnectedToNameServer";
    case ClientState::Authenticating: return "Authenticating";
    case ClientState::Authenticated: return "Authenticated";
    case ClientState::DisconnectingFromNameServer: return "DisconnectingFromNameServer";
    case ClientState::ConnectingToMasterServer: return "ConnectingToMasterServer";
    case ClientState::ConnectedToMasterServer: return "ConnectedToMasterServer";
    case ClientState::JoiningLobby: return "JoiningLobby";
    case ClientState::JoinedLobby: return "JoinedLobby";
    case ClientState::DisconnectingFromMasterServer: return "DisconnectingFromMasterServer";
    case ClientState::ConnectingToGameServer: return "ConnectingToGameServer";
    case ClientState::ConnectedToGameServer: return "ConnectedToGameServer";
    case ClientState::Joining: return "Joining";
    case ClientState::Joined: return "Joined";
    case ClientState::Leaving: return "Leaving";
    case ClientState::DisconnectingFromGameServer: return "DisconnectingFromGameServer";
    case ClientState::Disconnecting: return "Disconnecting";
    case ClientState::Disconnected: return "Disconnected";
    case ClientState::ConnectWithFallbackProtocol: return "ConnectWithFallbackProtocol";
  }
  // Reached when the value matches no case, such as an out-of-range number cast to ClientState.
  // Without this return, such a value would run off the end of the function, which is undefined
  // behaviour.
  return "Unknown";
}

// Works like ClientStateName, with the same lifetime and fallback.
const char* DisconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    // A cause of None gives the text "None", which stays distinct from the "Unknown" given for a
    // value without a case.
    case DisconnectCause::None: return "None";
    case DisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case DisconnectCause::DnsExceptionOnConnect: return "DnsExceptionOnConnect";
    case DisconnectCause::ServerAddressInvalid: return "ServerAddressInvalid";
    case DisconnectCause::Exception: return "Exception";
    case DisconnectCause::ServerTimeout: return "ServerTimeout";
    case DisconnectCause::ClientTimeout: return "ClientTimeout";
    case DisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case DisconnectCause::DisconnectByServerReasonUnknown: return "DisconnectByServerReasonUnknown";
    case DisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
    case DisconnectCause::CustomAuthenticationFailed: return "CustomAuthenticationFailed";
    case DisconnectCause::AuthenticationTicketExpired: return "AuthenticationTicketExpired";
    case DisconnectCause::MaxCcuReached: return "MaxCcuReached";
    case DisconnectCause::InvalidRegion: return "InvalidRegion";
    case DisconnectCause::OperationNotAllowedInCurrentState: return "OperationNotAllowedInCurrentState";
    case DisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case DisconnectCause::DisconnectByOperationLimit: return "DisconnectByOperationLimit";
    case DisconnectCause::DisconnectByDisconnectMessage: return "DisconnectByDisconnectMessage";
  }
  // Keeps the result printable even for an unlisted cause, so callers need no null check.
  return "Unknown";
}

}  // namespace roomservice
