// The world's services: single-instance components registered at Awake and found by type, under
// their own type and the bases they name; an entry ends with its component, with the scene, and
// with the world; a missing one is a null from TryGet and a stop with its name from Get.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/Log.h"

namespace bq {
namespace {

using test::RunFrames;

// What the look-ups below resolve by: an interface a lower module would own, and a controller
// with a derived one (like a networked match that is also found as the match).
class Scoreboard {
 public:
  virtual int Score() const = 0;

 protected:
  ~Scoreboard() = default;
};

class Match : public Component, public Scoreboard {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Match>(*this); }
  void Awake() override { claimed = ClaimSingleInstance<Match, Scoreboard>(*this); }
  int Score() const override { return score; }
  int score = 1;
  bool claimed = false;
};

class NetworkedMatch : public Match {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<NetworkedMatch>(*this); }
  void Awake() override {
    claimed = ClaimSingleInstance<NetworkedMatch>(*this);
    // It takes the place of a match of the scene it comes to.
    if (claimed) world().services().Register<Match, Scoreboard>(*this);
  }
};

class Screens : public ComponentOf<Screens> {
 public:
  void Awake() override { ClaimSingleInstance(*this); }
};

class WorldServices : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetQuiet(true); }
  World world;
};

TEST_F(WorldServices, AServiceIsFoundByItsTypeAndTheBasesItNames) {
  EXPECT_EQ(world.TryGet<Match>(), nullptr) << "nothing before its Awake";
  Match& match = world.CreateObject("match").AddComponent<Match>();
  EXPECT_EQ(world.TryGet<Match>(), &match);
  EXPECT_EQ(&world.Get<Match>(), &match);
  Scoreboard* scoreboard = world.TryGet<Scoreboard>();
  ASSERT_NE(scoreboard, nullptr);
  match.score = 7;
  EXPECT_EQ(scoreboard->Score(), 7) << "the interface entry reaches the same component";
  EXPECT_EQ(world.TryGet<Screens>(), nullptr) << "another type is not registered by the match";
  EXPECT_TRUE(world.services().Is(match));
}

TEST_F(WorldServices, TheFirstLiveCopyKeepsThePlaceAndALaterOneDestroysItsObject) {
  Match& first = world.CreateObject("first").AddComponent<Match>();
  Match& second = world.CreateObject("second").AddComponent<Match>();
  EXPECT_TRUE(first.claimed);
  EXPECT_FALSE(second.claimed);
  EXPECT_EQ(world.TryGet<Match>(), &first);
  RunFrames(world, 1);
  EXPECT_EQ(world.Find("second"), nullptr);
  EXPECT_EQ(world.TryGet<Match>(), &first);

  // Once the first is on its way out, a new copy takes the place at once.
  world.Destroy(first.gameObject());
  Match& third = world.CreateObject("third").AddComponent<Match>();
  EXPECT_TRUE(third.claimed);
  EXPECT_EQ(world.TryGet<Match>(), &third);
  RunFrames(world, 1);
  EXPECT_EQ(world.TryGet<Match>(), &third) << "the first's destruction does not take the third's entry";
  EXPECT_EQ(world.TryGet<Scoreboard>(), &third);
}

TEST_F(WorldServices, AnEntryEndsWithItsComponentItsObjectAndItsScene) {
  struct Case {
    const char* name;
    void (*end)(World& world, Match& match);
  };
  for (const Case& ending : {
           Case{"the component destroyed", [](World&w, Match&match) { w.Destroy(match); }},
           Case{"its object destroyed", [](World&w, Match&match) { w.Destroy(match.gameObject()); }},
           Case{"its parent destroyed", [](World&w, Match&) { w.Destroy(*w.Find("holder")); }},
           Case{"the scene replaced", [](World&w, Match&) { w.LoadScene(1); }},
       }) {
    SCOPED_TRACE(ending.name);
    World local;
    local.AddScene({"match", [](World& w) {
                      GameObject& holder = w.CreateObject("holder");
                      w.CreateObject("match", &holder.transform()).AddComponent<Match>();
                    }});
    local.AddScene({"empty", [](World&) {}});
    local.LoadSceneNow(0);
    Match* match = local.TryGet<Match>();
    ASSERT_NE(match, nullptr);
    ending.end(local, *match);
    RunFrames(local, 1);
    EXPECT_EQ(local.TryGet<Match>(), nullptr);
    EXPECT_EQ(local.TryGet<Scoreboard>(), nullptr);
  }
}

