// Call order of component hooks, deferred destruction, activation, cloning and scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/Log.h"

namespace bq {
namespace {

using test::FRAME;
using test::RunFrames;

// Where Recorder writes its calls. The world creates and clones recorders itself, so they reach
// the running test's list through this pointer; it is null outside a test.
std::vector<std::string>* gCalls = nullptr;

// Logs each hook as "label.Hook", for example "r.Awake", so a test can compare the whole order of
// calls with one list.
class Recorder : public ComponentOf<Recorder> {
 public:
  // Copied along with the component when an object is cloned, which lets a test tell the hooks of
  // a clone by its label.
  std::string label = "r";
  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const char* hook) {
    // The null check matters at the end of a test: the world is destroyed after TearDown has
    // cleared the pointer, and hooks run then must not write.
    if (gCalls) gCalls->push_back(label + "." + hook);
  }
};

// Gives every test a fresh world and an empty call log. Most tests add a Recorder, clear `calls`
// to drop the hooks of the set-up, run frames, and compare what was logged since.
class WorldLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetQuiet(true);
    gCalls = &calls;
  }
  void TearDown() override { gCalls = nullptr; }
  std::vector<std::string> calls;
  World world;
};

// Awake and OnEnable run inside AddComponent itself, while Start waits for the first frame and
// comes just before the first Update.
TEST_F(WorldLifecycle, AwakeAndEnableOnAddStartBeforeFirstUpdate) {
  auto& object = world.CreateObject("a");
  object.AddComponent<Recorder>();
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  calls.clear();
  world.time.fixedDeltaTime = 1.0f;  // no physics step this frame
  world.Frame(FRAME);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(WorldLifecycle, PhysicsStepsPerFrameFollowTheAccumulator) {
  auto& object = world.CreateObject("a");
  object.AddComponent<Recorder>();
  world.time.fixedDeltaTime = 0.02f;
  auto countFixed = [&] { return std::count(calls.begin(), calls.end(), std::string("r.FixedUpdate")); };
  calls.clear();
  world.Frame(0.01f);  // half a step: none
  EXPECT_EQ(countFixed(), 0);
  calls.clear();
  world.Frame(0.01f);  // completes one
  EXPECT_EQ(countFixed(), 1);
  calls.clear();
  world.Frame(0.06f);  // three in one frame
  EXPECT_EQ(countFixed(), 3);
  // FixedUpdate runs before Update within the frame.
  auto firstUpdate = std::find(calls.begin(), calls.end(), "r.Update");
  auto lastFixed = std::find(calls.rbegin(), calls.rend(), "r.FixedUpdate");
  // `base()` of a reverse iterator points one past the element found, so the left side is the
  // index of the last FixedUpdate plus one. With FixedUpdate at 0, 1 and 2 and Update at 3 this
  // compares 3 with 4.
  EXPECT_LT(lastFixed.base() - calls.begin(), firstUpdate - calls.begin() + 1);
}

// At time scale 0 no time is saved up for physics, yet each of the ten frames still calls Update.
TEST_F(WorldLifecycle, TimeScaleScalesPhysicsSteps) {
  auto& object = world.CreateObject("a");
  object.AddComponent<Recorder>();
  world.time.timeScale = 0;
  calls.clear();
  RunFrames(world, 10, 0.05f);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("r.FixedUpdate")), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("r.Update")), 10);
}

