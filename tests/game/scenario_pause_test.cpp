// The pause of a local match in the real home scene, through the real input path: the pause
// button is tapped with a finger (the same touch a player's finger makes), the pause screen's
// buttons are pressed as controls. While paused the pile, the computer and the turn's clock stand
// still and no piece can be dragged; resume, restart and home do what they say.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scenario.h"
#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/platform/AudioSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutAudit.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "pieces/RewardText.h"
#include "services_fixture.h"

namespace bq {
namespace {

using nlohmann::json;

// The pause button's centre on the 540 x 960 screen (bottom right, above the banner strip).
constexpr const char* PAUSE_BUTTON = "[488, 140]";

std::string TapPauseButton(double t) {
  return R"({"t": )" + std::to_string(t) + R"(, "touch": "began", "id": 0, "screen": )" + PAUSE_BUTTON + "},\n" +
         R"({"t": )" + std::to_string(t + 0.05) + R"(, "touch": "ended", "id": 0, "screen": )" + PAUSE_BUTTON + "},\n";
}

int AlivePieces(const json& dump) {
  int alive = 0;
  for (const json& item : dump["itemsInScene"]) alive += item["alive"].get<bool>() ? 1 : 0;
  return alive;
}

const json& Newest(const json& dump) { return dump["itemsInScene"].back(); }
const json& First(const json& dump) { return dump["itemsInScene"].front(); }

class PauseTest : public ::testing::Test {};

// A scenario with a fresh program's switches, the ads and analytics layers out of the way.
class QuietScenario : public test::Scenario {
 public:
  QuietScenario() {
    ReleaseManager::Of(world()).useFbAnalytics = false;
    ReleaseManager::Of(world()).withAds = false;
  }
};

struct ModeCase {
  const char* mode;
  const char* prepare;
};
const ModeCase MODES[] = {{"OnePlayer", "PrepareGame1PlayerMode"}, {"TwoPlayer", "PrepareGame2PlayerMode"}};

TEST_F(PauseTest, AFallingPieceStandsStillUntilResumeAndThenFallsOn) {
  for (const ModeCase& mode : MODES) {
    SCOPED_TRACE(mode.mode);
    QuietScenario scenario;
    auto dumps = scenario.Run(std::string(R"([
      {"t": 0.3, "press": ")") +
                              mode.prepare + R"("},
      {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0.2, 2.2], "seconds": 0.2}},
      )" + TapPauseButton(1.3) +
                              R"(
      {"t": 1.5, "dump": "paused"},
      {"t": 4.5, "dump": "still paused"},
      {"t": 4.6, "press": "ResumeGame"},
      {"t": 4.7, "dump": "resumed"},
      {"t": 6.0, "dump": "later"},
      {"t": 6.1, "quit": true}
    ])");
    ASSERT_EQ(dumps.size(), 4u);
    const json& paused = dumps[0];
    const json& still = dumps[1];
    EXPECT_TRUE(paused["paused"].get<bool>());
    EXPECT_TRUE(paused["screens"]["pauseScreen"].get<bool>());
    EXPECT_FALSE(paused["screens"]["btnPause"].get<bool>());
    EXPECT_EQ(paused["gameMode"], mode.mode);
    EXPECT_FALSE(paused["isTochControlActive"].get<bool>());
    EXPECT_EQ(paused["musicState"], "Paused");
    // Three seconds later nothing has moved: the same pieces at the same places, the same turn.
    ASSERT_EQ(paused["itemsInScene"].size(), still["itemsInScene"].size());
    EXPECT_EQ(Newest(paused)["x"], Newest(still)["x"]);
    EXPECT_EQ(Newest(paused)["y"], Newest(still)["y"]);
    EXPECT_EQ(Newest(paused)["angle"], Newest(still)["angle"]);
    EXPECT_TRUE(Newest(still)["awake"].get<bool>());
    EXPECT_EQ(still["currentPlayer"], paused["currentPlayer"]);
    EXPECT_EQ(still["gameState"], "Playing");
    EXPECT_FALSE(still["screens"]["btnTapIfReady"].get<bool>());

    const json& resumed = dumps[2];
    EXPECT_FALSE(resumed["paused"].get<bool>());
    EXPECT_FALSE(resumed["screens"]["pauseScreen"].get<bool>());
    EXPECT_TRUE(resumed["screens"]["btnPause"].get<bool>());
    EXPECT_EQ(resumed["musicState"], "Playing");
    // The piece fell on into the bin.
    EXPECT_LT(First(dumps[3])["y"].get<double>(), First(still)["y"].get<double>() - 1.0);
    EXPECT_EQ(dumps[3]["gameState"], "Playing");
  }
}

