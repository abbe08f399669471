// The match's events: who hears a report (each listener once, only in its own world, only while
// its object lives), that a world nobody listens to takes reports without a listener list, and
// what the match controller reports as it decides a game.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TestWorld.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"

namespace bq {
namespace {

// Checks who receives match reports and in what order, using listeners that turn each callback
// into a line of text. Listen puts a PieceRecorder on a new object and subscribes it, and the
// delivery tests then send reports through MatchEvents and compare the lines heard. The last test
// subscribes an OutcomeRecorder to a world with a real match controller, and empties it with Take
// after each step, so each expectation covers only what that step caused. Subscribing has to come
// before the report a test wants to hear.
class PieceRecorder : public ComponentOf<PieceRecorder>, public MatchListener {
 public:
  void OnPieceAppeared(GameObject& piece) override { heard.push_back(piece.name()); }
  // The kind of thought picks the prefix and the count follows it, so HardDecision with 449
  // becomes "hard 449" and any other thought with 519 becomes "thinking 519".
  void OnComputerThinking(ComputerThought thought, std::int32_t scansLeft) override {
    heard.push_back((thought == ComputerThought::HardDecision ? "hard " : "thinking ") + std::to_string(scansLeft));
  }
  std::vector<std::string> heard;
};

// Adding the component does not register it here; the explicit Subscribe does. The returned
// reference is good only while the object lives in its world.
PieceRecorder& Listen(World& world, const std::string& name) {
  PieceRecorder& recorder = world.CreateObject(name).AddComponent<PieceRecorder>();
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(&recorder));
  return recorder;
}

TEST(MatchEvents, EachListenerOfTheWorldHearsAReportOnce) {
  World world;
  World other;
  PieceRecorder& first = Listen(world, "first");
  PieceRecorder& second = Listen(world, "second");
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(&first));  // again: still one listener
  // Subscribed in its own world, so its empty list shows that reports stay apart and not merely
  // that nobody was listening there.
  PieceRecorder& elsewhere = Listen(other, "elsewhere");

  GameObject& piece = world.CreateObject("bottle");
  MatchEvents::PieceAppeared(world, piece);
  MatchEvents::ComputerThinking(world, ComputerThought::Thinking, 519);
  MatchEvents::ComputerThinking(world, ComputerThought::HardDecision, 449);

  // Whole lists are compared, so a doubled, missing or reordered report fails, including a double
  // caused by the repeated subscription of the first listener.
  const std::vector<std::string> reports{"bottle", "thinking 519", "hard 449"};
  EXPECT_EQ(first.heard, reports);
  EXPECT_EQ(second.heard, reports);
  EXPECT_TRUE(elsewhere.heard.empty()) << "a report stays in the world of the match";
}

TEST(MatchEvents, AListenerWhoseObjectIsDestroyedHearsNoMore) {
  World world;
  PieceRecorder& kept = Listen(world, "kept");
  // Built by hand instead of through Listen, because the test needs the object itself to destroy
  // it.
  GameObject& goneObject = world.CreateObject("gone");
  goneObject.AddComponent<PieceRecorder>();
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(goneObject.GetComponent<PieceRecorder>()));
  world.Destroy(goneObject);
  // A frame passes between Destroy and the report, so the test covers reports sent after that
  // frame, not one sent in the same frame as the destruction.
  test::RunFrames(world, 1);

  GameObject& piece = world.CreateObject("can");
  MatchEvents::PieceAppeared(world, piece);  // the destroyed listener's memory is not touched
  EXPECT_EQ(kept.heard, std::vector<std::string>{"can"});
}

TEST(MatchEvents, AWorldWithoutListenersTakesReportsAndMakesNoList) {
  World world;
  GameObject& piece = world.CreateObject("box");
  MatchEvents::PieceAppeared(world, piece);
  // Looked up with TryGet, since Of is what the other tests call to get a list to subscribe to.
  EXPECT_EQ(world.TryGet<MatchEvents>(), nullptr);
}

// Returning std::string lets the recorder join the name to a string literal with +.
std::string Name(GameMode mode) { return ToString(mode); }
std::string Name(PlayerState player) { return ToString(player); }

