#pragma once
// Small worlds for the computer opponent's tests and benchmark: a physics world, piles of static
// colliders on chosen layers, and pieces shaped like the game's (sprite, held body, collider,
// Product).
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "opponent/AIPlayer2.h"
#include "pieces/Product.h"

namespace bq::test {

constexpr int PIECES_LAYER = 6;
constexpr float PIXELS_PER_UNIT = 100;

class OpponentWorld {
 public:
  explicit OpponentWorld(std::uint64_t seed = 1) : world(seed) {
    physics = &world.AddSystem(std::make_unique<PhysicsWorld>(world));
  }

  // A static box collider (no body) at `center`, turned by `angle` degrees.
  GameObject& AddBox(Vec2 center, Vec2 size, float angle = 0, int layer = PIECES_LAYER, bool trigger = false,
                     float edgeRadius = 0) {
    GameObject& object = world.CreateObject("box");
    object.SetLayer(layer);
    object.transform().SetPosition({center.x, center.y, 0});
    object.transform().SetRotation(angle);
    auto& collider = object.AddComponent<BoxCollider2D>(size);
    if (trigger) collider.SetTrigger(true);
    if (edgeRadius > 0) collider.SetEdgeRadius(edgeRadius);
    return object;
  }

  GameObject& AddCircle(Vec2 center, float radius, int layer = PIECES_LAYER) {
    GameObject& object = world.CreateObject("circle");
    object.SetLayer(layer);
    object.transform().SetPosition({center.x, center.y, 0});
    object.AddComponent<CircleCollider2D>(radius);
    return object;
  }

  GameObject& AddPolygon(Vec2 center, std::vector<Vec2> path, float angle = 0, int layer = PIECES_LAYER) {
    GameObject& object = world.CreateObject("polygon");
    object.SetLayer(layer);
    object.transform().SetPosition({center.x, center.y, 0});
    object.transform().SetRotation(angle);
    object.AddComponent<PolygonCollider2D>(std::vector<std::vector<Vec2>>{std::move(path)});
    return object;
  }

  // A piece like the game's: a sprite of `size` world units, a held (kinematic) body, a box
  // collider of the sprite's size, and the Product component; on the pieces' layer.
  GameObject& AddPiece(Vec2 position, Vec2 size, float angle = 0, std::string name = "piece") {
    GameObject& piece = world.CreateObject(std::move(name));
    piece.SetLayer(PIECES_LAYER);
    piece.transform().SetPosition({position.x, position.y, 0});
    piece.transform().SetRotation(angle);
    auto& sprite = piece.AddComponent<SpriteRenderer>();
    Image image;
    image.width = static_cast<int>(size.x * PIXELS_PER_UNIT + 0.5f);
    image.height = static_cast<int>(size.y * PIXELS_PER_UNIT + 0.5f);
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height * 4), 255);
    sprite.sprite.texture = std::make_shared<Texture>(std::move(image));
    sprite.sprite.pixelsPerUnit = PIXELS_PER_UNIT;
    auto& body = piece.AddComponent<Rigidbody2D>();
    body.SetKinematic(true);
    piece.AddComponent<BoxCollider2D>(size);
    piece.AddComponent<Product>();
    return piece;
  }

  // A computer-opponent clone, as the match controller makes one for each computer turn.
  AIPlayer2& AddOpponent() {
    GameObject& object = world.CreateObject("AIPlayer");
    return object.AddComponent<AIPlayer2>();
  }

  GameObject& AddMarker() { return world.CreateObject("test"); }

  World world;
  PhysicsWorld* physics = nullptr;
};

// A random pile: boxes (some rounded), circles and convex polygons over the bin and above it,
// mostly on the pieces' layer, a few on other layers and a few triggers (queries see triggers too).
inline void AddRandomPile(OpponentWorld& scene, std::mt19937& random, int count, float top) {
  std::uniform_real_distribution<float> x(-1.2f, 1.2f);
  std::uniform_real_distribution<float> y(-1.6f, top);
  std::uniform_real_distribution<float> extent(0.05f, 0.35f);
  std::uniform_real_distribution<float> angle(0, 360);
  std::uniform_int_distribution<int> kind(0, 9);
  for (int index = 0; index < count; ++index) {
    Vec2 at{x(random), y(random)};
    int what = kind(random);
    int layer = what == 9 ? 0 : (what == 8 ? 7 : PIECES_LAYER);
    if (what <= 3 || what >= 8) {
      // Some boxes have rounded corners (a radius that counts as their surface).
      float rounding = what == 2 ? extent(random) * 0.3f : 0.0f;
      scene.AddBox(at, {extent(random) * 2, extent(random) * 2}, angle(random), layer, what == 3, rounding);
    } else if (what <= 5) {
      scene.AddCircle(at, extent(random), layer);
    } else {
      float r = extent(random);
      scene.AddPolygon(at, {{-r, -r * 0.6f}, {r, -r * 0.8f}, {r * 0.7f, r}, {-r * 0.4f, r * 0.9f}, {-r * 1.1f, 0}},
                       angle(random), layer);
    }
  }
}

// A bin of three walls on the pieces' layer around the grid (inside x -0.95..0.95 from y -1.35).
inline void AddBin(OpponentWorld& scene) {
  scene.AddBox({0, -1.45f}, {2.1f, 0.2f});
  scene.AddBox({-1.05f, 1.0f}, {0.2f, 5.0f});
  scene.AddBox({1.05f, 1.0f}, {0.2f, 5.0f});
}

}  // namespace bq::test
