#pragma once
namespace bq {
class World;
// Build index 2, the online match: the bin with the loss zone and the top zone, the networked
// piece templates, the online match controller and its screens. Loaded on both devices by the
// room's master client once the second player has entered the room.
void BuildOnlineMatchScene(World& world);
}  // namespace bq
