#pragma once
// The physics queries the computer opponent makes, in one place: the world queries of the glide
// and of the reference search, and the collecting half of the two-halves box query that the fast
// search uses (engine/physics/ShapeQueries.h): collect the shapes near a band once, then test
// boxes against only those. The halves give exactly what AnyColliderInBox gives: same layer mask,
// same box, same treatment of touching edges.
#include <vector>

#include "engine/Math.h"
#include "engine/physics/ShapeQueries.h"

namespace bq {

class World;

// Does any collider on `layerMask` overlap the box centred at `center`, of `size`, turned by
// `angleDegrees`?
bool AnyColliderInBox(World& world, Vec2 center, Vec2 size, float angleDegrees, int layerMask);

// The glide's nearness probe: a circle cast from `origin`, of `radius`, straight down over a
// distance of 0, on `layerMask`. Hits whatever overlaps the circle there.
bool AnyColliderNear(World& world, Vec2 origin, float radius, int layerMask);

// Appends every shape on `layerMask` whose broad-phase box overlaps `area`, filtered as the
// world's box query filters them; nothing without a physics world.
void CollectNearShapes(World& world, const Aabb& area, int layerMask, std::vector<NearShape>& out);

}  // namespace bq
