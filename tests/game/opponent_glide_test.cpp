// The computer's turn on a piece: the turn to the chosen angle, the glide with its speed rule, the
// release through the piece's own operation, the clone removing itself, and the cases where the
// turn must still end (no free spot, no marker, the piece destroyed on the way).
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "game/opponent_fixture.h"

namespace bq {
namespace {

using test::OpponentWorld;

constexpr float FRAME = 1.0f / 60.0f;
const Vec2 SPAWN{0, 2.9f};
const Vec2 FIRST_CANDIDATE{-0.85f, -1.24f};

class Glide : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetQuiet(true); }

  // A piece waiting at the spawn point (its Start has run, as in play), and a fresh clone.
  GameObject& MakePiece(Vec2 at = SPAWN, Vec2 size = {0.3f, 0.3f}, float angle = 0) {
    GameObject& piece = scene.AddPiece(at, size, angle);
    scene.world.Frame(FRAME);
    return piece;
  }

  AIPlayer2& Play(GameObject& piece) {
    AIPlayer2& opponent = scene.AddOpponent();
    opponentObject = Ref<GameObject>(&opponent.gameObject());
    std::vector<ItemStruct> items(2);
    items.back().item = Ref<GameObject>(&piece);
    opponent.Play(items);
    return opponent;
  }

  bool OpponentGone() const { return opponentObject.Get() == nullptr || opponentObject->IsDestroyed(); }

  // Frames until the clone has removed itself; false if it never does.
  bool RunUntilReleased(int maxFrames = 2000) {
    for (int frame = 0; frame < maxFrames && !OpponentGone(); ++frame) scene.world.Frame(FRAME);
    return OpponentGone();
  }

  static void ExpectReleased(GameObject& piece) {
    auto* product = piece.GetComponent<Product>();
    auto* body = piece.GetComponent<Rigidbody2D>();
    ASSERT_TRUE(product && body);
    EXPECT_TRUE(product->hasUntouched);
    EXPECT_FALSE(product->enabled());
    EXPECT_FALSE(body->isKinematic()) << "the released piece falls";
    EXPECT_EQ(piece.layer(), 6);
  }

  OpponentWorld scene;
  Ref<GameObject> opponentObject;
};

TEST_F(Glide, EmptyBinTakesThePieceToTheFirstCandidateUnrotatedAndLetsItGo) {
  GameObject& marker = scene.AddMarker();
  GameObject& piece = MakePiece(SPAWN, {0.3f, 0.3f}, 0);
  AIPlayer2& opponent = Play(piece);
  // Turned and on the gliding layer at once; the first step is taken inside Play.
  EXPECT_EQ(piece.layer(), AIPlayer2::GLIDE_LAYER);
  EXPECT_EQ(piece.transform().rotation(), 0);
  EXPECT_NEAR(Vec2::Distance(piece.transform().position().xy(), SPAWN), 4 * 0.02f, 1e-4f);
  EXPECT_EQ(marker.transform().position().xy(), FIRST_CANDIDATE);
  EXPECT_FLOAT_EQ(opponent.QueryHalfExtents().x, 0.15f);
  EXPECT_FLOAT_EQ(opponent.CircleRadius(), 0.15f * 1.8f);

  scene.world.Frame(FRAME);
  EXPECT_EQ(piece.layer(), AIPlayer2::GLIDE_LAYER) << "still gliding";
  EXPECT_FALSE(piece.GetComponent<Product>()->hasUntouched);

  ASSERT_TRUE(RunUntilReleased());
  EXPECT_LE(Vec2::Distance(piece.transform().position().xy(), FIRST_CANDIDATE), 0.01f);
  ExpectReleased(piece);
  EXPECT_FLOAT_EQ(piece.GetComponent<Rigidbody2D>()->mass(), piece.GetComponent<Product>()->resignMass);
}

TEST_F(Glide, APieceAlreadyWithinReachIsReleasedInsidePlayAfterTheTurn) {
  // Blocked upright at the first candidate by a small block, free at 10 degrees.
  scene.AddBox({-0.77f, -0.76f}, {0.02f, 0.02f});
  GameObject& piece = MakePiece({FIRST_CANDIDATE.x + 0.006f, FIRST_CANDIDATE.y}, {0.2f, 1.0f});
  // On the pieces' layer the piece would block its own search; here it hangs on another layer.
  piece.SetLayer(7);
  Play(piece);
  EXPECT_TRUE(OpponentGone()) << "released in the same frame";
  EXPECT_FLOAT_EQ(piece.transform().rotation(), 10);
  EXPECT_NEAR(piece.transform().position().x, FIRST_CANDIDATE.x + 0.006f, 1e-6f) << "not moved before the release";
  ExpectReleased(piece);
}

