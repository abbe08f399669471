// The computer's continue decision after the human's placement: it waits for the whole pile to
// rest (four seconds at most), shows the thinking texts with their numbers when that takes long,
// puts awake pieces to sleep from the 151st scan on, and hands the turn on unless the game was lost.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "presentation/UiManager.h"

namespace bq {
namespace {

constexpr float FRAME = 1.0f / 60.0f;  // longer than the 0.01 s wait: one scan per frame

const std::string THINKING = "i am thinking hard:\nbrain: ";
const std::string HARD = "a really hard decision\nplease wait just a minute\n";
const std::string SHOWN_BEFORE = "the hand-over text";

// Counts the hand-overs instead of generating the next piece.
class DecisionManager final : public GameManager {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<DecisionManager>(*this); }
  void ContineuNextPlayer() override { ++continued; }
  int continued = 0;
};

// Keeps its body awake: woken and nudged every frame (before the frame's scan) and every physics step.
class Restless final : public ComponentOf<Restless> {
 public:
  void Update() override { Nudge(); }
  void FixedUpdate() override { Nudge(); }

 private:
  void Nudge() {
    if (auto* body = gameObject().GetComponent<Rigidbody2D>()) {
      body->WakeUp();
      body->SetVelocity({0.5f, 0});
    }
  }
};

class Decision : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetQuiet(true);
    world.AddSystem(std::make_unique<PhysicsWorld>(world));
    // The thinking texts are the game's English ones.
    world.AddSystem(std::make_unique<Localization>(GameDataFolder() / "locales", "en"));

    GameObject& screens = world.CreateObject("screens");
    ui = &screens.AddComponent<UiManager>();
    GameObject& button = world.CreateObject("btnTapIfReady");
    ui->btnTapIfReady = Ref<Button>(&button.AddComponent<Button>());
    GameObject& label = world.CreateObject("tmpTapIfReady", &button.transform());
    ui->tmpTapIfReady = Ref<Text>(&label.AddComponent<Text>(SHOWN_BEFORE));
    button.SetActive(false);

    GameObject& controller = world.CreateObject("GameManager");
    manager = &controller.AddComponent<DecisionManager>();
    manager->runsStartUp = false;
    manager->gameMode = GameMode::OnePlayer;
    manager->gameState = GameState::Playing;
    manager->currentPlayer = PlayerState::Player1;
    world.Frame(FRAME);
  }

  // A piece with a dynamic body, falling freely (so awake) unless put to sleep.
  GameObject& AddPiece(Vec2 at, bool asleep, bool restless = false) {
    GameObject& piece = world.CreateObject("piece");
    piece.SetLayer(6);
    piece.transform().SetPosition({at.x, at.y, 0});
    auto& body = piece.AddComponent<Rigidbody2D>();
    piece.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f});
    if (restless) piece.AddComponent<Restless>();
    if (asleep) body.Sleep();
    ItemStruct entry;
    entry.itemName = "piece";
    entry.item = Ref<GameObject>(&piece);
    manager->itemsInScene.push_back(entry);
    return piece;
  }

  void StartDecision() {
    manager->playGamesCoroutines[1] = manager->StartCoroutine(manager->AIdecisonForTakeNexTurnOrNot());
  }
  bool Running() const { return world.IsRoutineRunning(manager->playGamesCoroutines[1]); }
  std::string Label() const { return ui->tmpTapIfReady->text(); }
  bool Awake(GameObject& piece) const { return piece.GetComponent<Rigidbody2D>()->IsAwake(); }

  World world;
  UiManager* ui = nullptr;
  DecisionManager* manager = nullptr;
};

// Frames until the decision has handed the turn on (or `limit` frames).
int FramesUntilContinued(World& world, const DecisionManager& manager, int limit) {
  int frames = 0;
  while (manager.continued == 0 && frames < limit) {
    world.Frame(FRAME);
    ++frames;
  }
  return frames;
}

TEST_F(Decision, ShowsNoHandOverScreenWhileThePileSettlesQuickly) {
  AddPiece({0, 0}, true);
  StartDecision();
  EXPECT_FALSE(ui->btnTapIfReady->gameObject().activeSelf()) << "nothing flashes up before the computer moves";
  EXPECT_EQ(manager->continued, 0);
  EXPECT_TRUE(Running());
  FramesUntilContinued(world, *manager, 100);
  EXPECT_EQ(manager->continued, 1);
  EXPECT_FALSE(ui->btnTapIfReady->gameObject().activeSelf());
  EXPECT_EQ(Label(), SHOWN_BEFORE) << "a bin at rest within 80 scans never shows the thinking texts";
}

TEST_F(Decision, APileAtRestLetsTheComputerMoveAfterAQuarterSecond) {
  AddPiece({-2, 0}, true);
  AddPiece({2, 0}, true);
  StartDecision();
  int frames = FramesUntilContinued(world, *manager, 400);
  ASSERT_EQ(manager->continued, 1);
  EXPECT_FALSE(Running());
  // A quarter second of rest at 60 frames a second: 15 frames, one more for rounding.
  EXPECT_GE(frames, 15);
  EXPECT_LE(frames, 16);
}

