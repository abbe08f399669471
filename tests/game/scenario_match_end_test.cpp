// Every local match ends properly, through the real input path in the real home scene: a piece
// flung out of the screen in any direction and at any speed loses like one in the loss zone; the
// turn is handed over only once the pile rests, so a teetering piece is blamed on the player who
// dropped it; and the computer's piece counts as placed only once it is let go.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Scenario.h"
#include "core/GameManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "opponent/AIPlayer2.h"
#include "pieces/Product.h"
#include "presentation/UiManager.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

std::string Number(double value) { return std::to_string(value); }

// A drag of the piece waiting at the spawn point to `to` (world units) in `seconds`, starting at
// 1.3 s of a match begun at 0.5 s with `mode`, then dumps "end" at `endAt`.
std::string FlingScript(const std::string& mode, Vec2 to, double seconds, double endAt) {
  return R"([{"t": 0.5, "press": ")" + mode + R"("},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [)" +
         Number(to.x) + ", " + Number(to.y) + R"(], "seconds": )" + Number(seconds) + R"(}},
    {"t": )" +
         Number(endAt) + R"(, "dump": "end"},
    {"t": )" +
         Number(endAt + 0.1) + R"(, "quit": true}])";
}

bool HandOverShown(const json& dump) { return dump["screens"]["btnTapIfReady"].get<bool>(); }

// ---- a fling in every direction at every speed ---------------------------------------------

struct Direction {
  const char* name;
  Vec2 unit;
};
struct Speed {
  const char* name;
  double seconds;  // for a drag of 2.6 world units
};

const Direction DIRECTIONS[] = {
    {"Right", {1, 0}}, {"UpRight", {0.7071f, 0.7071f}},    {"Up", {0, 1}},    {"UpLeft", {-0.7071f, 0.7071f}},
    {"Left", {-1, 0}}, {"DownLeft", {-0.7071f, -0.7071f}}, {"Down", {0, -1}}, {"DownRight", {0.7071f, -0.7071f}}};
void PrintTo(const Direction& direction, std::ostream* out) { *out << direction.name; }
void PrintTo(const Speed& speed, std::ostream* out) { *out << speed.name; }

const Speed SPEEDS[] = {{"Slow", 0.8}, {"Brisk", 0.3}, {"Quick", 0.12}, {"Snap", 0.04}};

class FlingTest : public ::testing::TestWithParam<std::tuple<Direction, Speed>> {};

