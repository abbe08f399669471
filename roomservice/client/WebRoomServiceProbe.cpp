// The browser's probe: a page has no UDP, so no ENet room service ever answers it, and the game
// never tries to start one (it cannot start programs either).

#include "roomservice/client/LocalRoomService.h"

namespace roomservice {

bool ProbeRoomService(const std::string&, std::uint32_t) { return false; }

bool CanStartLocalRoomService() { return false; }

}  // namespace roomservice
