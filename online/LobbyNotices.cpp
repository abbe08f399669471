/*
 * Chooses the localization key and named values that explain a refused room request or a lost
 * connection, using switches that keep no state. Nothing is translated here. A running search
 * first asks whether a refusal passes with another try, and turns it into a notice only when it
 * does not.
 */
#include "online/LobbyNotices.h"

#include "roomservice/protocol/Limits.h"
#include "roomservice/protocol/ReturnCode.h"

namespace bq {

using roomservice::DisconnectCause;
using roomservice::protocol::ReturnCode;

std::optional<LobbyNotice> NoticeForDisconnect(DisconnectCause cause, const std::string& address,
                                               const std::string& region) {
  LocalizedArguments at{{"address", address}};
  switch (cause) {
    case DisconnectCause::DisconnectByClientLogic: return std::nullopt;
    case DisconnectCause::ExceptionOnConnect: return LobbyNotice{"LOBBY_ERR_UNREACHABLE", at};
    case DisconnectCause::DnsExceptionOnConnect: return LobbyNotice{"LOBBY_ERR_HOST_UNKNOWN", at};
    case DisconnectCause::ServerAddressInvalid: return LobbyNotice{"LOBBY_ERR_SERVER_ADDRESS_BAD", at};
    case DisconnectCause::Exception:
    case DisconnectCause::ServerTimeout:
    case DisconnectCause::ClientTimeout: return LobbyNotice{"LOBBY_ERR_CONNECTION_LOST", at};
    case DisconnectCause::InvalidAuthentication:
    case DisconnectCause::CustomAuthenticationFailed:
    case DisconnectCause::AuthenticationTicketExpired: return LobbyNotice{"LOBBY_ERR_WRONG_GAME", at};
    case DisconnectCause::MaxCcuReached: return LobbyNotice{"LOBBY_ERR_SERVER_FULL", at};
    case DisconnectCause::InvalidRegion: return LobbyNotice{"LOBBY_ERR_REGION", {{"region", region}}};
    // These causes are listed instead of covered by a default, so a compiler that checks switches
    // over enums can point out a cause added later. Even None gets the general entry below.
    case DisconnectCause::None:
    case DisconnectCause::DisconnectByServerLogic:
    case DisconnectCause::DisconnectByServerReasonUnknown:
    case DisconnectCause::OperationNotAllowedInCurrentState:
    case DisconnectCause::DisconnectByOperationLimit:
    case DisconnectCause::DisconnectByDisconnectMessage: break;
  }
  return LobbyNotice{"LOBBY_ERR_SERVER_CLOSED", at};
}

// The limit counts bytes, not characters: in UTF-8 an "ü" takes two. An empty name passes, as it
// must for a random join, which names no room.
bool IsNameTheServiceTakes(const std::string& name, std::size_t maxBytes) {
  if (name.size() > maxBytes) return false;
  // Read as unsigned, the bytes of a non-ASCII UTF-8 letter are 0x80 or more and pass; as negative
  // signed values they would fall below 0x20 and be refused.
  for (unsigned char character : name) {
    if (character < 0x20 || character == 0x7F) return false;
  }
  return true;
}

LobbyNotice NoticeForRefusal(short returnCode, const std::string& message, const std::string& roomName,
                             const std::string& nickname) {
  LocalizedArguments room{{"room", roomName}};
  switch (static_cast<ReturnCode>(returnCode)) {
    case ReturnCode::GameIdAlreadyExists: return {"LOBBY_ERR_ROOM_NAME_TAKEN", room};
    case ReturnCode::GameDoesNotExist: return {"LOBBY_ERR_ROOM_MISSING", room};
    case ReturnCode::GameFull: return {"LOBBY_ERR_ROOM_FULL", room};
    case ReturnCode::GameClosed: return {"LOBBY_ERR_ROOM_CLOSED", room};
    case ReturnCode::NoMatchFound: return {"LOBBY_NO_MATCH_FOUND", {}};
    case ReturnCode::ServerFull:
    case ReturnCode::InternalError: return {"LOBBY_ERR_SERVER_BUSY", {}};
    case ReturnCode::InvalidArgument:
      // The code covers every value beyond the service's limits. A name that breaks its default
      // rules is the one refused; a server set tighter than the defaults names the field at the
      // start of its text ("Nickname is too long ...", "Room name is too long ...").
      if (!IsNameTheServiceTakes(nickname, roomservice::protocol::DEFAULT_NICKNAME_BYTES) ||
          message.rfind("Nickname", 0) == 0) {
        return {"LOBBY_ERR_NICKNAME_REFUSED", {}};
      }
      // The empty room name of a random join passes the check, so only the message can lead it
      // here. The nickname comes first when both names break the rules.
      if (!IsNameTheServiceTakes(roomName, roomservice::protocol::DEFAULT_ROOM_NAME_BYTES) ||
          message.rfind("Room name", 0) == 0) {
        return {"LOBBY_ERR_ROOM_NAME_REFUSED", {}};
      }
      break;
    default: break;
  }
  return {"LOBBY_ERR_REFUSED", {{"reason", message}}};
}

// NoMatchFound matters here because the search recognises that answer by the message's ending: the
// same code with other wording arrives as a refusal and is still tried again.
bool PassesWithAnotherTry(short returnCode) {
  switch (static_cast<ReturnCode>(returnCode)) {
    case ReturnCode::NoMatchFound:
    case ReturnCode::GameDoesNotExist:
    case ReturnCode::GameFull:
    case ReturnCode::GameClosed:
    case ReturnCode::GameIdAlreadyExists: return true;
    default: return false;
  }
}

}  // namespace bq
