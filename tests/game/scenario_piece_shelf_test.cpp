// The measuring shelf: with the build setting it lays its pieces out over the view of a match,
// turning in place and left alone by the match; a value it cannot use lays out none.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Scenario.h"
#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/Rigidbody2D.h"
#include "scenes/PieceShelf.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

std::vector<GameObject*> ShelfPieces(World& world) {
  std::vector<GameObject*> found;
  for (GameObject* object : world.Objects()) {
    if (object->name() == "ShelfPiece" && !object->IsDestroyed()) found.push_back(object);
  }
  return found;
}

TEST(PieceShelfTest, SixtyPiecesTurnInPlaceInTheViewOfATwoPlayerMatch) {
  test::Scenario scenario;
  BuildSettings::Of(scenario.world()).Set(PieceShelf::SETTING, "60");
  std::map<const GameObject*, Vec3> laidOut;
  std::map<const GameObject*, float> turnedFrom;
  auto dumps = scenario.Run(R"([{"t": 0.5, "press": "PrepareGame2PlayerMode"}, {"t": 4.0, "dump": "match"},
                                {"t": 4.1, "quit": true}])",
                            10, 0, [&](World& world, double time) {
                              if (!laidOut.empty() || time < 1.0) return;
                              for (GameObject* piece : ShelfPieces(world)) {
                                laidOut[piece] = piece->transform().position();
                                turnedFrom[piece] = piece->transform().rotation();
                              }
                            });
  const nlohmann::json* match = test::FindDump(dumps, "match");
  ASSERT_NE(match, nullptr);
  EXPECT_EQ((*match)["benchPieces"], 60);
  EXPECT_EQ((*match)["gameState"], "Playing");
  // The match has its own one piece; the shelf's are not in its pile.
  EXPECT_EQ((*match)["itemsInScene"].size(), 1u);

  World& world = scenario.world();
  Camera* camera = Camera::Main(world);
  ASSERT_NE(camera, nullptr);
  const Rect view = camera->WorldView();
  std::vector<GameObject*> pieces = ShelfPieces(world);
  ASSERT_EQ(pieces.size(), 60u);
  ASSERT_EQ(laidOut.size(), 60u);
  for (GameObject* piece : pieces) {
    const Vec3 now = piece->transform().position();
    EXPECT_TRUE(view.Contains({now.x, now.y})) << now.x << ", " << now.y;
    // Three seconds of steps: nothing pushed it away, and it turned at its speed.
    EXPECT_NEAR(now.x, laidOut[piece].x, 1e-3f);
    EXPECT_NEAR(now.y, laidOut[piece].y, 1e-3f);
    const float turned = std::abs(piece->transform().rotation() - turnedFrom[piece]);
    EXPECT_NEAR(turned, PieceShelf::TURN_DEGREES_PER_SECOND * 3.0f, 3.0f);
    auto* body = piece->GetComponent<Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic());
  }
  // Each in a cell of its own: no two centres closer than the smaller side of a cell allows.
  float closest = 1e9f;
  for (std::size_t a = 0; a < pieces.size(); ++a) {
    for (std::size_t b = a + 1; b < pieces.size(); ++b) {
      const Vec3 p = laidOut[pieces[a]];
      const Vec3 q = laidOut[pieces[b]];
      closest = std::min(closest, std::hypot(p.x - q.x, p.y - q.y));
    }
  }
  EXPECT_GT(closest, 0.5f);
}

TEST(PieceShelfTest, AValueItCannotUseLaysOutNoShelf) {
  for (const char* value : {"0", "121", "many"}) {
    SCOPED_TRACE(value);
    test::Scenario scenario;
    BuildSettings::Of(scenario.world()).Set(PieceShelf::SETTING, value);
    scenario.Run(R"([{"t": 0.2, "quit": true}])");
    EXPECT_TRUE(ShelfPieces(scenario.world()).empty());
  }
  test::Scenario plain;
  plain.Run(R"([{"t": 0.2, "quit": true}])");
  EXPECT_TRUE(ShelfPieces(plain.world()).empty());
}

}  // namespace
}  // namespace bq
