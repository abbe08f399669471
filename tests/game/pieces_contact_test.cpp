// A piece's first contact (placement report, release), the reward text once it rests in the bin,
// and the loss zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pieces/RewardText.h"
#include "pieces_fixture.h"

namespace bq::test {
namespace {

// Counts the loss-zone entries a piece sees, to show that two pieces entered in one step.
class TriggerCounter : public ComponentOf<TriggerCounter> {
 public:
  std::vector<std::int64_t> entrySteps;
  void OnTriggerEnter2D(Collider2D& other) override {
    if (other.gameObject().name() == "DeathZone") entrySteps.push_back(world().time.fixedStepCount);
  }
};

class PieceContactTest : public PiecesTest {
 protected:
  PieceContactTest() {
    rewardTemplate = &world.CreateTemplate("RewardText");
    auto& reward = rewardTemplate->AddComponent<RewardText>();
    reward.rewardTexts = {"Nice!"};
    reward.displaySeconds = 100;  // stays for the whole test
  }

  // A piece let go by the computer after its set-up frame, falling from `position`.
  GameObject& DroppedPiece(Vec2 position, std::string name = "Piece") {
    GameObject& piece = MakePiece({.position = position}, std::move(name));
    ProductOf(piece).RewardText = Ref<GameObject>(rewardTemplate);
    Frames(1);
    ProductOf(piece).OnAIUntouche();
    return piece;
  }

  int RewardTextCount() const { return static_cast<int>(world.FindObjectsOfType<RewardText>().size()); }