TEST_F(PauseTest, TurningAwayFromTheWindowPausesAndMutesAndComingBackOnlyUnmutes) {
  for (const ModeCase& mode : MODES) {
    SCOPED_TRACE(mode.mode);
    QuietScenario scenario;
    AudioSystem& audio = scenario.world().Get<AudioSystem>();
    std::vector<bool> mutedAtDumps;
    // The window loses the focus at 1.5 s (the falling piece in the air) and has it back at 3.0 s.
    auto dumps = scenario.Run(std::string(R"([
      {"t": 0.3, "press": ")") + mode.prepare +
                                  R"("},
      {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0.2, 2.2], "seconds": 0.2}},
      {"t": 2.0, "dump": "away"},
      {"t": 4.0, "dump": "back"},
      {"t": 4.1, "press": "ResumeGame"},
      {"t": 4.2, "dump": "resumed"},
      {"t": 4.3, "quit": true}
    ])",
                              30, 0, [&audio, &mutedAtDumps, focusedBefore = true](World& world, double t) mutable {
                                const bool focused = t < 1.5 || t >= 3.0;
                                if (focused != focusedBefore) world.SetApplicationFocus(focused);
                                focusedBefore = focused;
                                if ((t >= 2.0 && t < 2.0 + 1.0 / 60) || (t >= 4.0 && t < 4.0 + 1.0 / 60))
                                  mutedAtDumps.push_back(audio.IsMuted());
                              });
    ASSERT_EQ(dumps.size(), 3u);
    const json& away = dumps[0];
    EXPECT_TRUE(away["paused"].get<bool>());
    EXPECT_TRUE(away["screens"]["pauseScreen"].get<bool>());
    EXPECT_EQ(away["musicState"], "Paused");
    // Back at the window: the sound is there again, but the match waits for the player to resume.
    const json& back = dumps[1];
    EXPECT_TRUE(back["paused"].get<bool>());
    EXPECT_TRUE(back["screens"]["pauseScreen"].get<bool>());
    EXPECT_EQ(Newest(back)["y"], Newest(away)["y"]);
    EXPECT_EQ(mutedAtDumps, (std::vector<bool>{true, false}));
    const json& resumed = dumps[2];
    EXPECT_FALSE(resumed["paused"].get<bool>());
    EXPECT_EQ(resumed["musicState"], "Playing");
  }
}

TEST_F(PauseTest, TurningAwayFromTheHomeScreenOnlyMutes) {
  QuietScenario scenario;
  AudioSystem& audio = scenario.world().Get<AudioSystem>();
  bool mutedAway = false;
  auto dumps = scenario.Run(R"([{"t": 1.0, "dump": "home"}, {"t": 1.1, "quit": true}])", 30, 0,
                            [&audio, &mutedAway](World& world, double t) {
                              if (t >= 0.5 && t < 0.5 + 1.0 / 60) {
                                world.SetApplicationFocus(false);
                                mutedAway = audio.IsMuted();
                              }
                            });
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_TRUE(mutedAway);
  EXPECT_FALSE(dumps[0]["paused"].get<bool>());
  EXPECT_FALSE(dumps[0]["screens"]["pauseScreen"].get<bool>());
  EXPECT_TRUE(dumps[0]["screens"]["homeScreen"].get<bool>());
}