TEST_F(Glide, AnotherPieceEnteringTheTargetBoxReleasesThePieceWhereItIs) {
  GameObject& piece = MakePiece();
  Play(piece);
  for (int frame = 0; frame < 10; ++frame) scene.world.Frame(FRAME);
  ASSERT_FALSE(OpponentGone());
  Vec2 before = piece.transform().position().xy();
  scene.AddBox(FIRST_CANDIDATE, {0.1f, 0.1f});
  scene.world.Frame(FRAME);
  EXPECT_TRUE(OpponentGone());
  Vec2 at = piece.transform().position().xy();
  // One more step was taken in that pass, then the piece was let go far from the target.
  EXPECT_NEAR(Vec2::Distance(at, before), 4 * 0.02f, 1e-4f);
  EXPECT_GT(Vec2::Distance(at, FIRST_CANDIDATE), 1.0f);
  ExpectReleased(piece);
}

TEST_F(Glide, NearOtherPiecesTheSpeedFallsToTheDistanceAndOnceAtPointOneItStays) {
  // A block above the target, outside the target box but within the probe's reach of it.
  scene.AddBox({-0.85f, -0.95f}, {0.1f, 0.1f});
  GameObject& piece = MakePiece();
  AIPlayer2& opponent = Play(piece);
  std::vector<float> speeds{opponent.CurrentMoveSpeed()};
  std::vector<float> distances{Vec2::Distance(piece.transform().position().xy(), FIRST_CANDIDATE)};
  for (int frame = 0; frame < 3000 && !OpponentGone(); ++frame) {
    scene.world.Frame(FRAME);
    if (OpponentGone()) break;
    speeds.push_back(opponent.CurrentMoveSpeed());
    distances.push_back(Vec2::Distance(piece.transform().position().xy(), FIRST_CANDIDATE));
  }
  ASSERT_TRUE(OpponentGone());
  EXPECT_LE(Vec2::Distance(piece.transform().position().xy(), FIRST_CANDIDATE), 0.01f);

  EXPECT_EQ(speeds.front(), 4.0f) << "every turn starts at 4";
  std::size_t firstLowered = 0;
  while (firstLowered < speeds.size() && speeds[firstLowered] == 4.0f) ++firstLowered;
  ASSERT_LT(firstLowered, speeds.size()) << "the probe never saw the block";
  std::size_t firstSlow = firstLowered;
  while (firstSlow < speeds.size() && speeds[firstSlow] > 0.1f) ++firstSlow;
  ASSERT_LT(firstSlow, speeds.size()) << "the speed never reached 0.1";
  for (std::size_t index = firstLowered; index < firstSlow; ++index) {
    // Above 0.1 the speed is the distance left after that frame's step.
    EXPECT_NEAR(speeds[index], distances[index], 1e-5f) << index;
    if (index > firstLowered) {
      EXPECT_LT(speeds[index], speeds[index - 1]) << index;
    }
  }
  for (std::size_t index = firstSlow; index < speeds.size(); ++index) {
    EXPECT_EQ(speeds[index], speeds[firstSlow]) << "changed again at frame " << index;
  }
  // A fresh clone, the next computer turn, starts at 4 again.
  EXPECT_EQ(scene.AddOpponent().CurrentMoveSpeed(), 4.0f);
}

TEST_F(Glide, ThePhysicsStepFollowsTheCapturedStepTimesTheTimeScale) {
  scene.world.time.fixedDeltaTime = 0.02f;
  GameObject& piece = MakePiece();
  Play(piece);
  scene.world.time.timeScale = 0.5f;
  scene.world.Frame(FRAME);
  EXPECT_FLOAT_EQ(scene.world.time.fixedDeltaTime, 0.01f);
  // The glide's step follows the step length: 4 x 0.01 per frame now.
  Vec2 before = piece.transform().position().xy();
  scene.world.Frame(FRAME);
  EXPECT_NEAR(Vec2::Distance(piece.transform().position().xy(), before), 0.04f, 1e-4f);
  scene.world.time.timeScale = 1;
  scene.world.Frame(FRAME);
  EXPECT_FLOAT_EQ(scene.world.time.fixedDeltaTime, 0.02f);
}

