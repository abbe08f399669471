// Product: the per-frame touch tracking and the per-physics-step drag, turn and speed limit of
// the piece not yet released. Both run only while the match controller's touch control is on.
#include <algorithm>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/UiSystem.h"
#include "pieces/DetectTouchMovement.h"
#include "pieces/Product.h"

namespace bq {
namespace {

bool IsTouchControlOn(PieceReports* match) { return match && match->IsTochControlActive(); }

const std::vector<Touch>& CurrentTouches(World& world) {
  static const std::vector<Touch> none;
  Input* input = world.TryGet<Input>();
  return input ? input->touches() : none;
}

// Below the lower bound gives the lower bound, else at most the upper bound. When the bounds
// cross (a piece larger than the bounds box), a value below the lower bound keeps the lower one.
float ClampLowerFirst(float value, float lower, float upper) { return value < lower ? lower : std::min(value, upper); }

// The drag's diagnostic line, written every physics step while a piece is dragged (debug level, so
// a player's log is not flooded): formatted into
// a buffer on the stack, so the hot path allocates nothing before handing the line to the log.
void LogDragPoint(float x, float y, float z) {
  char line[96];
  auto written = fmt::format_to_n(line, sizeof line, "({:.2f}, {:.2f}, {:.2f})", x, y, z);
  Log::Debug(std::string_view(line, std::min(written.size, sizeof line)));
}

// A finger that goes down on a control of the screens (the pause button, a banner) works that
// control; it is not the player's finger on the piece.
bool StartsOnControl(World& world, const Touch& touch) {
  UiSystem* ui = world.TryGet<UiSystem>();
  return ui != nullptr && ui->RaycastTopmost(touch.position) != nullptr;
}

}  // namespace

std::optional<Vec3> Product::ScreenToWorld(Vec2 screen) const {
  Camera* camera = Camera::Main(world());
  if (!camera) return std::nullopt;
  return camera->ScreenToWorldPoint({screen.x, screen.y, 0});
}

void Product::Follow(const Touch& touch) {
  followPos = touch.position;
  followId = touch.fingerId;
  // The grab offset keeps the point of the piece that was under the finger under it.
  if (std::optional<Vec3> point = ScreenToWorld(followPos)) delta = transform().position() - *point;
}

void Product::Update() {
  if (!IsTouchControlOn(Match()) || computerHolds) return;
  TrackTouches(CurrentTouches(world()));
  // A frame that ran no physics step keeps its twist for the next step.
  if (!hasUntouched) NoteTwist(CurrentTouches(world()));
  SteerWithControls();
}

void Product::SteerWithControls() {
  Input* input = world().TryGet<Input>();
  if (input == nullptr || hasUntouched) return;
  if (followId != -1) {
    // A finger has the piece: it follows the finger alone.
    steered = false;
    steerTurn = 0;
    return;
  }
  input->ClaimControls();
  const Controls& controls = input->controls();
  bool moving = controls.move.x != 0 || controls.move.y != 0 || controls.turn != 0;
  if (!steered) {
    if (!moving && !controls.confirm) return;
    Camera* camera = Camera::Main(world());
    if (camera == nullptr) return;
    Vec3 screen = camera->WorldToScreenPoint(transform().position());
    followPos = {screen.x, screen.y};
    if (std::optional<Vec3> point = ScreenToWorld(followPos)) delta = transform().position() - *point;
    steered = true;
    OnTouched();
  }
  Vec2 size = UiScreenSize(world());
  float step = STEER_PIXELS_PER_SECOND * world().time.deltaTime;
  followPos = {std::clamp(followPos.x + controls.move.x * step, 0.0f, size.x),
               std::clamp(followPos.y + controls.move.y * step, 0.0f, size.y)};
  steerTurn = controls.turn;
  if (controls.confirm) {
    OnUntouched();
    steered = false;
    steerTurn = 0;
  }
}

void Product::TrackTouches(const std::vector<Touch>& touches) {
  if (touches.empty()) {
    if (!touching) return;
    // A physics step earlier in this frame saw no finger either and cleared isTouching; a piece
    // that still follows a finger (lifted without an Ended phase, e.g. Canceled) is let go all
    // the same, or it would stay under control after its turn.
    if (followId != -1 && !hasUntouched) isTouching = true;
    OnUntouched();
    followId = -1;
    return;
  }

  touching = true;
  for (const Touch& touch : touches) {
    switch (touch.phase) {
      case TouchPhase::Began:
        if (followId == -1 && !StartsOnControl(world(), touch)) {
          Follow(touch);
          OnTouched();
        }
        break;
      case TouchPhase::Moved:
        if (touch.fingerId == followId) followPos = touch.position;
        break;
      case TouchPhase::Ended:
        if (touch.fingerId != followId) break;
        if (touches.size() == 1) {
          OnUntouched();
          followId = -1;
          followPos = {0, 0};
        } else if (touch.fingerId == 0) {
          // Hand the drag to another finger, with a new grab offset.
          Follow(touches.back());
        } else {
          Follow(touches.front());
        }
        break;
      case TouchPhase::Stationary:
      case TouchPhase::Canceled: break;
    }
  }
}

void Product::FixedUpdate() {
  if (!IsTouchControlOn(Match()) || computerHolds) return;
  const std::vector<Touch>& touches = CurrentTouches(world());
  if (touches.empty() && !steered) isTouching = false;
  Drag();
  if (!hasUntouched) Turn(touches);
  if (steered && !hasUntouched && steerTurn != 0) {
    if (Rigidbody2D* body = mrigidbody.Get()) {
      body->SetRotation(transform().rotation() + steerTurn * STEER_DEGREES_PER_SECOND * world().time.deltaTime);
    }
  }
  LimitSpeed();
}

void Product::Drag() {
  if (!isTouching) return;
  std::optional<Vec3> point = ScreenToWorld(followPos);
  if (!point) return;

  Vec2 lower;
  Vec2 upper;
  if (background && !objectBounder) {
    // Only the background bounds the drag: its half-extents around the world origin, without
    // the piece's size or the grab offset.
    lower = -backgroundBounds;
    upper = backgroundBounds;
  } else {
    // The piece's sprite box stays inside the bounds box once the grab offset is added back.
    Vec2 center = objectBounderPos.xy() + objectBounderOffset;
    lower = center - objectBounderBounds + spriteBounds - delta.xy();
    upper = center + objectBounderBounds - spriteBounds - delta.xy();
  }
  float x = ClampLowerFirst(point->x, lower.x, upper.x);
  float y = ClampLowerFirst(point->y, lower.y, upper.y);
  LogDragPoint(x, y, point->z);

  Vec2 target{x + delta.x, y + delta.y};
  if (Rigidbody2D* body = mrigidbody.Get()) {
    body->MovePosition(target);
  } else {
    transform().SetPosition({target.x, target.y, transform().position().z});
  }
}

void Product::NoteTwist(const std::vector<Touch>& touches) {
  if (twistFrame == world().time.frameCount) return;
  twistFrame = world().time.frameCount;
  pendingTwist += DetectTouchMovement::Calculate(touches).turnAngleDelta;
}

void Product::Turn(const std::vector<Touch>& touches) {
  NoteTwist(touches);
  float rotation = transform().rotation();
  if (pendingTwist != 0) rotation += pendingTwist;
  pendingTwist = 0;
  if (Rigidbody2D* body = mrigidbody.Get()) body->SetRotation(rotation);
}

void Product::LimitSpeed() {
  Rigidbody2D* body = mrigidbody.Get();
  if (!body) return;
  Vec2 velocity = body->velocity();
  float squaredSpeed = velocity.SqrMagnitude();
  if (squaredSpeed <= sqrMaxVelocity) return;
  // Only the horizontal share is limited; the vertical component is kept as it was.
  float speed = std::sqrt(squaredSpeed);
  body->SetVelocity({velocity.x / speed * maxVelocity, velocity.y});
}

}  // namespace bq