TEST_F(PauseTest, TappingPauseAndResumeLeavesTheHangingPieceToThePlayerAndPausedDragsDoNothing) {
  for (const ModeCase& mode : MODES) {
    SCOPED_TRACE(mode.mode);
    QuietScenario scenario;
    auto dumps = scenario.Run(std::string(R"([
      {"t": 0.3, "press": ")") +
                              mode.prepare + R"("},
      {"t": 0.9, "dump": "ready"},
      )" + TapPauseButton(1.0) +
                              R"(
      {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0.6, 1.5], "seconds": 0.3}},
      {"t": 1.8, "dump": "dragged while paused"},
      {"t": 2.0, "press": "ResumeGame"},
      {"t": 2.5, "dump": "resumed"},
      {"t": 2.6, "drag": {"id": 0, "from": [0, 2.9], "to": [0.4, 2.4], "seconds": 0.2}},
      {"t": 2.85, "dump": "dragged"},
      {"t": 2.9, "quit": true}
    ])");
    ASSERT_EQ(dumps.size(), 4u);
    const json& ready = Newest(dumps[0]);
    ASSERT_TRUE(dumps[0]["isTochControlActive"].get<bool>());
    EXPECT_EQ(Newest(dumps[1])["x"], ready["x"]);
    EXPECT_EQ(Newest(dumps[1])["y"], ready["y"]);
    // The finger on the pause button never took the piece: after resume it still hangs at the
    // spawn point, under the player's control, and a drag moves it.
    EXPECT_TRUE(dumps[2]["isTochControlActive"].get<bool>());
    EXPECT_EQ(Newest(dumps[2])["x"], ready["x"]);
    EXPECT_EQ(Newest(dumps[2])["y"], ready["y"]);
    EXPECT_EQ(AlivePieces(dumps[2]), 1);
    EXPECT_NEAR(Newest(dumps[3])["x"].get<double>(), 0.4, 0.05);
  }
}

TEST_F(PauseTest, WhilePausedAfterAPlacementTheNextTurnNeverComes) {
  // One player: the computer's decision after the player's piece waits for the pile; two
  // players: the hand-over screen waits until no finger is on the screen (a second finger stays
  // down while the piece lands, and is lifted during the pause). Ten paused seconds bring
  // neither the next piece nor the hand-over.
  for (const ModeCase& mode : MODES) {
    SCOPED_TRACE(mode.mode);
    QuietScenario scenario;
    auto dumps = scenario.Run(std::string(R"([
      {"t": 0.3, "press": ")") +
                              mode.prepare + R"("},
      {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.0], "seconds": 0.2}},
      {"t": 1.3, "touch": "began", "id": 1, "screen": [100, 300]},
      {"t": 2.5, "dump": "placed"},
      {"t": 2.6, "press": "PauseGame"},
      {"t": 3.0, "touch": "ended", "id": 1, "screen": [100, 300]},
      {"t": 3.1, "dump": "paused"},
      {"t": 12.0, "dump": "still paused"},
      {"t": 12.1, "press": "ResumeGame"},
      {"t": 18.0, "dump": "resumed"},
      {"t": 18.1, "quit": true}
    ])");
    ASSERT_EQ(dumps.size(), 4u);
    ASSERT_EQ(dumps[0]["isTochControlActive"], false) << "the piece was not placed before the pause";
    ASSERT_FALSE(dumps[0]["screens"]["btnTapIfReady"].get<bool>());
    const json& paused = dumps[1];
    const json& still = dumps[2];
    EXPECT_EQ(still["itemsInScene"].size(), paused["itemsInScene"].size());
    EXPECT_EQ(still["currentPlayer"], paused["currentPlayer"]);
    EXPECT_FALSE(still["screens"]["btnTapIfReady"].get<bool>());
    EXPECT_EQ(still["gameState"], "Playing");
    // After the resume the match goes on: a next piece, or the hand-over for the next player.
    const json& resumed = dumps[3];
    bool handOver = resumed["screens"]["btnTapIfReady"].get<bool>();
    bool nextPiece = resumed["itemsInScene"].size() > still["itemsInScene"].size();
    EXPECT_TRUE(handOver || nextPiece) << resumed.dump();
  }
}