// OnDisable and OnEnable run right inside SetEnabled, without waiting for a frame. Enabling again
// does not repeat Awake.
TEST_F(WorldLifecycle, DisabledComponentGetsNoUpdates) {
  auto& object = world.CreateObject("a");
  auto& recorder = object.AddComponent<Recorder>();
  world.Frame(FRAME);
  recorder.SetEnabled(false);
  EXPECT_EQ(calls.back(), "r.OnDisable");
  calls.clear();
  RunFrames(world, 3);
  EXPECT_TRUE(calls.empty());
  recorder.SetEnabled(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.OnEnable"}));
}

// A component added below an inactive parent gets no hook at all until the parent is activated,
// and Find passes over such an object. Deactivating later runs OnDisable only, as the object still
// exists.
TEST_F(WorldLifecycle, InactiveObjectAwakesWhenActivated) {
  auto& parent = world.CreateObject("parent");
  parent.SetActive(false);
  auto& child = world.CreateObject("child", &parent.transform());
  child.AddComponent<Recorder>();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(world.Find("child"), nullptr);
  parent.SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  EXPECT_EQ(world.Find("child"), &child);
  calls.clear();
  parent.SetActive(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable"}));
}

// Destroy only marks the object, so references stay valid until the frame ends. The log also shows
// that a marked object gets no further Update in that frame: OnDisable and OnDestroy are its only
// calls.
TEST_F(WorldLifecycle, DestroyIsDeferredAndRefsGoEmpty) {
  auto& object = world.CreateObject("a");
  auto& recorder = object.AddComponent<Recorder>();
  Ref<GameObject> objectRef(&object);
  Ref<Recorder> recorderRef(&recorder);
  world.Frame(FRAME);
  calls.clear();
  world.Destroy(object);
  EXPECT_TRUE(objectRef);  // still there until the end of the frame
  EXPECT_TRUE(calls.empty());
  world.Frame(FRAME);
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(calls, (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
}

TEST_F(WorldLifecycle, DestroyingParentTakesChildren) {
  auto& parent = world.CreateObject("parent");
  auto& child = world.CreateObject("child", &parent.transform());
  Ref<GameObject> childRef(&child);
  world.Destroy(parent);
  world.Frame(FRAME);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(world.Objects().empty());
}

class SelfDestroyingInUpdate : public ComponentOf<SelfDestroyingInUpdate> {
 public:
  void Update() override { world().Destroy(gameObject()); }
};

// Each object asks for its own destruction while the world is going through the updates. Because
// removal waits, all five get their turn and all are gone after the one frame.
TEST_F(WorldLifecycle, DestroyDuringUpdateIsSafe) {
  for (int index = 0; index < 5; ++index) world.CreateObject("x").AddComponent<SelfDestroyingInUpdate>();
  world.Frame(FRAME);
  EXPECT_TRUE(world.Objects().empty());
}

// A template is a model to clone from: its components get no hooks and Find does not return it.
// Instantiate copies tag, layer, component fields and children, and the copy wakes up like a new
// object.
TEST_F(WorldLifecycle, InstantiateClonesComponentsAndChildren) {
  auto& original = world.CreateTemplate("piece");
  original.SetTag("Player1Item");
  original.SetLayer(6);
  original.transform().SetPosition({1, 2, 0});
  original.AddComponent<Recorder>().label = "clone";
  world.CreateObject("part", &original.transform()).transform().SetLocalPosition({0.5f, 0, 0});
  EXPECT_TRUE(calls.empty()) << "templates never awake";
  EXPECT_EQ(world.Find("piece"), nullptr);

  // The part sits 0.5 along the local x axis. Turned by 90 degrees that becomes 0.5 along y, so
  // with the copy at {3, 4} the child ends up at {3, 4.5}.
  GameObject& copy = world.Instantiate(original, {3, 4, 0}, 90);
  EXPECT_EQ(copy.name(), "piece (Clone)");
  EXPECT_EQ(copy.tag(), "Player1Item");
  EXPECT_EQ(copy.layer(), 6);
  EXPECT_EQ(calls, (std::vector<std::string>{"clone.Awake", "clone.OnEnable"}));
  ASSERT_EQ(copy.transform().children().size(), 1u);
  Vec3 child = copy.transform().children()[0]->position();
  EXPECT_NEAR(child.x, 3, 1e-5);
  EXPECT_NEAR(child.y, 4.5, 1e-5);
}

struct Controller : ComponentOf<Controller> {
  void Awake() override { ClaimSingleInstance(*this); }
};

// Holds references to an object and a component inside its tree and to one object outside it. A
// clone starts with references into the original tree, and RemapReferences exchanges them; a
// reference field left out there would keep pointing at the original.
struct Pointer : ComponentOf<Pointer> {
  Ref<GameObject> inside;
  Ref<Recorder> insideComponent;
  Ref<GameObject> outside;
  void RemapReferences(const CloneMap& map) override {
    inside = map.Map(inside);
    insideComponent = map.Map(insideComponent);
    outside = map.Map(outside);
  }
};

TEST_F(WorldLifecycle, ClonesReferToTheirOwnTreeAfterRemapping) {
  auto& elsewhere = world.CreateObject("elsewhere");
  auto& original = world.CreateTemplate("template");
  auto& child = world.CreateObject("label", &original.transform());
  auto& childRecorder = child.AddComponent<Recorder>();
  auto& pointer = original.AddComponent<Pointer>();
  pointer.inside = Ref<GameObject>(&child);
  pointer.insideComponent = Ref<Recorder>(&childRecorder);
  pointer.outside = Ref<GameObject>(&elsewhere);

  GameObject& copy = world.Instantiate(original);
  auto* copied = copy.GetComponent<Pointer>();
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copy.transform().children().size(), 1u);
  GameObject& copiedChild = copy.transform().children()[0]->gameObject();
  EXPECT_EQ(copied->inside.Get(), &copiedChild);
  EXPECT_EQ(copied->insideComponent.Get(), copiedChild.GetComponent<Recorder>());
  EXPECT_EQ(copied->outside.Get(), &elsewhere) << "references out of the tree stay";
  EXPECT_EQ(pointer.inside.Get(), &child) << "the original keeps its own";
}

// The claim is made in Awake, so the first component added wins. The second one's whole object is
// removed by the end of the frame, not just its component.
TEST_F(WorldLifecycle, SingleInstanceRuleDestroysTheSecondCopy) {
  auto& first = world.CreateObject("first").AddComponent<Controller>();
  auto& second = world.CreateObject("second");
  second.AddComponent<Controller>();
  world.Frame(FRAME);
  EXPECT_EQ(world.TryGet<Controller>(), &first);
  EXPECT_EQ(world.Find("second"), nullptr);
  EXPECT_EQ(world.Objects().size(), 1u);
}

// LoadSceneNow acts at once, while LoadScene only books the change: "fromA" can still be found
// until the frame has run. Scenes are numbered in the order they are added, so "B" is 1. An
// unknown name or an index out of range is refused with false.
TEST_F(WorldLifecycle, SceneLoadReplacesAtEndOfFrameAndKeepsMarkedObjects) {
  int builtA = 0;
  int builtB = 0;
  world.AddScene({"A", [&](World& w) {
                    ++builtA;
                    w.CreateObject("fromA");
                  }});
  world.AddScene({"B", [&](World& w) {
                    ++builtB;
                    w.CreateObject("fromB");
                  }});
  world.LoadSceneNow(0);
  auto& kept = world.CreateObject("kept");
  world.DontDestroyOnLoad(kept);
  EXPECT_TRUE(world.LoadScene("B"));
  EXPECT_NE(world.Find("fromA"), nullptr) << "the load waits for the end of the frame";
  world.Frame(FRAME);
  EXPECT_EQ(world.Find("fromA"), nullptr);
  EXPECT_NE(world.Find("fromB"), nullptr);
  EXPECT_NE(world.Find("kept"), nullptr);
  EXPECT_EQ(world.ActiveSceneIndex(), 1);
  EXPECT_EQ(world.ActiveSceneName(), "B");
  EXPECT_FALSE(world.LoadScene("missing"));
  EXPECT_FALSE(world.LoadScene(7));
}

// Both objects carry the tag, but the inactive one is left out of the result.
TEST_F(WorldLifecycle, FindByTagSeesActiveObjectsOnly) {
  world.CreateObject("a").SetTag("IdleItem");
  auto& b = world.CreateObject("b");
  b.SetTag("IdleItem");
  b.SetActive(false);
  EXPECT_EQ(world.FindGameObjectsWithTag("IdleItem").size(), 1u);
  EXPECT_EQ(world.FindWithTag("IdleItem")->name(), "a");
}

// SendMessage returns how many components took the message. The Recorder on the same object
// registers nothing, so "Ping" gives 1 and an unknown name gives 0.
TEST_F(WorldLifecycle, MessagesReachComponentsWithThatOperation) {
  struct Listener : ComponentOf<Listener> {
    int received = 0;
    void Awake() override {
      // `any_cast` wants the exact type: a sender has to pass an int, as any other type would
      // throw here.
      RegisterMessage("Ping", [this](const std::any& value) { received += std::any_cast<int>(value); });
    }
  };
  auto& object = world.CreateObject("a");
  auto& listener = object.AddComponent<Listener>();
  object.AddComponent<Recorder>();
  EXPECT_EQ(object.SendMessage("Ping", 5), 1);
  EXPECT_EQ(listener.received, 5);
  EXPECT_EQ(object.SendMessage("Unknown", 1), 0);
}

// The child's local {1, 0} is scaled by 2 to {2, 0}, turned by 90 degrees to {0, 2}, then moved by
// the parent's {1, 1} to {1, 3}. Setting a world position afterwards leaves the inherited rotation
// of 90 as it is.
TEST(Transform, WorldAndLocalWithParentRotationAndScale) {
  World world;
  auto& parent = world.CreateObject("p");
  parent.transform().SetPosition({1, 1, 0});
  parent.transform().SetRotation(90);
  parent.transform().SetLocalScale({2, 2, 1});
  auto& child = world.CreateObject("c", &parent.transform());
  child.transform().SetLocalPosition({1, 0, 0});
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 3, 1e-5);
  child.transform().SetPosition({0, 0, 0});
  EXPECT_NEAR(child.transform().position().x, 0, 1e-5);
  EXPECT_NEAR(child.transform().position().y, 0, 1e-5);
  EXPECT_NEAR(child.transform().rotation(), 90, 1e-5);
  auto version = child.transform().Version();
  parent.transform().SetPosition({2, 2, 0});
  EXPECT_GT(child.transform().Version(), version) << "a parent's move counts as the child's change";
}

}  // namespace
}  // namespace bq
