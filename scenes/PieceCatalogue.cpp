/*
 * Turns a JSON list of pieces into checked definitions, and those definitions into template
 * objects that the scenes can use. Text passes through the parser, where the small helpers throw
 * on bad data and one catch per entry turns the exception into an Error naming the piece. The
 * builder takes the finished definitions and does not check them again, so its input should
 * already have passed the parser or keep the same rules.
 */
#include "scenes/PieceCatalogue.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "pieces/Product.h"
#include "pieces/RigidCalmer.h"
#include "pieces/SelfDestroyer.h"

namespace bq {
namespace {

using nlohmann::json;

Vec2 Pair(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
    throw std::runtime_error("a point must be [x, y]");
  }
  return {value[0].get<float>(), value[1].get<float>()};
}

// Both bounds are inclusive: with 0.001 to 1.5, a mass of 1.5 passes and 1.6 throws. A missing key
// throws as well, so no default slips in for a physics setting.
float Ranged(const json& entry, const char* key, float low, float high) {
  if (!entry.contains(key) || !entry[key].is_number())
    throw std::runtime_error(fmt::format("'{}' must be a number", key));
  float value = entry[key].get<float>();
  if (value < low || value > high)
    throw std::runtime_error(fmt::format("'{}' = {} lies outside {} to {}", key, value, low, high));
  return value;
}

PieceCollider ParseCollider(const json& entry) {
  PieceCollider collider;
  // A missing type becomes an empty string, which matches no branch and ends in the unknown-type
  // exception.
  std::string type = entry.value("type", "");
  if (type == "polygon") {
    collider.type = PieceCollider::Type::Polygon;
    for (const json& point : entry.at("points")) collider.points.push_back(Pair(point));
    if (collider.points.size() < 3) throw std::runtime_error("a polygon needs at least 3 points");
  } else if (type == "circle") {
    collider.type = PieceCollider::Type::Circle;
    collider.center = Pair(entry.at("center"));
    collider.radius = entry.at("radius").get<float>();
    if (collider.radius <= 0) throw std::runtime_error("a circle needs a positive radius");
  } else if (type == "box") {
    collider.type = PieceCollider::Type::Box;
    collider.center = Pair(entry.at("center"));
    collider.size = Pair(entry.at("size"));
    collider.angle = entry.value("angle", 0.0f);
    if (collider.size.x <= 0 || collider.size.y <= 0) throw std::runtime_error("a box needs a positive size");
  } else {
    throw std::runtime_error("unknown collider type '" + type + "'");
  }
  return collider;
}

// Turns each corner about the box's own centre by rotating the offset before adding the centre.
// With angle 0, centre (3, 0) and size (2, 1), the corners are (2, -0.5), (4, -0.5), (4, 0.5) and
// (2, 0.5). They follow the outline in order, as a polygon path must; swapping two would make the
// edges cross.
std::vector<Vec2> BoxCorners(const PieceCollider& box) {
  Vec2 half = box.size * 0.5f;
  std::vector<Vec2> corners;
  for (Vec2 corner : {Vec2{-half.x, -half.y}, Vec2{half.x, -half.y}, Vec2{half.x, half.y}, Vec2{-half.x, half.y}}) {
    corners.push_back(box.center + Rotate(corner, box.angle));
  }
  return corners;
}

}  // namespace