TEST_F(PauseTest, TheComputersGlideStandsStillUntilResumeAndThenEndsItsTurn) {
  // One player: the player's piece rests by 2.0; the computer's piece comes at 2.2 and glides
  // down into the bin, above the pile until about 3.0 s. Paused at 2.7, the glide is held where
  // it is for the whole pause.
  QuietScenario scenario;
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "press": "PrepareGame1PlayerMode"},
    {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.0], "seconds": 0.2}},
    {"t": 2.7, "press": "PauseGame"},
    {"t": 2.8, "dump": "paused"},
    {"t": 7.0, "dump": "still paused"},
    {"t": 7.1, "press": "ResumeGame"},
    {"t": 13.0, "dump": "resumed"},
    {"t": 13.1, "quit": true}
  ])");
  ASSERT_EQ(dumps.size(), 3u);
  const json& paused = dumps[0];
  const json& still = dumps[1];
  ASSERT_EQ(paused["currentPlayer"], "Player2");
  ASSERT_EQ(paused["itemsInScene"].size(), 2u);
  EXPECT_EQ(Newest(still)["x"], Newest(paused)["x"]);
  EXPECT_EQ(Newest(still)["y"], Newest(paused)["y"]);
  EXPECT_EQ(Newest(still)["angle"], Newest(paused)["angle"]);
  EXPECT_GT(Newest(paused)["y"].get<double>(), 0.0) << "paused while the piece was still above the pile";
  // Resumed, the computer finishes its glide and lets go; the turn comes back to the player.
  const json& resumed = dumps[2];
  EXPECT_LT(Newest(resumed)["y"].get<double>(), Newest(still)["y"].get<double>() - 0.5);
  EXPECT_EQ(resumed["gameState"], "Playing");
  EXPECT_TRUE(resumed["screens"]["btnTapIfReady"].get<bool>()) << resumed.dump();
}

TEST_F(PauseTest, RestartStartsOneNewGameWithTheFirstPlayerAndTheScoresKept) {
  // Two players: the hand-over has just been tapped, so the next piece is due in 200 ms when the
  // pause comes; the restart must not let it into the new game.
  QuietScenario scenario;
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "press": "PrepareGame2PlayerMode"},
    {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.0], "seconds": 0.2}},
    {"t": 4.0, "dump": "hand-over"},
    {"t": 4.1, "press": "ContineuNextPlayer"},
    {"t": 4.15, "press": "PauseGame"},
    {"t": 5.0, "press": "RestartFromPause"},
    {"t": 5.1, "dump": "restarting"},
    {"t": 7.0, "dump": "new game"},
    {"t": 7.1, "quit": true}
  ])");
  ASSERT_EQ(dumps.size(), 3u);
  ASSERT_TRUE(dumps[0]["screens"]["btnTapIfReady"].get<bool>()) << "the piece was not placed in time";
  EXPECT_FALSE(dumps[1]["paused"].get<bool>());
  EXPECT_FALSE(dumps[1]["screens"]["pauseScreen"].get<bool>());
  EXPECT_TRUE(dumps[1]["screens"]["playScreen"].get<bool>());
  EXPECT_EQ(AlivePieces(dumps[1]), 0);
  const json& fresh = dumps[2];
  EXPECT_EQ(AlivePieces(fresh), 1);
  EXPECT_EQ(fresh["itemsInScene"].size(), 1u);
  EXPECT_EQ(fresh["gameState"], "Playing");
  EXPECT_EQ(fresh["currentPlayer"], "Player1");
  EXPECT_EQ(fresh["player1Score"], dumps[0]["player1Score"]);
  EXPECT_EQ(fresh["player2Score"], dumps[0]["player2Score"]);
  EXPECT_TRUE(fresh["isTochControlActive"].get<bool>());
}