TEST_F(WorldServices, AServiceKeptAcrossLoadsStaysAndANewSceneCopyGivesWay) {
  world.AddScene({"home", [](World& w) {
                    GameObject& screens = w.CreateObject("screens");
                    screens.AddComponent<Screens>();
                    w.DontDestroyOnLoad(screens);
                  }});
  world.LoadSceneNow(0);
  Screens* kept = world.TryGet<Screens>();
  ASSERT_NE(kept, nullptr);
  world.LoadScene(0);
  RunFrames(world, 1);
  EXPECT_EQ(world.TryGet<Screens>(), kept) << "the kept one stays the service";
  EXPECT_EQ(world.FindObjectsOfType<Screens>().size(), 1u) << "the reloaded scene's copy removed itself";
}

TEST_F(WorldServices, ADerivedServiceIsFoundAsItsBaseAndTakesTheBasesPlace) {
  Match& local = world.CreateObject("local match").AddComponent<Match>();
  EXPECT_EQ(world.TryGet<Match>(), &local);
  NetworkedMatch& networked = world.CreateObject("networked match").AddComponent<NetworkedMatch>();
  EXPECT_EQ(world.TryGet<NetworkedMatch>(), &networked);
  EXPECT_EQ(world.TryGet<Match>(), &networked);
  EXPECT_EQ(world.TryGet<Scoreboard>(), &networked);

  world.Destroy(networked);
  RunFrames(world, 1);
  EXPECT_EQ(world.TryGet<NetworkedMatch>(), nullptr);
  EXPECT_EQ(world.TryGet<Match>(), nullptr) << "the base's entry went with the derived component";
  EXPECT_NE(world.Find("local match"), nullptr);
}

TEST_F(WorldServices, EachWorldHasItsOwnServices) {
  World other;
  Match& here = world.CreateObject("match").AddComponent<Match>();
  EXPECT_EQ(other.TryGet<Match>(), nullptr);
  Match& there = other.CreateObject("match").AddComponent<Match>();
  EXPECT_TRUE(there.claimed) << "a copy in another world is not a second copy";
  EXPECT_EQ(world.TryGet<Match>(), &here);
  EXPECT_EQ(other.TryGet<Match>(), &there);
}

TEST_F(WorldServices, ARefToAnInterfaceEntryEmptiesWithItsComponent) {
  EXPECT_EQ(world.services().TryGetRef<Scoreboard>().Get(), nullptr) << "nothing registered yet";
  Match& match = world.CreateObject("match").AddComponent<Match>();
  Ref<Scoreboard> held = world.services().TryGetRef<Scoreboard>();
  ASSERT_EQ(held.Get(), static_cast<Scoreboard*>(&match));
  world.Destroy(match.gameObject());
  RunFrames(world, 1);
  EXPECT_EQ(held.Get(), nullptr) << "the interface has no life of its own; the entry's tells";
}

// Systems that a look-up adds on first use, from inside another system's hook (a report made in a
// network callback during BeginFrame): the walk over the systems goes on safely, and the new one
// hears the hooks from then on.
class CountingSystem : public EngineSystem {
 public:
  void BeginFrame() override { ++frames; }
  int frames = 0;
};

class AddingSystem : public EngineSystem {
 public:
  explicit AddingSystem(World& world) : world_(world) {}
  void BeginFrame() override {
    // Enough systems that the world's list must grow while it is walked.
    if (added.empty()) {
      for (int count = 0; count < 64; ++count) added.push_back(&world_.AddSystem(std::make_unique<CountingSystem>()));
    }
  }
  std::vector<CountingSystem*> added;

 private:
  World& world_;
};

TEST_F(WorldServices, ASystemAddedDuringAHookOfTheSystemsIsSafeAndHearsTheNextOnes) {
  AddingSystem& adding = world.AddSystem(std::make_unique<AddingSystem>(world));
  world.Frame(0.02f);
  ASSERT_EQ(adding.added.size(), 64u);
  world.Frame(0.02f);
  for (const CountingSystem* system : adding.added) EXPECT_EQ(system->frames, 2);
}

TEST(WorldServicesDeathTest, AMissingServiceStopsWithItsName) {
  EXPECT_DEATH((void)World().Get<Screens>(), "the world has no system or service .*Screens");
}

}  // namespace
}  // namespace bq