  GameObject* rewardTemplate = nullptr;
};

TEST_F(PieceContactTest, FirstContactIsReportedOnceWithOneRewardText) {
  LogCapture log;
  MakeBox("Ground", {0, -1}, {6, 1});
  MakeBox("Wall", {2, 0}, {0.5f, 3});
  GameObject& piece = DroppedPiece({0, 1});
  Product& product = ProductOf(piece);

  ASSERT_TRUE(RunUntil([&] { return product.hasCollidet; }, 200));
  ASSERT_EQ(manager->placedItems.size(), 1u);
  EXPECT_EQ(manager->placedItems[0].Get(), &piece);
  EXPECT_EQ(product.colName, "Ground");
  EXPECT_EQ(log.Count("Product Collidet with: Ground"), 1);
  EXPECT_EQ(log.Count("Product Collide" + std::string(49, '-') + "Ground"), 1);
  EXPECT_EQ(RewardTextCount(), 0) << "no praise before the piece has come to rest";
  ASSERT_TRUE(RunUntil([&] { return RewardTextCount() > 0; }, 200));
  ASSERT_EQ(RewardTextCount(), 1);
  GameObject& text = world.FindObjectsOfType<RewardText>()[0]->gameObject();
  EXPECT_NEAR(text.transform().position().x, PositionOf(piece).x, 0.01f);
  EXPECT_NEAR(text.transform().position().y, PositionOf(piece).y + 0.5f, 0.05f);
  EXPECT_FALSE(manager->IsTochControlActive());

  // Lifted and dropped against the wall and onto the ground again: nothing more.
  piece.transform().SetPosition({1.0f, 1.5f, 0});
  BodyOf(piece).SetVelocity({3, 0});
  Frames(80);
  EXPECT_EQ(manager->placedItems.size(), 1u);
  EXPECT_EQ(RewardTextCount(), 1);
  EXPECT_EQ(log.Count("Product Collidet with: Ground") + log.Count("Product Collidet with: Wall"), 1);
}

TEST_F(PieceContactTest, AContactWhileAITestRunReportsNoPlacementButStillShowsTheTextAndReleases) {
  manager->AItestRun = true;
  manager->SetTochControlActive(true);
  MakeBox("Ground", {0, -1}, {6, 1});
  MakeBox("ProductBounds", {0, 0}, {6, 10}, true);
  GameObject& piece = MakePiece({.position = {0, 0.5f}});
  ProductOf(piece).RewardText = Ref<GameObject>(rewardTemplate);
  Frames(1);
  // Taken up and pressed onto the ground while still held.
  Finger(0, TouchPhase::Began, {0, 0.5f});
  Frames(1);
  Finger(0, TouchPhase::Moved, {0, -0.5f});
  ASSERT_TRUE(RunUntil([&] { return ProductOf(piece).hasCollidet; }, 20));
  EXPECT_TRUE(manager->placedItems.empty());
  EXPECT_TRUE(ProductOf(piece).hasUntouched);
  Finger(0, TouchPhase::Ended, {0, -0.5f});
  EXPECT_TRUE(RunUntil([&] { return RewardTextCount() == 1; }, 200)) << "praised once at rest";
}

TEST_F(PieceContactTest, APieceDraggedAgainstAnotherCountsAsPlacedAndIsLetGo) {
  MakeBox("ProductBounds", {0, 0}, {6, 10}, true);
  GameObject& placed = MakePiece({.position = {1.5f, 2}}, "PlacedPiece");
  Product& placedProduct = ProductOf(placed);
  placedProduct.hasCollidet = true;
  placedProduct.hasUntouched = true;
  placedProduct.SetEnabled(false);
  GameObject& piece = MakePiece({.position = {0, 2}});
  Product& product = ProductOf(piece);
  product.RewardText = Ref<GameObject>(rewardTemplate);
  manager->SetTochControlActive(true);
  Frames(1);
  Finger(0, TouchPhase::Began, {0, 2});
  Frames(1);
  ASSERT_TRUE(product.isTouching);

  // The finger moves on past the other piece; the dragged one meets it on the way.
  Finger(0, TouchPhase::Moved, {1.0f, 2});
  Frames(2);
  Finger(0, TouchPhase::Moved, {2.5f, 2});
  ASSERT_TRUE(RunUntil([&] { return product.hasCollidet; }, 20));
  ASSERT_EQ(manager->placedItems.size(), 1u);
  EXPECT_EQ(manager->placedItems[0].Get(), &piece);
  EXPECT_EQ(product.colName, "PlacedPiece");
  EXPECT_TRUE(product.hasUntouched);
  EXPECT_FALSE(product.isTouching);
  EXPECT_FALSE(product.enabled());
  EXPECT_FALSE(manager->IsTochControlActive());
  // Let go at the contact: the finger, still down, no longer holds it up.
  Frames(10);
  EXPECT_LT(PositionOf(piece).y, 2.0f - 0.1f);
}

// The praise: once the placed piece has rested for a quarter second, inside the bin, while the
// game is played; never for a piece that comes to rest outside, after a loss, or not within the
// wait's bound.
struct PraiseCase {
  const char* label;
  Vec2 ground;       // where the piece comes to rest: on a ledge at this point
  bool lostFirst;    // the game is lost before the piece rests
  bool keepsMoving;  // pushed to and fro on the ledge, it does not rest within the bound
  int texts;
};

void PrintTo(const PraiseCase& entry, std::ostream* out) { *out << entry.label; }

class PiecePraiseTest : public PieceContactTest, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(PiecePraiseTest, ARewardTextOnlyForAPieceAtRestInsideTheBin) {
  const PraiseCase& entry = GetParam();
  MakeBox(Product::BIN_INSIDE, {0, 0}, {2, 3}, true);
  MakeBox("Ledge", entry.ground, {1.6f, 0.2f});
  GameObject& piece = DroppedPiece({entry.ground.x, entry.ground.y + 0.7f});
  ASSERT_TRUE(RunUntil([&] { return ProductOf(piece).hasCollidet; }, 100));
  if (entry.lostFirst) manager->gameState = GameState::Lost;
  // Six seconds: past the four-second bound of the wait.
  for (int frame = 0; frame < 300; ++frame) {
    if (entry.keepsMoving) BodyOf(piece).SetVelocity({(frame / 25) % 2 == 0 ? 0.3f : -0.3f, 0});
    world.Frame(STEP_FRAME);
  }
  ASSERT_LT(std::abs(PositionOf(piece).x - entry.ground.x), 0.8f) << "the piece stayed on its ledge";
  EXPECT_EQ(RewardTextCount(), entry.texts);
}

INSTANTIATE_TEST_SUITE_P(Praise, PiecePraiseTest,
                         ::testing::Values(PraiseCase{"RestsInside", {0, -1}, false, false, 1},
                                           PraiseCase{"RestsOutside", {4, -1}, false, false, 0},
                                           PraiseCase{"LostBeforeRest", {0, -1}, true, false, 0},
                                           PraiseCase{"NeverRests", {0, -1}, false, true, 0}),
                         [](const ::testing::TestParamInfo<PraiseCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(PieceContactTest, APieceFallingStraightIntoTheLossZoneEndsTheGameWithoutAPlacement) {
  MakeBox("DeathZone", {0, -3}, {6, 1}, true);
  DroppedPiece({0, 0});
  ASSERT_TRUE(RunUntil([&] { return manager->gameState == GameState::Lost; }, 200));
  EXPECT_TRUE(manager->placedItems.empty());
  EXPECT_EQ(RewardTextCount(), 0);
  EXPECT_EQ(manager->player1Score + manager->player2Score, 1);
}

TEST_F(PieceContactTest, TwoPiecesEnteringTheLossZoneInOneStepEndTheGameOnce) {
  MakeBox("DeathZone", {0, -3}, {6, 1}, true);
  GameObject& first = MakePiece({.position = {-1, 0}}, "First");
  GameObject& second = MakePiece({.position = {1, 0}}, "Second");
  auto& firstCounter = first.AddComponent<TriggerCounter>();
  auto& secondCounter = second.AddComponent<TriggerCounter>();
  // Let go together: they fall side by side and reach the zone in the same step.
  Frames(1);
  ProductOf(first).OnAIUntouche();
  ProductOf(second).OnAIUntouche();
  ASSERT_TRUE(RunUntil([&] { return manager->gameState == GameState::Lost; }, 200));
  Frames(5);
  ASSERT_EQ(firstCounter.entrySteps.size(), 1u);
  ASSERT_EQ(secondCounter.entrySteps.size(), 1u);
  EXPECT_EQ(firstCounter.entrySteps[0], secondCounter.entrySteps[0]);
  EXPECT_EQ(manager->player1Score + manager->player2Score, 1);
}

struct LossZoneCase {
  const char* label;
  const char* zoneName;
  GameState gameState;
  bool aiTestRun;
  bool placedPiece;  // a piece placed and released long ago
  bool ends;
};

void PrintTo(const LossZoneCase& entry, std::ostream* out) { *out << entry.label; }

class PieceLossZoneTest : public PieceContactTest, public ::testing::WithParamInterface<LossZoneCase> {};

TEST_P(PieceLossZoneTest, EndsTheGameOnlyWhilePlayingInTheZoneNamedDeathZone) {
  const LossZoneCase& entry = GetParam();
  manager->gameState = entry.gameState;
  manager->AItestRun = entry.aiTestRun;
  MakeBox(entry.zoneName, {0, -3}, {6, 1}, true);
  GameObject& piece = DroppedPiece({0, -1.8f});
  ProductOf(piece).hasCollidet = entry.placedPiece;
  Frames(30);
  ASSERT_LT(PositionOf(piece).y, -2.6f) << "the piece did not reach the zone";
  EXPECT_EQ(manager->gameState, entry.ends ? GameState::Lost : entry.gameState);
  EXPECT_EQ(manager->player1Score + manager->player2Score, entry.ends ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    LossZone, PieceLossZoneTest,
    ::testing::Values(LossZoneCase{"Playing", "DeathZone", GameState::Playing, false, false, true},
                      LossZoneCase{"PlacedPiece", "DeathZone", GameState::Playing, false, true, true},
                      LossZoneCase{"Prepare", "DeathZone", GameState::Prepare, false, false, false},
                      LossZoneCase{"GameOver", "DeathZone", GameState::GameOver, false, false, false},
                      LossZoneCase{"Revive", "DeathZone", GameState::Revive, false, false, false},
                      LossZoneCase{"AITestRun", "DeathZone", GameState::Playing, true, false, false},
                      LossZoneCase{"TopZone", "DeathZoneTop", GameState::Playing, false, false, false},
                      LossZoneCase{"OtherCase", "deathzone", GameState::Playing, false, false, false}),
    [](const ::testing::TestParamInfo<LossZoneCase>& info) { return std::string(info.param.label); });

// A match of the test's own that counts what pieces report: pieces know their match only through
// PieceReports, so any implementation hears them, whether it came before the piece or after.
class ReportLog : public ComponentOf<ReportLog>, public PieceReports {
 public:
  std::vector<GameObject*> placed;
  int fellOut = 0;
  void Awake() override { world().services().Register<ReportLog, PieceReports>(*this); }
  GameMode PieceGameMode() const override { return GameMode::TwoPlayer; }
  bool HearsPieces() const override { return true; }
  bool IsGamePlaying() const override { return true; }
  void PiecePlaced(GameObject& piece) override { placed.push_back(&piece); }
  void PieceFellOut() override { ++fellOut; }
  bool IsTochControlActive() const override { return false; }
};

TEST_F(PieceContactTest, PiecesReportToWhateverMatchTheWorldHasThroughPieceReports) {
  world.Destroy(manager->gameObject());
  manager = nullptr;
  Frames(1);
  MakeBox("Ground", {-2, -1}, {2, 1});
  MakeBox("DeathZone", {2, -3}, {2, 1}, true);
  GameObject& early = DroppedPiece({-2, 1}, "Early");  // made while the world has no match
  GameObject& matchObject = world.CreateObject("Match");
  ReportLog& match = matchObject.AddComponent<ReportLog>();
  ASSERT_EQ(world.TryGet<PieceReports>(), &match);
  DroppedPiece({2, 0}, "Late");
  ASSERT_TRUE(RunUntil([&] { return !match.placed.empty() && match.fellOut > 0; }, 200));
  EXPECT_EQ(match.placed, std::vector<GameObject*>{&early}) << "the piece that fell past the ground touched nothing";
  EXPECT_EQ(match.fellOut, 1);
}

}  // namespace
}  // namespace bq::test
