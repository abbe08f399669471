/*
 * Looks up each accessibility choice in the world's settings on every call, keeping no copy here.
 */
#include "core/Accessibility.h"

#include "engine/World.h"
#include "engine/platform/Settings.h"

namespace bq {
namespace {

bool IsOn(const World& world, const char* key) {
  const auto* settings = world.TryGet<Settings>();
  // A world without Settings reads as off; any nonzero value, even 2, as on.
  return settings != nullptr && settings->GetInt(key, 0) != 0;
}

}  // namespace

bool ReducesMotion(const World& world) { return IsOn(world, REDUCE_MOTION_KEY); }
bool UsesLargeText(const World& world) { return IsOn(world, LARGE_TEXT_KEY); }

}  // namespace bq