TEST_F(PauseTest, HomeLeavesTheMatchAndNoPieceFollows) {
  for (const ModeCase& mode : MODES) {
    SCOPED_TRACE(mode.mode);
    QuietScenario scenario;
    auto dumps = scenario.Run(std::string(R"([
      {"t": 0.3, "press": ")") +
                              mode.prepare + R"("},
      {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.0], "seconds": 0.2}},
      {"t": 2.5, "press": "PauseGame"},
      {"t": 3.0, "press": "HomeFromPause"},
      {"t": 3.1, "dump": "home"},
      {"t": 6.0, "dump": "later"},
      {"t": 6.1, "quit": true}
    ])");
    ASSERT_EQ(dumps.size(), 2u);
    for (const json& dump : dumps) {
      EXPECT_TRUE(dump["screens"]["homeScreen"].get<bool>());
      EXPECT_FALSE(dump["screens"]["playScreen"].get<bool>());
      EXPECT_FALSE(dump["screens"]["pauseScreen"].get<bool>());
      EXPECT_FALSE(dump["screens"]["btnPause"].get<bool>());
      EXPECT_FALSE(dump["paused"].get<bool>());
      EXPECT_EQ(dump["gameMode"], "Idle");
      EXPECT_EQ(dump["player1Score"], 0);
      EXPECT_EQ(dump["player2Score"], 0);
      EXPECT_EQ(AlivePieces(dump), 0);
      EXPECT_EQ(dump["musicState"], "Playing");
    }
    EXPECT_FLOAT_EQ(scenario.world().time.timeScale, 1.0f);
  }
}

// The praise of a placed piece is part of the match, which the pause screen covers: paused while
// the praise shows, the praise stays under the pause screen's shade, even where it lies over the
// pause screen's labels (as the layout check sees what is drawn over what).
TEST_F(PauseTest, APraiseShowingWhenTheMatchIsPausedStaysUnderThePauseScreen) {
  test::Scenario scenario;
  bool pressedPause = false;
  bool moved = false;
  bool audited = false;
  std::vector<LayoutFault> faults;
  auto pauseOverThePraise = [&](World& world, double) {
    std::vector<RewardText*> praise = world.FindObjectsOfType<RewardText>();
    if (praise.empty() || audited) return;
    UiSystem& ui = world.Get<UiSystem>();
    if (!pressedPause) {
      for (Button* button : ui.FindButtonsBoundTo("PauseGame")) pressedPause |= ui.Press(*button);
      return;
    }
    if (moved) {
      // A frame later: the label stands where its object is.
      faults = AuditLayout(world);
      audited = true;
      return;
    }
    // The praise (still up: the match's time stands still) is moved over a label of the pause screen.
    Text* covered = nullptr;
    for (Text* label : world.FindObjectsOfType<Text>()) {
      bool onPause = ObjectPath(label->gameObject()).find("PauseCanvas") == 0;
      if (label->isActiveAndEnabled() && onPause && !label->text().empty()) {
        covered = label;
        break;
      }
    }
    ASSERT_NE(covered, nullptr) << "no pause screen";
    Rect rect = covered->gameObject().GetComponent<RectTransform>()->ScreenRect();
    Camera* camera = Camera::Main(world);
    ASSERT_NE(camera, nullptr);
    Vec3 over = camera->ScreenToWorldPoint({rect.x + rect.width / 2, rect.y + rect.height / 2, 10});
    praise.front()->transform().SetPosition({over.x, over.y, 0});
    moved = true;
  };
  scenario.Run(R"([
    {"t": 0.3, "press": "PrepareGame2PlayerMode"},
    {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 2.0], "seconds": 0.4}},
    {"t": 8.0, "quit": true}
  ])",
               120, 0, pauseOverThePraise);
  ASSERT_TRUE(pressedPause) << "no praise came to pause on";
  ASSERT_TRUE(audited);
  for (const LayoutFault& fault : faults) {
    EXPECT_EQ(fault.element.find("RewardText"), std::string::npos) << fault.Describe();
    EXPECT_EQ(fault.other.find("RewardText"), std::string::npos) << fault.Describe();
  }
}

}  // namespace
}  // namespace bq
