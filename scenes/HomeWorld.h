#pragma once
// The world part of the home scene: camera, background with its drifting clouds, the bin with
// its colliders on the pieces' layer, the loss zone, the drag bounds, the spawn point, the effects, the search marker,
// the computer-opponent template and the piece catalogue.
#include <vector>

#include "core/MatchTypes.h"

namespace bq {

class World;
class GameObject;

struct HomeWorld {
  GameObject* camera = nullptr;
  GameObject* spawnPoint = nullptr;
  GameObject* appearEffect = nullptr;
  GameObject* explodeTemplate = nullptr;
  GameObject* aiTemplate = nullptr;
  GameObject* rewardTextTemplate = nullptr;
  std::vector<ItemStruct> catalogue;
};

// Sorting layers of the scene, back to front.
void SetSceneSortingLayers(World& world);
HomeWorld BuildHomeWorld(World& world);

// Shared by the online match scene: everything but the computer and the catalogue's use.
GameObject& BuildCamera(World& world);
void BuildBinAndZones(World& world);

}  // namespace bq
