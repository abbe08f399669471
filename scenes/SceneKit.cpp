/*
 * Reads JSON tables from the game's data folder and turns their art entries into sprites and
 * frame-animated effects for the scene builders. Effect takes its picture from ArtSprite, which
 * fills in absent fields and hands over to LoadSprite, where the graphics system is looked up. No
 * state is kept between calls.
 */
#include "scenes/SceneKit.h"

#include <fstream>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/Paths.h"
#include "presentation/ParticleEffect.h"

namespace bq::kit {
namespace {

// Only for an art entry that does not say its rate: the rate the appear puff, the effect every
// scene shows, is drawn for (scenes/assets-src/scene_art.py).
constexpr float FALLBACK_FRAMES_PER_SECOND = 24.0f;

}  // namespace

nlohmann::json ReadData(const std::string& name) {
  std::ifstream file(GameDataFolder() / name);
  // With exceptions turned off, a file that cannot be opened or parsed gives a discarded value
  // instead of a throw. Callers get that value back and have to test it.
  nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
  if (document.is_discarded()) Log::ErrorF("scene: {} is missing or not JSON", name);
  return document;
}

Sprite LoadSprite(World& world, const std::string& path, float pixelsPerUnit) {
  auto* graphics = world.TryGet<Graphics>();
  return graphics ? graphics->Sprites().GetSprite(path, pixelsPerUnit) : Sprite{};
}

Sprite ArtSprite(World& world, const nlohmann::json& art, float defaultPixelsPerUnit) {
  return LoadSprite(world, art.value("sprite", ""), art.value("pixelsPerUnit", defaultPixelsPerUnit));
}

GameObject& Effect(World& world, const std::string& name, const nlohmann::json& art, bool asTemplate) {
  GameObject& effect = asTemplate ? world.CreateTemplate(name) : world.CreateObject(name);
  auto& renderer = effect.AddComponent<SpriteRenderer>();
  renderer.sprite = ArtSprite(world, art);
  renderer.sortingLayerName = "Effects";
  auto& particles = effect.AddComponent<ParticleEffect>();
  particles.frames = art.value("frames", 1);
  particles.frameWidth = art.value("frameWidth", 0);
  particles.frameHeight = art.value("frameHeight", 0);
  // A missing rate is logged, yet the effect is still built and plays at the fallback of 24 frames
  // per second.
  if (!art.contains("framesPerSecond")) Log::ErrorF("scene: the art of {} does not say its frames per second", name);
  particles.framesPerSecond = art.value("framesPerSecond", FALLBACK_FRAMES_PER_SECOND);
  particles.playOnStart = asTemplate;
  particles.destroyWhenDone = asTemplate;
  return effect;
}

}  // namespace bq::kit