TEST_P(FlingTest, NoFlingLeavesTheTwoPlayerGameWithoutAPlacementOrALoss) {
  const auto& [direction, speed] = GetParam();
  Vec2 to = Vec2{0, 2.9f} + direction.unit * 2.6f;
  Scenario scenario;
  // Eight seconds: time to fall from anywhere, come to rest and show the hand-over.
  auto dumps = scenario.Run(FlingScript("PrepareGame2PlayerMode", to, speed.seconds, 9.0), 20);
  const json* end = test::FindDump(dumps, "end");
  ASSERT_TRUE(end);
  const json& piece = (*end)["itemsInScene"][0];
  bool lost = (*end)["gameState"] != "Playing";
  if (lost) {
    // Player1 was on turn: Player2 scores, once.
    EXPECT_EQ((*end)["player2Score"], 1);
    EXPECT_EQ((*end)["player1Score"], 0);
  } else {
    // Placed: at rest on the screen, and the next player is offered the turn.
    EXPECT_TRUE(HandOverShown(*end)) << "the game waits for nothing: " << end->dump();
    EXPECT_TRUE(piece["alive"].get<bool>());
    EXPECT_FALSE((*end)["isTochControlActive"].get<bool>());
    EXPECT_LT(std::abs(piece["x"].get<double>()), 2.8) << "a piece at rest off the screen";
    EXPECT_GT(piece["y"].get<double>(), -5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(DirectionsAndSpeeds, FlingTest,
                         ::testing::Combine(::testing::ValuesIn(DIRECTIONS), ::testing::ValuesIn(SPEEDS)),
                         [](const ::testing::TestParamInfo<FlingTest::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// The quick sideways fling that once left a match hanging: the piece flies off the screen above
// every loss zone. It counts as out of the bin, in both local modes.
TEST(MatchEnd, AQuickSidewaysFlingOffTheScreenLosesForThePlayerOnTurn) {
  struct Case {
    const char* mode;
    const char* gameState;  // after the loss
    const char* screen;     // the game-over screen shown
  };
  for (Case testCase : {Case{"PrepareGame1PlayerMode", "Lost", "onePlayerGameOverScreen"},
                        Case{"PrepareGame2PlayerMode", "GameOver", "twoPlayerGameOverScreen"}}) {
    SCOPED_TRACE(testCase.mode);
    Scenario scenario;
    auto dumps = scenario.Run(FlingScript(testCase.mode, {2.6f, 3.6f}, 0.12, 4.0), 10);
    const json* end = test::FindDump(dumps, "end");
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)["gameState"], testCase.gameState);
    EXPECT_EQ((*end)["player2Score"], 1) << "the player on turn (Player1) lost";
    EXPECT_EQ((*end)["player1Score"], 0);
    EXPECT_TRUE((*end)["screens"][testCase.screen].get<bool>());
    EXPECT_FALSE((*end)["isTochControlActive"].get<bool>());
  }
}

// ---- fair blame ----------------------------------------------------------------------------

// Player1 drops a banana on the bin's right rim; it touches the rim (placed), teeters and falls
// out. Player2 taps the hand-over button the moment it takes a press.
TEST(MatchEnd, APieceThatFallsOutAfterItsContactIsTheLossOfThePlayerWhoDroppedIt) {
  Scenario scenario(35);  // a seed whose first piece is a banana
  std::string script = R"([{"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0.7, 1.6], "seconds": 0.5}})";
  // A press every frame from 1.85 s until 5 s.
  for (int frame = 0; frame < 189; ++frame) {
    script += R"(, {"t": )" + Number(1.85 + frame / 60.0) + R"(, "press": "ContineuNextPlayer"})";
  }
  script += R"(, {"t": 5.0, "dump": "end"}, {"t": 5.1, "quit": true}])";
  bool placedBeforeTheLoss = false;
  auto dumps = scenario.Run(script, 10, 0, [&](World& world, double) {
    GameManager& match = world.Get<GameManager>();
    if (match.gameState != GameState::Playing || match.itemsInScene.empty()) return;
    if (GameObject* first = match.itemsInScene[0].item.Get())
      placedBeforeTheLoss |= first->GetComponent<Product>()->hasCollidet;
  });
  const json* end = test::FindDump(dumps, "end");
  ASSERT_TRUE(end);
  ASSERT_TRUE(placedBeforeTheLoss) << "the banana must touch the rim before it falls out";
  EXPECT_EQ((*end)["gameState"], "GameOver");
  EXPECT_EQ((*end)["player2Score"], 1) << "Player1 dropped it and loses";
  EXPECT_EQ((*end)["player1Score"], 0);
  EXPECT_EQ((*end)["itemsInScene"].size(), 1u) << "no next piece was handed to Player2 while it teetered";
}

// ---- a long one-player run -----------------------------------------------------------------