// ---- the turn ends whatever happens ----------------------------------------------------------

TEST_F(Glide, NoFreeSpotLetsThePieceGoWhereItHangs) {
  GameObject& marker = scene.AddMarker();
  // Every candidate of the grid blocked (the grid reaches y = 26.46); the piece hangs beside it.
  scene.AddBox({0, 12.6f}, {2.4f, 28});
  Vec2 hanging{2.5f, 2.9f};
  GameObject& piece = MakePiece(hanging);
  Play(piece);
  EXPECT_TRUE(OpponentGone());
  EXPECT_EQ(piece.transform().position().xy(), hanging);
  ExpectReleased(piece);
  EXPECT_NEAR(marker.transform().position().y, 26.46f, 1e-3f) << "the marker ends at the last candidate";
  // Released, it falls like any other piece.
  for (int frame = 0; frame < 30; ++frame) scene.world.Frame(FRAME);
  EXPECT_LT(piece.transform().position().y, hanging.y - 0.1f);
}

TEST_F(Glide, WithoutTheMarkerTheSearchAndGlideRunAllTheSame) {
  scene.AddBox({-0.6f, -1.26f}, {0.58f, 0.08f});
  GameObject& piece = MakePiece(SPAWN, {0.1f, 0.1f});
  Play(piece);
  ASSERT_TRUE(RunUntilReleased());
  EXPECT_NEAR(piece.transform().position().x, -0.25f, 0.011f);
  EXPECT_NEAR(piece.transform().position().y, -1.24f, 0.011f);
  ExpectReleased(piece);
}

TEST_F(Glide, APieceDestroyedWhileGlidingEndsTheGlideAndTheCloneRemovesItself) {
  GameObject& piece = MakePiece();
  Play(piece);
  scene.world.Frame(FRAME);
  scene.world.Destroy(piece);
  scene.world.Frame(FRAME);
  scene.world.Frame(FRAME);
  EXPECT_TRUE(OpponentGone());
  EXPECT_EQ(scene.world.RunningRoutineCount(), 0);
}

TEST_F(Glide, NoPieceToPlaceRemovesTheClone) {
  GameObject& piece = MakePiece();
  std::vector<ItemStruct> items(1);
  items.back().item = Ref<GameObject>(&piece);
  scene.world.Destroy(piece);
  scene.world.Frame(FRAME);
  AIPlayer2& opponent = scene.AddOpponent();
  opponentObject = Ref<GameObject>(&opponent.gameObject());
  opponent.Play(items);
  scene.world.Frame(FRAME);
  EXPECT_TRUE(OpponentGone());
}

TEST_F(Glide, TheGlidingPiecePassesThroughThePileWithoutShovingItAndIsPlacedOnlyOnceLetGo) {
  // A placed piece (dynamic, held in place by no gravity) right on the straight path from the
  // spawn point to the first candidate.
  const Vec2 onThePath{-0.425f, 0.83f};
  GameObject& placed = scene.AddPiece(onThePath, {0.3f, 0.3f}, 0, "placed");
  auto& placedBody = *placed.GetComponent<Rigidbody2D>();
  placedBody.SetKinematic(false);
  placedBody.SetGravityScale(0);
  placed.GetComponent<Product>()->hasUntouched = true;
  placed.GetComponent<Product>()->hasCollidet = true;
  GameObject& piece = MakePiece();
  Product& product = *piece.GetComponent<Product>();
  Play(piece);
  EXPECT_TRUE(product.computerHolds);

  float closest = 10;
  for (int frame = 0; frame < 3000 && !OpponentGone(); ++frame) {
    scene.world.Frame(FRAME);
    closest = std::min(closest, Vec2::Distance(piece.transform().position().xy(), onThePath));
    if (!product.hasUntouched) {
      ASSERT_FALSE(product.hasCollidet) << "a contact while gliding is no placement (frame " << frame << ")";
    }
  }
  ASSERT_TRUE(OpponentGone());
  EXPECT_LT(closest, 0.2f) << "the glide went right through the placed piece";
  EXPECT_LE(Vec2::Distance(placed.transform().position().xy(), onThePath), 1e-3f) << "and did not push it";
  EXPECT_FALSE(product.computerHolds);
  ExpectReleased(piece);
}

}  // namespace
}  // namespace bq
