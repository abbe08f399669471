#pragma once
// AIPlayer2: the computer opponent of one turn. Play() searches the fixed grid over the bin for
// the first point where the new piece, turned by a multiple of 10 degrees, touches nothing on the
// pieces' layer, then glides the piece there and lets it go; the clone then destroys itself.
//
// One clone serves exactly one computer turn: the match controller clones the template and calls
// Play() once. The search runs to its end inside Play(); the glide runs on as a waiting routine of
// this component, one step per frame, and ends with the release (or with the piece, should it be
// destroyed meanwhile), when the clone removes itself. Every frame the component sets the
// engine's physics step length to the step captured at creation times the time scale.
#include <optional>
#include <vector>

#include "core/MatchOpponent.h"
#include "core/MatchTypes.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "opponent/ComputerLevel.h"

namespace bq {

class AIPlayer2 : public ComponentOf<AIPlayer2>, public MatchOpponent {
 public:
  static constexpr int PIECES_LAYER = 6;
  static constexpr int PIECES_LAYER_MASK = 1 << PIECES_LAYER;  // 64
  // The layer of the piece while it glides: it touches nothing there, so it neither shoves the
  // pile nor counts as placed before it is let go, and the search's queries do not see it.
  static constexpr int GLIDE_LAYER = 8;
  static constexpr float RELEASE_DISTANCE = 0.01f;  // world units to the target
  static constexpr float SLOW_SPEED = 0.1f;         // at or below it the speed is never changed again

  // How the spot is chosen (ComputerLevel.h); the clones copy it from the template, where the
  // home screen's level choice sets it.
  ComputerLevel level = ComputerLevel::Normal;

  // The pieces of the current game; the last entry is the piece to place.
  void Play(const std::vector<ItemStruct>& itemsInScene) override;

  // Draws the outline of a box (centre, size, angle in degrees) as four lines of `color`, shown
  // for `duration` seconds. A debugging aid; nothing calls it in play.
  void DebugDrawBox(Vec2 point, Vec2 size, float angle, Color color, float duration);

  // Observed by tests and the state dump.
  float CurrentMoveSpeed() const { return movespeed; }
  float CircleRadius() const { return circleRadius; }
  Vec2 QueryHalfExtents() const { return rect; }

  void Awake() override;
  void Update() override;
  void Dump(nlohmann::json& out) const override;

 private:
  void CalculateCircleRadius();
  // The half-extents of the piece that comes after this one, where the match knows it.
  std::optional<Vec2> NextPieceHalfExtents() const;
  void FindAPotentialPosition();
  Routine MoveItemToPos(Vec2 _targetPos, float _angle);
  // Lets the piece go where it is (back on the pieces' layer, OnAIUntouche) and removes the clone.
  void Release(GameObject& piece);

  Ref<GameObject> test;
  float fixedDeltaTime = 0;
  Ref<GameObject> currentItem;
  float circleRadius = 0;
  float circleColExpander = 1.8f;
  float xRangeForPotentialPos = 0.85f;
  float yRangeForPotentialPos = 1.24f;
  Vec2 rect;
  float movespeed = 4;
};

}  // namespace bq
