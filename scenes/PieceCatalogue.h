#pragma once
// The catalogue of rubbish: scenes/data/pieces.json read into piece templates (a sprite, a
// kinematic body, colliders that follow the outline, the piece components) on the pieces' layer.
#include <string>
#include <vector>

#include "core/MatchTypes.h"
#include "engine/Math.h"
#include "engine/platform/Result.h"

namespace bq {

class World;

struct PieceCollider {
  enum class Type { Polygon, Circle, Box } type = Type::Polygon;
  std::vector<Vec2> points;  // polygon
  Vec2 center;               // circle, box
  float radius = 0;          // circle
  Vec2 size;                 // box
  float angle = 0;           // box, degrees
};

struct PieceDefinition {
  std::string name;
  std::string sprite;
  float pixelsPerUnit = 256;
  std::vector<PieceCollider> colliders;
  float mass = 1;
  float gravityScale = 1;
  float resignMass = 1;
  float resignGravityScale = 1;
};

// Refuses values outside the catalogue's ranges (mass 0.001 to 1.5, gravity scale 0 to 4) and
// malformed entries, naming the piece.
Result<std::vector<PieceDefinition>> ParsePieceCatalogue(const std::string& jsonText);
Result<std::vector<PieceDefinition>> LoadPieceCatalogue(const std::string& path);

// The layer that holds the pieces; the computer's search sees only this layer.
constexpr int PIECES_LAYER = 6;

struct PieceTemplateParts {
  GameObject* rewardText = nullptr;  // the floating reward-text template
  Vec3 templatePosition;             // where a new piece first appears
};

// Creates one template per definition and returns the catalogue records for GameManager.
std::vector<ItemStruct> BuildPieceTemplates(World& world, const std::vector<PieceDefinition>& pieces,
                                            const PieceTemplateParts& parts);

}  // namespace bq
