#include "presentation/FlutteringButterfly.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Accessibility.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace bq {
namespace {

// Two swings on each axis at frequencies with no common period: the path wanders rather than
// tracing one loop. The weights of each pair add up to one, so the offset stays within reach, and
// every swing is at zero at the start, so the butterfly sets off from where it stands.
constexpr float X_SLOW = 0.53f, X_FAST = 1.37f, X_FAST_WEIGHT = 0.3f;
constexpr float Y_SLOW = 0.83f, Y_FAST = 2.11f, Y_FAST_WEIGHT = 0.35f;

}  // namespace

Vec2 FlutteringButterfly::PathOffset(float seconds, Vec2 reach) {
  float x = (1 - X_FAST_WEIGHT) * std::sin(X_SLOW * seconds) + X_FAST_WEIGHT * std::sin(X_FAST * seconds);
  float y = (1 - Y_FAST_WEIGHT) * std::sin(Y_SLOW * seconds) - Y_FAST_WEIGHT * std::sin(Y_FAST * seconds);
  return {x * reach.x, y * reach.y};
}

float FlutteringButterfly::WingOpening(float seconds, float beatsPerSecond, float closedWidth) {
  float closed = std::clamp(closedWidth, 0.0f, 1.0f);
  float open = std::abs(std::cos(std::numbers::pi_v<float> * beatsPerSecond * seconds));
  return closed + (1 - closed) * open;
}

void FlutteringButterfly::Update() {
  if (!started_) {
    started_ = true;
    Vec3 position = transform().position();
    home_ = {position.x, position.y};
    baseScale_ = transform().localScale();
  }
  if (ReducesMotion(world())) {
    transform().SetLocalScale(baseScale_);
    transform().SetRotation(0);
    return;
  }
  float dt = world().time.deltaTime;
  if (dt <= 0) return;
  Vec2 before = PathOffset(elapsed_, reach);
  elapsed_ += dt;
  Vec2 offset = PathOffset(elapsed_, reach);
  transform().SetPosition({home_.x + offset.x, home_.y + offset.y, transform().position().z});

  float opening = WingOpening(elapsed_, beatsPerSecond, closedWidth);
  transform().SetLocalScale({baseScale_.x * opening, baseScale_.y, baseScale_.z});
  // The sideways speed as a share of the fastest the path can go.
  float fastest = std::max(1e-4f, reach.x * ((1 - X_FAST_WEIGHT) * X_SLOW + X_FAST_WEIGHT * X_FAST));
  float sideways = std::clamp((offset.x - before.x) / dt / fastest, -1.0f, 1.0f);
  transform().SetRotation(-maxLeanDegrees * sideways);
}

}  // namespace bq
