#pragma once
// What the lobby's failure line says when the room service refuses a room action or the
// connection ends: a localized entry and its named values, chosen from the refusal's return code
// or the disconnect's cause, so that the player reads the cause in their own language. The
// service's own English text appears only for a refusal the game has no words of its own for.
#include <optional>
#include <string>

#include "engine/platform/LocalizedFormat.h"
#include "roomservice/client/RoomClient.h"

namespace bq {

struct LobbyNotice {
  std::string key;
  LocalizedArguments values;
};

// A disconnect in the lobby; nothing for one the game asked for itself. `address` is the
// service's HOST:PORT, `region` the region that was asked for, as the player reads it.
std::optional<LobbyNotice> NoticeForDisconnect(roomservice::DisconnectCause cause, const std::string& address,
                                               const std::string& region);

// A refused create, join or random join. `roomName` is the room asked for ("" for a random
// join), `nickname` the one sent with it: a refusal of a name that breaks the service's rules for
// names is put down to the name that breaks them.
LobbyNotice NoticeForRefusal(short returnCode, const std::string& message, const std::string& roomName,
                             const std::string& nickname);

// A refusal that a random search gets over by trying again: the room it was sent to filled up,
// closed or went away meanwhile, nothing was open, or the name it drew for its own room was taken.
bool PassesWithAnotherTry(short returnCode);

// Within `maxBytes` bytes and free of control characters: what the service takes as a name.
bool IsNameTheServiceTakes(const std::string& name, std::size_t maxBytes);

}  // namespace bq