// Plays the human's side as a person would: drags each piece of the human's over the bin through
// the input, taps the hand-over button once it is offered, restarts after a loss.
class HumanPlayer {
 public:
  void Frame(World& world) {
    GameManager& match = world.Get<GameManager>();
    Input& input = world.Get<Input>();
    Camera* camera = Camera::Main(world);
    if (dragFrame_ >= 0) {
      ++dragFrame_;
      float t = std::min(1.0f, static_cast<float>(dragFrame_) / DRAG_FRAMES);
      Vec2 at = from_ + (to_ - from_) * t;
      input.InjectTouch(0, t >= 1 ? TouchPhase::Ended : TouchPhase::Moved, Screen(*camera, at));
      if (t >= 1) dragFrame_ = -1;
      return;
    }
    if (match.IsTochControlActive() && input.touchCount() == 0 && !match.itemsInScene.empty()) {
      GameObject* piece = match.itemsInScene.back().item.Get();
      if (piece == nullptr || piece->transform().position().y < 2.8f) return;
      from_ = piece->transform().position().xy();
      to_ = {DROP_XS[drops_ % std::size(DROP_XS)], 1.4f};
      ++drops_;
      dragFrame_ = 0;
      input.InjectTouch(0, TouchPhase::Began, Screen(*camera, from_));
      return;
    }
    UiSystem& ui = world.Get<UiSystem>();
    if (match.gameState == GameState::Lost) {
      ++losses;
      for (Button* button : ui.FindButtonsBoundTo("RestartGameOnePlayer")) {
        if (ui.Press(*button)) break;
      }
      return;
    }
    for (Button* button : ui.FindButtonsBoundTo("ContineuNextPlayer")) {
      if (ui.Press(*button)) ++taps;
    }
  }

  int drops() const { return drops_; }
  int taps = 0;
  int losses = 0;

 private:
  static constexpr int DRAG_FRAMES = 24;
  static constexpr float DROP_XS[] = {-0.5f, 0.3f, 0.0f, -0.2f, 0.55f, -0.6f};
  static Vec2 Screen(const Camera& camera, Vec2 at) { return camera.WorldToScreenPoint({at.x, at.y, 0}).xy(); }
  Vec2 from_;
  Vec2 to_;
  int dragFrame_ = -1;
  int drops_ = 0;
};

TEST(MatchEnd, InALongOnePlayerRunNothingIsHandedOverWhileTheComputersPieceGlides) {
  Scenario scenario(11);
  HumanPlayer human;
  int glidingFrames = 0;
  int glides = 0;
  bool wasGliding = false;
  int handOversWhileGliding = 0;
  int placementsWhileGliding = 0;
  int framesWithTwoLoosePieces = 0;
  int touchControlWhileGliding = 0;
  auto dumps = scenario.Run(R"([{"t": 0.5, "press": "PrepareGame1PlayerMode"}, {"t": 150, "quit": true}])", 151, 0,
                            [&](World& world, double) {
                              human.Frame(world);
                              GameManager& match = world.Get<GameManager>();
                              bool gliding = !world.FindObjectsOfType<AIPlayer2>().empty();
                              if (gliding) {
                                ++glidingFrames;
                                glides += wasGliding ? 0 : 1;
                                Button* tap = world.Get<UiManager>().btnTapIfReady.Get();
                                handOversWhileGliding += tap && tap->gameObject().activeSelf() ? 1 : 0;
                                GameObject* piece = match.itemsInScene.back().item.Get();
                                if (auto* product = piece ? piece->GetComponent<Product>() : nullptr) {
                                  placementsWhileGliding += product->hasCollidet || !product->computerHolds ? 1 : 0;
                                }
                                touchControlWhileGliding += match.IsTochControlActive() ? 1 : 0;
                              }
                              wasGliding = gliding;
                              // One finger never drives two pieces: at most one piece not yet let go.
                              int loose = 0;
                              for (Product* product : world.FindObjectsOfType<Product>()) {
                                loose += !product->hasUntouched && !product->gameObject().IsDestroyed() ? 1 : 0;
                              }
                              framesWithTwoLoosePieces += loose > 1 ? 1 : 0;
                            });
  ASSERT_GE(glides, 8) << "too few computer turns to tell (" << human.drops() << " drops)";
  EXPECT_GT(glidingFrames, glides);
  EXPECT_EQ(handOversWhileGliding, 0);
  EXPECT_EQ(placementsWhileGliding, 0);
  EXPECT_EQ(touchControlWhileGliding, 0);
  EXPECT_EQ(framesWithTwoLoosePieces, 0);
  EXPECT_GE(human.taps, glides - human.losses - 1) << "the human got the turn back after the computer's turns";
}

}  // namespace
}  // namespace bq
