#pragma once
// Headers under engine/physics/internal/ are the physics module's own: they hold Box2D types.
// The engine and its physics tests are built with BINQUAKE_PHYSICS_INTERNAL; game code asks the
// physics module's public headers instead (PhysicsWorld's queries, ShapeQueries.h).
#ifndef BINQUAKE_PHYSICS_INTERNAL
#error "engine/physics/internal/ is private to the physics module; use engine/physics/Physics.h"
#endif
