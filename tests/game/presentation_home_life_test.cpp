// The home screen's moving sky and garden: clouds drifting across the view and coming round again,
// and the butterfly wandering about its place with its wings beating, all on game time alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "presentation/DriftingCloud.h"
#include "presentation/FlutteringButterfly.h"

namespace bq {
namespace {

constexpr float FRAME = 1.0f / 60;

class HomeLifeTest : public ::testing::Test {
 protected:
  HomeLifeTest() {
    Log::SetQuiet(true);
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
  }

  DriftingCloud& Cloud(Vec2 place, float speed, float halfWidth) {
    GameObject& object = world.CreateObject("Cloud");
    object.transform().SetPosition({place.x, place.y, 0});
    auto& cloud = object.AddComponent<DriftingCloud>();
    cloud.speed = speed;
    cloud.halfWidth = halfWidth;
    return cloud;
  }

  World world{3};
  Camera* camera = nullptr;
};

// Without Graphics the screen is 540 x 960: orthographic size 5 shows x from -2.8125 to 2.8125.
TEST_F(HomeLifeTest, ACloudDriftsAtItsSpeedAndComesRoundFromBeyondTheOtherSide) {
  struct Case {
    const char* name;
    float orthographicSize;
    float speed;
  };
  const Case cases[] = {
      {"rightwards on the usual view", 5, 0.5f},
      {"leftwards on the usual view", 5, -0.5f},
      {"rightwards on a zoomed-out view", 6, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera->orthographicSize = c.orthographicSize;
    const float halfView = c.orthographicSize * 540.0f / 960.0f;
    const float halfWidth = 0.6f;
    DriftingCloud& cloud = Cloud({0, 3.9f}, c.speed, halfWidth);
    test::RunFrames(world, 60, FRAME);
    EXPECT_NEAR(cloud.transform().position().x, c.speed * 1.0f, 1e-3) << "speed x one second";

    // Run it all the way round: it leaves one side wholly before it shows on the other, and is
    // never seen jumping (each jump lands it out of view on the far side).
    const float span = 2 * (halfView + halfWidth);
    float previous = cloud.transform().position().x;
    int jumps = 0;
    for (int frame = 0; frame < static_cast<int>(span / std::abs(c.speed) / FRAME) + 60; ++frame) {
      world.Frame(FRAME);
      Vec3 now = cloud.transform().position();
      EXPECT_FLOAT_EQ(now.y, 3.9f);
      if (std::abs(now.x - previous) > 1.0f) {
        ++jumps;
        EXPECT_GE(std::abs(previous), halfView + halfWidth - 0.02f) << "left the view before the jump";
        EXPECT_GE(std::abs(now.x), halfView + halfWidth - 0.02f) << "lands out of view";
        EXPECT_LT(previous * now.x, 0) << "comes in from the other side";
      }
      previous = now.x;
    }
    EXPECT_EQ(jumps, 1) << "once round in one trip across";
    EXPECT_NEAR(previous,
                c.speed * (1.0f + (static_cast<int>(span / std::abs(c.speed) / FRAME) + 60) * FRAME) -
                    std::copysign(span, c.speed),
                0.01f)
        << "the trip round is the view plus the cloud's width";
    world.Destroy(cloud.gameObject());
    test::RunFrames(world, 1, FRAME);
  }
}

TEST_F(HomeLifeTest, ACloudStandsStillWhileTheGameIsPaused) {
  DriftingCloud& cloud = Cloud({-1.5f, 3.9f}, 0.09f, 0.67f);
  world.time.timeScale = 0;
  test::RunFrames(world, 120, FRAME);
  EXPECT_FLOAT_EQ(cloud.transform().position().x, -1.5f);
  world.time.timeScale = 1;
  test::RunFrames(world, 120, FRAME);
  EXPECT_NEAR(cloud.transform().position().x, -1.5f + 0.18f, 1e-3);
}

TEST_F(HomeLifeTest, TheButterflyWandersWithinReachOfItsHomeAndBeatsItsWings) {
  GameObject& object = world.CreateObject("Butterfly");
  object.transform().SetPosition({1.39f, 1.33f, 0});
  object.transform().SetLocalScale({1.2f, 1.2f, 1});
  auto& butterfly = object.AddComponent<FlutteringButterfly>();
  const Vec2 reach = butterfly.reach;

  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, minWidth = 1e9f, maxWidth = 0;
  float maxStep = 0;
  Vec3 previous = object.transform().position();
  for (int frame = 0; frame < 60 * 60; ++frame) {
    world.Frame(FRAME);
    Vec3 p = object.transform().position();
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    maxStep = std::max(maxStep, std::hypot(p.x - previous.x, p.y - previous.y));
    previous = p;
    Vec3 scale = object.transform().localScale();
    EXPECT_FLOAT_EQ(scale.y, 1.2f) << "the wings beat across, the body keeps its length";
    minWidth = std::min(minWidth, scale.x), maxWidth = std::max(maxWidth, scale.x);
    EXPECT_LE(std::abs(object.transform().rotation()), butterfly.maxLeanDegrees + 1e-3f);
  }
  EXPECT_FLOAT_EQ(butterfly.home().x, 1.39f);
  EXPECT_FLOAT_EQ(butterfly.home().y, 1.33f);
  // Within reach, and using most of it: it wanders, it does not hover on the spot.
  EXPECT_GE(minX, 1.39f - reach.x - 1e-4f);
  EXPECT_LE(maxX, 1.39f + reach.x + 1e-4f);
  EXPECT_GE(minY, 1.33f - reach.y - 1e-4f);
  EXPECT_LE(maxY, 1.33f + reach.y + 1e-4f);
  EXPECT_GT(maxX - minX, reach.x);
  EXPECT_GT(maxY - minY, reach.y);
  EXPECT_LT(maxStep, 0.02f) << "gently, from the first frame on: no frame moves it more than a little";
  EXPECT_NEAR(minWidth, 1.2f * butterfly.closedWidth, 0.05f);
  EXPECT_NEAR(maxWidth, 1.2f, 0.01f);
}

TEST_F(HomeLifeTest, TheButterflyFollowsGameTimeOnly) {
  // Two butterflies, one run in long frames and one in short: the same game time, the same place.
  GameObject& a = world.CreateObject("A");
  GameObject& b = world.CreateObject("B");
  a.transform().SetPosition({0.5f, 1.5f, 0});
  b.transform().SetPosition({0.5f, 1.5f, 0});
  a.AddComponent<FlutteringButterfly>();
  b.AddComponent<FlutteringButterfly>();
  World other{3};
  GameObject& c = other.CreateObject("C");
  c.transform().SetPosition({0.5f, 1.5f, 0});
  c.AddComponent<FlutteringButterfly>();
  test::RunFrames(world, 300, FRAME);
  test::RunFrames(other, 100, 3 * FRAME);
  EXPECT_EQ(a.transform().position().x, b.transform().position().x);
  EXPECT_NEAR(a.transform().position().x, c.transform().position().x, 1e-4f);
  EXPECT_NEAR(a.transform().position().y, c.transform().position().y, 1e-4f);
  EXPECT_NEAR(a.transform().localScale().x, c.transform().localScale().x, 1e-4f);

  // Paused: it rests where it is.
  Vec3 before = a.transform().position();
  world.time.timeScale = 0;
  test::RunFrames(world, 60, FRAME);
  EXPECT_EQ(a.transform().position().x, before.x);
  EXPECT_EQ(a.transform().position().y, before.y);
}

}  // namespace
}  // namespace bq