Result<std::vector<PieceDefinition>> ParsePieceCatalogue(const std::string& jsonText) {
  // With exceptions switched off, malformed text yields a discarded value, which the next check
  // reports as an Error.
  json document = json::parse(jsonText, nullptr, false);
  if (document.is_discarded() || !document.is_array()) return Error{"pieces: the catalogue must be a JSON array"};
  std::vector<PieceDefinition> pieces;
  for (std::size_t index = 0; index < document.size(); ++index) {
    const json& entry = document[index];
    // Stands outside the try block so that the catch can name the piece. An entry without a name
    // goes by its index from zero, so the third is "#2".
    std::string name = entry.is_object() ? entry.value("name", fmt::format("#{}", index)) : fmt::format("#{}", index);
    try {
      if (!entry.is_object()) throw std::runtime_error("an entry must be an object");
      PieceDefinition piece;
      piece.name = name;
      piece.sprite = entry.at("sprite").get<std::string>();
      piece.pixelsPerUnit = entry.value("pixelsPerUnit", 256.0f);
      for (const json& collider : entry.at("colliders")) piece.colliders.push_back(ParseCollider(collider));
      if (piece.colliders.empty()) throw std::runtime_error("a piece needs a collider");
      piece.mass = Ranged(entry, "mass", 0.001f, 1.5f);
      piece.gravityScale = Ranged(entry, "gravityScale", 0, 4);
      piece.resignMass = Ranged(entry, "resignMass", 0.001f, 1.5f);
      piece.resignGravityScale = Ranged(entry, "resignGravityScale", 0, 4);
      pieces.push_back(std::move(piece));
    } catch (const std::exception& error) {
      // The first bad entry rejects the whole catalogue; the pieces parsed before it are dropped.
      return Error{fmt::format("pieces: piece '{}': {}", name, error.what())};
    }
  }
  if (pieces.empty()) return Error{"pieces: the catalogue is empty"};
  return pieces;
}

Result<std::vector<PieceDefinition>> LoadPieceCatalogue(const std::string& path) {
  std::ifstream file(path);
  if (!file) return Error{"pieces: cannot read " + path};
  std::stringstream text;
  text << file.rdbuf();
  return ParsePieceCatalogue(text.str());
}

// Makes one template and one record per definition, in the same order, so an index into the result
// matches the index into the input.
std::vector<ItemStruct> BuildPieceTemplates(World& world, const std::vector<PieceDefinition>& pieces,
                                            const PieceTemplateParts& parts) {
  std::vector<ItemStruct> catalogue;
  auto* graphics = world.TryGet<Graphics>();
  for (const PieceDefinition& piece : pieces) {
    GameObject& object = world.CreateTemplate(piece.name);
    object.SetLayer(PIECES_LAYER);
    object.transform().SetPosition(parts.templatePosition);
    auto& renderer = object.AddComponent<SpriteRenderer>();
    // Without a Graphics service the renderer gets no sprite, but the body and colliders are still
    // built.
    if (graphics) renderer.sprite = graphics->Sprites().GetSprite(piece.sprite, piece.pixelsPerUnit);
    renderer.sortingLayerName = "Pieces";
    // The piece hangs where it is put until a finger takes it up or the computer lets it go.
    auto& body = object.AddComponent<Rigidbody2D>();
    body.SetKinematic(true);
    // Polygons and boxes are gathered as paths of a single polygon collider, while each circle
    // becomes its own component. Two polygons, a box and a circle thus give one collider with
    // three paths plus one circle collider.
    std::vector<std::vector<Vec2>> paths;
    for (const PieceCollider& collider : piece.colliders) {
      if (collider.type == PieceCollider::Type::Polygon) paths.push_back(collider.points);
      if (collider.type == PieceCollider::Type::Box) paths.push_back(BoxCorners(collider));
      if (collider.type == PieceCollider::Type::Circle) {
        auto& circle = object.AddComponent<CircleCollider2D>(collider.radius);
        circle.SetOffset(collider.center);
        circle.SetFriction(0.6f);
      }
    }
    // A piece made only of circles has no paths and gets no polygon collider.
    if (!paths.empty()) object.AddComponent<PolygonCollider2D>(paths).SetFriction(0.6f);
    auto& product = object.AddComponent<Product>();
    if (parts.rewardText) product.RewardText = Ref<GameObject>(parts.rewardText);
    object.AddComponent<RigidCalmer>();
    object.AddComponent<SelfDestroyer>();

    ItemStruct record;
    record.itemName = piece.name;
    record.item = Ref<GameObject>(&object);
    // The masses and gravity scales go only into the record; the template's body is not given them
    // here.
    record.mass = piece.mass;
    record.GravityScale = piece.gravityScale;
    record.resignMass = piece.resignMass;
    record.resignGravityScale = piece.resignGravityScale;
    catalogue.push_back(record);
  }
  return catalogue;
}

}  // namespace bq