// Writes each outcome the match reports as one line.
class OutcomeRecorder : public ComponentOf<OutcomeRecorder>, public MatchListener {
 public:
  void OnMatchPrepared(GameMode mode) override { Hear("prepared " + Name(mode)); }
  void OnGameStarted() override { Hear("started"); }
  void OnPieceComing() override { Hear("piece coming"); }
  void OnTurnHandedOver(PlayerState player) override { Hear("turn " + Name(player)); }
  void OnPiecePlaced(GameMode mode, PlayerState player) override { Hear("placed " + Name(mode) + " " + Name(player)); }
  void OnNextTurnTaken(GameMode mode) override { Hear("next taken " + Name(mode)); }
  // The scores stay in player order whoever scored: Player1 scoring first gives "scored TwoPlayer
  // Player1 1:0".
  void OnScoresChanged(GameMode mode, PlayerState scorer, std::int32_t one, std::int32_t two) override {
    Hear("scored " + Name(mode) + " " + Name(scorer) + " " + Scores(one, two));
  }
  void OnGameLost(GameMode mode, PlayerState loser, std::int32_t one, std::int32_t two) override {
    Hear("lost " + Name(mode) + " " + Name(loser) + " " + Scores(one, two));
  }
  void OnScoresReset(GameMode mode, std::int32_t one, std::int32_t two) override {
    Hear("reset " + Name(mode) + " " + Scores(one, two));
  }
  void OnGameRestarting(GameMode mode) override { Hear("restarting " + Name(mode)); }
  void OnWentHome(GameMode mode) override { Hear("home " + Name(mode)); }

  // The lines heard since the last call.
  std::vector<std::string> Take() { return std::exchange(heard_, {}); }

 private:
  static std::string Scores(std::int32_t one, std::int32_t two) {
    return std::to_string(one) + ":" + std::to_string(two);
  }
  void Hear(std::string line) { heard_.push_back(std::move(line)); }
  std::vector<std::string> heard_;
};

TEST(MatchEvents, TheMatchReportsWhatItDecidesAndNeedsNoScreensToPlay) {
  World world;
  world.AddSystem(std::make_unique<Input>(world));  // the hand-over waits for the fingers to leave
  OutcomeRecorder& recorder = world.CreateObject("recorder").AddComponent<OutcomeRecorder>();
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(&recorder));
  GameObject& pieceTemplate = world.CreateTemplate("bottle");
  GameManager& match = world.CreateObject("match").AddComponent<GameManager>();
  // Set before any frame runs; the match begins with the PrepareGame2PlayerMode call below, and
  // nothing may be heard ahead of "prepared".
  match.runsStartUp = false;
  ItemStruct bottle;
  bottle.itemName = "bottle";
  bottle.item = Ref<GameObject>(&pieceTemplate);
  match.itemList.push_back(bottle);

  using Lines = std::vector<std::string>;
  match.PrepareGame2PlayerMode();
  // No frame has run yet, so these three reports come from within the call itself.
  EXPECT_EQ(recorder.Take(), (Lines{"prepared TwoPlayer", "started", "piece coming"}));
  test::RunFrames(world, 30);  // the piece moves to the spawn point and is handed over
  EXPECT_EQ(recorder.Take(), (Lines{"turn Player1"}));
  // Stops the test here if the list is empty, because back() on an empty list is undefined.
  ASSERT_EQ(match.itemsInScene.size(), 1u);
  GameObject* piece = match.itemsInScene.back().item.Get();
  ASSERT_NE(piece, nullptr);

  // The placement is reported directly, without touch or physics, and the turn is passed on before
  // another frame runs.
  match.OnItemPlaced(*piece);
  match.ContineuNextPlayer();
  EXPECT_EQ(recorder.Take(), (Lines{"placed TwoPlayer Player1", "next taken TwoPlayer"}));
  test::RunFrames(world, 60);
  EXPECT_EQ(recorder.Take(), (Lines{"piece coming", "turn Player2"}));

  // The player on turn loses; the other scores first, so the game-over shows the new score.
  match.LostGame();
  match.LostGame();
  EXPECT_EQ(recorder.Take(), (Lines{"scored TwoPlayer Player1 1:0", "lost TwoPlayer Player2 1:0"}))
      << "a loss is reported once";

  match.RestartGameTwoPlayer();
  // The restart keeps the score at 1:0. Unlike the first start, "started" is not heard until
  // frames run.
  EXPECT_EQ(recorder.Take(), (Lines{"restarting TwoPlayer", "reset TwoPlayer 1:0"}));
  test::RunFrames(world, 60);
  EXPECT_EQ(recorder.Take(), (Lines{"started", "piece coming", "turn Player1"}));

  match.GoToHome();
  // Going home sets the scores to zero before "home" is reported, both within the call.
  EXPECT_EQ(recorder.Take(), (Lines{"reset TwoPlayer 0:0", "home TwoPlayer"}));
  EXPECT_EQ(match.itemsInScene.size(), 0u) << "the bin is cleared on the way home without any screens";
}

}  // namespace
}  // namespace bq
