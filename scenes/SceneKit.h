#pragma once
// What every scene builder reads the game's data with: the JSON tables of scenes/data/, sprites
// of the art table, and the frame-animated effects (the piece's appear puff, the explosion).
#include <string>

#include <nlohmann/json.hpp>

#include "engine/graphics/SpriteRenderer.h"

namespace bq {

class GameObject;
class World;

namespace kit {

// A table of the game's data folder (art.json, bin.json, ...); a discarded document, with an
// [error] line, when it is missing or not JSON.
nlohmann::json ReadData(const std::string& name);

// The sprite of an art entry ({"sprite": path, "pixelsPerUnit": n}); an empty sprite without a
// graphics system (headless runs that draw nothing).
Sprite ArtSprite(World& world, const nlohmann::json& art, float defaultPixelsPerUnit = 256.0f);
Sprite LoadSprite(World& world, const std::string& path, float pixelsPerUnit);

// A frame-animated effect from its art entry, drawn on the Effects layer at the rate its art was
// drawn for (the entry's framesPerSecond). As a template it plays when cloned and removes itself
// when done; otherwise it is an object in the scene that game code plays.
GameObject& Effect(World& world, const std::string& name, const nlohmann::json& art, bool asTemplate);

}  // namespace kit
}  // namespace bq