TEST_F(Decision, AnOlderPieceStillMovingKeepsTheComputerWaitingThoughTheNewestSleeps) {
  GameObject& older = AddPiece({-2, 0}, false);
  AddPiece({2, 0}, true);
  StartDecision();
  int frames = FramesUntilContinued(world, *manager, 400);
  ASSERT_EQ(manager->continued, 1);
  // The falling piece is stopped by force at scan 151; the quarter second of rest counts from there.
  EXPECT_GE(frames, 151 + 14);
  EXPECT_LE(frames, 151 + 17);
  EXPECT_FALSE(Awake(older));
}

TEST_F(Decision, DestroyedPiecesAreSkippedByTheScan) {
  AddPiece({-2, 0}, true);
  GameObject& gone = AddPiece({0, 0}, false);
  world.Destroy(gone);
  world.Frame(FRAME);
  StartDecision();
  int frames = FramesUntilContinued(world, *manager, 100);
  EXPECT_EQ(manager->continued, 1) << "the live piece sleeps";
  EXPECT_LE(frames, 16);
}

TEST_F(Decision, WhileAPieceIsAwakeTheTextsCountDownAndTheForcedSleepStartsAtScan151) {
  AddPiece({-2, 0}, true);
  GameObject& newest = AddPiece({0, 0}, false);
  StartDecision();
  std::vector<std::string> labels{Label()};  // after scan 1
  std::vector<bool> shown{ui->btnTapIfReady->gameObject().activeSelf()};
  while (Running() && labels.size() < 700) {
    world.Frame(FRAME);
    labels.push_back(Label());
    shown.push_back(ui->btnTapIfReady->gameObject().activeSelf());
  }
  ASSERT_FALSE(Running());
  // Scans 1 to 80 leave the screen hidden and the label alone; scan 81 shows the screen with the
  // first thinking text, ending in 519.
  for (std::size_t scan = 1; scan <= 80; ++scan) {
    EXPECT_EQ(labels[scan - 1], SHOWN_BEFORE) << scan;
    EXPECT_FALSE(shown[scan - 1]) << scan;
  }
  EXPECT_EQ(labels[80], THINKING + "519");
  EXPECT_TRUE(shown[80]);
  for (std::size_t scan = 82; scan <= 150; ++scan) {
    EXPECT_EQ(labels[scan - 1], THINKING + std::to_string(600 - static_cast<int>(scan))) << scan;
  }
  // Scan 151: the awake piece is stopped and put to sleep, with the second text.
  EXPECT_EQ(labels[150], HARD + "449");
  EXPECT_FALSE(Awake(newest));
  EXPECT_EQ(newest.GetComponent<Rigidbody2D>()->velocity(), Vec2(0, 0));
  // At rest from then on: the turn goes on a quarter second later, the text left as it was.
  EXPECT_EQ(manager->continued, 1);
  EXPECT_GE(labels.size(), 151u + 14u);
  EXPECT_LE(labels.size(), 151u + 17u);
  EXPECT_EQ(labels.back(), HARD + "449");
}

TEST_F(Decision, AfterTheWaitsBoundTheTurnGoesOnWhateverThePiecesDo) {
  GameObject& newest = AddPiece({0, 0}, false, true);
  StartDecision();
  int frames = FramesUntilContinued(world, *manager, 800);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(Awake(newest));
  EXPECT_EQ(manager->continued, 1);
  EXPECT_EQ(Label().rfind(HARD, 0), 0u) << Label();
  // Four seconds at 60 frames a second, not the 600 scans (ten seconds) of the scan count.
  EXPECT_GE(frames, 239);
  EXPECT_LE(frames, 241);
}

TEST_F(Decision, ALossDuringTheWaitEndsItWithoutHandingTheTurnOn) {
  AddPiece({-2, 0}, false);
  AddPiece({2, 0}, true);
  StartDecision();
  // The loss comes while it waits; nothing stops the routine from outside here.
  manager->gameState = GameState::Lost;
  world.Frame(FRAME);
  world.Frame(FRAME);
  EXPECT_FALSE(Running());
  EXPECT_EQ(manager->continued, 0);
}

TEST_F(Decision, ALossSeenByAScanEndsItWithoutHandingTheTurnOn) {
  AddPiece({0, 0}, false);
  manager->gameState = GameState::Lost;
  StartDecision();
  EXPECT_FALSE(Running()) << "ends at the first scan";
  for (int frame = 0; frame < 5; ++frame) world.Frame(FRAME);
  EXPECT_EQ(manager->continued, 0);
}

TEST_F(Decision, LosingTheGameStopsTheDecisionFromOutside) {
  AddPiece({0, 0}, false);
  StartDecision();
  world.Frame(FRAME);
  manager->LostGame();
  EXPECT_FALSE(Running());
  for (int frame = 0; frame < 200; ++frame) world.Frame(FRAME);
  EXPECT_EQ(manager->continued, 0);
}

}  // namespace
}  // namespace bq
