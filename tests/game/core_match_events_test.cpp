// The match's events: who hears a report (each listener once, only in its own world, only while
// its object lives) and that a world nobody listens to takes reports without a listener list.
#include <gtest/gtest.h>

#include "core/MatchEvents.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/TestWorld.h"
#include "engine/World.h"

namespace bq {
namespace {

class PieceRecorder : public ComponentOf<PieceRecorder>, public MatchListener {
 public:
  void OnPieceAppeared(GameObject& piece) override { heard.push_back(piece.name()); }
  void OnComputerThinking(ComputerThought thought, std::int32_t scansLeft) override {
    heard.push_back((thought == ComputerThought::HardDecision ? "hard " : "thinking ") + std::to_string(scansLeft));
  }
  std::vector<std::string> heard;
};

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
  PieceRecorder& elsewhere = Listen(other, "elsewhere");

  GameObject& piece = world.CreateObject("bottle");
  MatchEvents::PieceAppeared(world, piece);
  MatchEvents::ComputerThinking(world, ComputerThought::Thinking, 519);
  MatchEvents::ComputerThinking(world, ComputerThought::HardDecision, 449);

  const std::vector<std::string> reports{"bottle", "thinking 519", "hard 449"};
  EXPECT_EQ(first.heard, reports);
  EXPECT_EQ(second.heard, reports);
  EXPECT_TRUE(elsewhere.heard.empty()) << "a report stays in the world of the match";
}

TEST(MatchEvents, AListenerWhoseObjectIsDestroyedHearsNoMore) {
  World world;
  PieceRecorder& kept = Listen(world, "kept");
  GameObject& goneObject = world.CreateObject("gone");
  goneObject.AddComponent<PieceRecorder>();
  MatchEvents::Of(world).Subscribe(Ref<MatchListener>(goneObject.GetComponent<PieceRecorder>()));
  world.Destroy(goneObject);
  test::RunFrames(world, 1);

  GameObject& piece = world.CreateObject("can");
  MatchEvents::PieceAppeared(world, piece);  // the destroyed listener's memory is not touched
  EXPECT_EQ(kept.heard, std::vector<std::string>{"can"});
}

TEST(MatchEvents, AWorldWithoutListenersTakesReportsAndMakesNoList) {
  World world;
  GameObject& piece = world.CreateObject("box");
  MatchEvents::PieceAppeared(world, piece);
  EXPECT_EQ(world.TryGet<MatchEvents>(), nullptr);
}

}  // namespace
}  // namespace bq
