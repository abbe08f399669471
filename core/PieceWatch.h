#pragma once
// What the match controller watches in the pieces of a game between the engine's calls: whether
// a piece has left the screen (flung past every loss zone), and whether the pile has come to rest
// (so that the next player is offered the turn only once nothing is still moving).
#include <vector>

#include "core/MatchTypes.h"
#include "engine/Math.h"

namespace bq {

class Camera;
class GameObject;
class Rigidbody2D;

// Speeds below which a body counts as at rest, though the physics engine has not put it to sleep.
inline constexpr float REST_LINEAR_SPEED = 0.05f;  // world units per second
inline constexpr float REST_ANGULAR_SPEED = 5.0f;  // degrees per second

// The piece lies wholly beside the visible screen or below it (above the screen is not out: a
// piece tossed up falls back). Its extent is its sprite's world bounds, else its position.
bool HasLeftTheScreen(const GameObject& piece, const Camera& camera);

// The body sleeps or moves slower than the rest speeds.
bool IsBodyAtRest(const Rigidbody2D& body);

// Every live piece of the list sleeps or moves slower than the rest speeds. Destroyed pieces
// (their entries stay in the list) and pieces without a body are skipped.
bool IsPileAtRest(const std::vector<ItemStruct>& pieces);

// A wait for things to settle (the pile before a hand-over, a placed piece before its praise):
// over once they have been at rest for SETTLE_SECONDS in a row, or once MAX_SECONDS have passed
// whatever they do. Fed once per frame.
class Settling {
 public:
  static constexpr double SETTLE_SECONDS = 0.25;
  static constexpr double MAX_SECONDS = 4.0;

  // Counts a frame of `seconds` in which things were (or were not) at rest; true once the wait
  // is over.
  bool Advance(bool atRest, double seconds);
  // The wait ended by its bound, not by a rest.
  bool TimedOut() const { return atRest_ < SETTLE_SECONDS && waited_ >= MAX_SECONDS; }

 private:
  double waited_ = 0;
  double atRest_ = 0;
};

}  // namespace bq
