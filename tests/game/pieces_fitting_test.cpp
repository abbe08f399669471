// The scene fitting helpers: the screen-wide box collider, the package position, the UI hit filter
// of inactive objects, and the ray step that keeps fast bodies from passing through colliders.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiSystem.h"
#include "helpers_fixture.h"
#include "pieces/BoxCol2WithEqualCamSize.h"
#include "pieces/DontGoThuroughThings2D.h"
#include "pieces/IgnoreUiRaycastWhenInactive.h"
#include "pieces/PositionForPackage.h"

namespace bq::test {
namespace {

// Builds a small world per test, attaches one scene component to an object and checks what it
// leaves behind. The fitting tests vary the camera's orthographic size or the active flags and
// read the component back. The ray step tests place a runner and obstacles on the x axis, jump the
// runner past them and run one frame. Recorders on the objects append to a shared delivery list,
// which shows who was told, in which order and where the runner stood at that moment.
constexpr float EPS = 1e-4f;
constexpr float STEP = 0.02f;  // one physics step per frame
// Differs from the physics hook OnTriggerEnter2D, so a delivery under this name comes from the ray
// step even when the runner and a trigger really overlap.
constexpr const char* MESSAGE = "OnThrough";

// A main camera at (0, 0, -10); without Graphics the screen is 540 x 960, so orthographic size 5
// shows x from -2.8125 to 2.8125.
class FittingTest : public ::testing::Test {
 protected:
  // Gravity is zero, so a body stays where a test puts it and a change in position or velocity has
  // another cause.
  FittingTest() {
    physics = &world.AddSystem(std::make_unique<PhysicsWorld>(world));
    physics->SetGravity({0, 0});
    GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
  }

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) world.Frame(STEP);
  }

  // Declared before the world, so it is there while the world is set up and, as members are
  // destroyed in reverse order, still there while the world is torn down.
  HelperLog log;
  World world{3};
  PhysicsWorld* physics = nullptr;
  Camera* camera = nullptr;
};

struct ScreenCase {
  float orthographicSize;
  float rightEdge;  // world x of the screen's right edge
};
const ScreenCase SCREENS[] = {{5, 2.8125f}, {8, 4.5f}, {2, 1.125f}};

TEST_F(FittingTest, BoxColliderTakesTheScreensWidthAndKeepsItsHeight) {
  for (const ScreenCase& screen : SCREENS) {
    SCOPED_TRACE(screen.orthographicSize);
    camera->orthographicSize = screen.orthographicSize;
    GameObject& floor = world.CreateObject("Floor");
    auto& box = floor.AddComponent<BoxCollider2D>(Vec2{12, 2});
    // The box has to be on the object first. Its size is read below with no frame in between, so
    // the fitting must happen while this component is being added. At size 5 the width goes from
    // 12 to 5.625.
    floor.AddComponent<BoxCol2WithEqualCamSize>();
    EXPECT_NEAR(box.size().x, 2 * screen.rightEdge, EPS);
    EXPECT_FLOAT_EQ(box.size().y, 2);
  }
}

TEST_F(FittingTest, PackageMovesLeftAsTheScreenGetsWiderAlwaysAtTheSameHeight) {
  // Larger than any position in the loop, so the first comparison passes.
  float previousX = 1e9f;
  // Ordered from the narrowest screen to the widest, which the comparison with the previous x
  // relies on.
  for (const ScreenCase& screen : {SCREENS[2], SCREENS[0], SCREENS[1]}) {
    SCOPED_TRACE(screen.orthographicSize);
    camera->orthographicSize = screen.orthographicSize;
    GameObject& package = world.CreateObject("Package");
    package.transform().SetPosition({7, 7, 7});
    auto& placer = package.AddComponent<PositionForPackage>();
    Frames(1);
    EXPECT_NEAR(placer.screenBounds.x, screen.rightEdge, EPS);
    EXPECT_NEAR(placer.screenBounds.y, screen.orthographicSize, EPS);
    Vec3 position = package.transform().position();
    // The x is 4.2 less the right edge: 3.075 for size 2, 1.3875 for size 5 and -0.3 for size 8.
    // The start at (7, 7, 7) makes sure that all three coordinates are really written.
    EXPECT_NEAR(position.x, 4.2f - screen.rightEdge, EPS);
    EXPECT_FLOAT_EQ(position.y, 1.33f);
    EXPECT_FLOAT_EQ(position.z, 0);
    EXPECT_LT(position.x, previousX);
    previousX = position.x;
  }
}

TEST_F(FittingTest, HitFilterRefusesWhileTheObjectOrAParentIsInactive) {
  auto& ui = world.AddSystem(std::make_unique<UiSystem>(world));
  GameObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  GameObject& panel = world.CreateObject("Panel", &canvas.transform());
  panel.AddComponent<RectTransform>().Stretch();
  GameObject& element = world.CreateObject("Element", &panel.transform());
  element.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {200, 200});
  auto& image = element.AddComponent<UiImage>();
  auto& filter = element.AddComponent<IgnoreUiRaycastWhenInactive>();
  // The middle of the 540 x 960 screen, where the 200 x 200 element is placed.
  const Vec2 centre{270, 480};

  EXPECT_TRUE(filter.IsRaycastLocationValid(centre));
  EXPECT_EQ(ui.RaycastTopmost(centre), &image);
  // The point does not matter, only the hierarchy's active flags.
  EXPECT_TRUE(filter.IsRaycastLocationValid({-1000, -1000}));

  panel.SetActive(false);
  EXPECT_FALSE(filter.IsRaycastLocationValid(centre));
  EXPECT_EQ(ui.RaycastTopmost(centre), nullptr);
  // The panel comes back before the element is switched off, so the next refusal can only be due
  // to the element's own flag.
  panel.SetActive(true);
  element.SetActive(false);
  EXPECT_FALSE(filter.IsRaycastLocationValid(centre));
  element.SetActive(true);
  EXPECT_TRUE(filter.IsRaycastLocationValid(centre));
}

// ---- DontGoThuroughThings2D ---------------------------------------------------------------------

// What a message delivered: who got it, with which collider's object, and where the runner stood.
struct Delivery {
  std::string receiver;
  std::string argument;
  Vec3 runnerPosition;
};

class MessageRecorder : public ComponentOf<MessageRecorder> {
 public:
  std::vector<Delivery>* deliveries = nullptr;
  Ref<GameObject> runner;
  void Awake() override {
    // The handler reads the list and the runner when a message arrives, so both may be set after
    // the component was added. The list must be set before the first message, because it is used
    // without a null check.
    RegisterMessage(MESSAGE, [this](const std::any& argument) {
      // The pointer form of any_cast gives null for another type instead of throwing. A wrong or
      // null argument is thus recorded as "?" and shows up in the test's comparison.
      auto* collider = std::any_cast<Collider2D*>(&argument);
      Delivery delivery{gameObject().name(), collider && *collider ? (*collider)->gameObject().name() : "?", {}};
      if (GameObject* object = runner.Get()) delivery.runnerPosition = object->transform().position();
      deliveries->push_back(delivery);
    });
  }
};

// Records where the runner stands after its FixedUpdate and before the physics step: it is on an
// object made after the runner, so its FixedUpdate runs later in the same step.
class StepWatcher : public ComponentOf<StepWatcher> {
 public:
  Ref<GameObject> runner;
  std::vector<Vec3> positions;
  // The runner reference is followed unchecked, so it must be set before the first frame and the
  // runner must outlive the watcher's steps.
  void FixedUpdate() override { positions.push_back(runner->transform().position()); }
};

// Counts the trigger-entry hook.
class TriggerCounter : public ComponentOf<TriggerCounter> {
 public:
  std::vector<std::string> entered;
  void OnTriggerEnter2D(Collider2D& other) override { entered.push_back(other.gameObject().name()); }
};

// The ray tests share one order: make the runner, make the obstacles, run a frame to settle the
// starting position, teleport, then run the one frame that is being tested.
class RayStepTest : public FittingTest {
 protected:
  // A dynamic body without gravity at the origin, 1 x 1 (so its smaller half-extent is 0.5).
  DontGoThuroughThings2D& MakeRunner(TriggerTarget target, float fraction = 0) {
    GameObject& object = world.CreateObject("Runner");
    // Stored at once because Obstacle hands this pointer to its recorders; an obstacle made before
    // the runner would not know where the runner stands.
    runner = &object;
    auto& body = object.AddComponent<Rigidbody2D>();
    body.SetGravityScale(0);
    body.SetMass(1);
    object.AddComponent<BoxCollider2D>(Vec2{1, 1});
    object.AddComponent<MessageRecorder>().deliveries = &deliveries;
    object.GetComponent<MessageRecorder>()->runner = Ref<GameObject>(runner);
    // Added after the body and the collider, since it looks for both and measures the collider on
    // creation. The settings below are not needed until the first step.
    auto& step = object.AddComponent<DontGoThuroughThings2D>();
    step.MessageName = MESSAGE;
    step.triggerTarget = target;
    step.momentumTransferFraction = fraction;
    return step;
  }

  GameObject& Obstacle(const std::string& name, float x, bool trigger, bool withBody = false, float mass = 1) {
    GameObject& object = world.CreateObject(name);
    object.transform().SetPosition({x, 0, 0});
    if (withBody) {
      auto& body = object.AddComponent<Rigidbody2D>();
      body.SetGravityScale(0);
      body.SetMass(mass);
    }
    // The box is 0.1 wide, so a ray from the left meets it 0.05 before its centre. With a height
    // of 2 it covers y from -1 to 1.
    object.AddComponent<BoxCollider2D>(Vec2{0.1f, 2}).SetTrigger(trigger);
    auto& recorder = object.AddComponent<MessageRecorder>();
    recorder.deliveries = &deliveries;
    recorder.runner = Ref<GameObject>(runner);
    return object;
  }

  // Moves the runner between two steps as game code would; the next step sees the whole way.
  void Teleport(Vec3 position) { runner->transform().SetPosition(position); }

  GameObject* runner = nullptr;
  std::vector<Delivery> deliveries;
};

TEST_F(RayStepTest, MissingBodyOrColliderIsAnErrorAndSwitchesTheComponentOff) {
  GameObject& noBody = world.CreateObject("NoBody");
  noBody.AddComponent<BoxCollider2D>();
  auto& first = noBody.AddComponent<DontGoThuroughThings2D>();
  GameObject& noCollider = world.CreateObject("NoCollider");
  noCollider.AddComponent<Rigidbody2D>();
  auto& second = noCollider.AddComponent<DontGoThuroughThings2D>();
  EXPECT_FALSE(first.enabled());
  EXPECT_FALSE(second.enabled());
  // One error for each of the two objects. The next check shows that the text also names the
  // object in quotes.
  EXPECT_EQ(log.CountContaining(DontGoThuroughThings2D::MISSING_PARTS_ERROR, /*errorsOnly=*/true), 2);
  EXPECT_EQ(log.CountContaining("'NoBody'", true), 1);
}

TEST_F(RayStepTest, MeasuresTheSmallerHalfExtentOnCreation) {
  GameObject& object = world.CreateObject("Flat");
  // Set before the component is added, because the previous position is taken on creation and no
  // frame runs in this test.
  object.transform().SetPosition({1, 2, 0});
  object.AddComponent<Rigidbody2D>();
  object.AddComponent<BoxCollider2D>(Vec2{3, 0.4f});
  auto& step = object.AddComponent<DontGoThuroughThings2D>();
  // The half-extents of a 3 x 0.4 box are 1.5 and 0.2; the smaller one is kept, along with its
  // square, 0.04.
  EXPECT_NEAR(step.minimumExtent, 0.2f, EPS);
  EXPECT_NEAR(step.sqrMinimumExtent, 0.04f, EPS);
  EXPECT_EQ(step.previousPosition, (Vec2{1, 2}));
  EXPECT_EQ(step.MessageName, "OnTriggerEnter2D");
  EXPECT_EQ(step.triggerTarget, TriggerTarget::Both);
  EXPECT_EQ(step.hitLayers, ALL_LAYERS);
}

TEST_F(RayStepTest, CastsOnlyForAMoveLongerThanTheSmallerHalfExtent) {
  struct MoveCase {
    float distance;
    bool casts;
  };
  // The trigger sits inside the way; a move of exactly the half-extent (0.5) casts no ray.
  for (MoveCase move : {MoveCase{0.5f, false}, MoveCase{0.4f, false}, MoveCase{0.5001f, true}, MoveCase{2, true}}) {
    SCOPED_TRACE(move.distance);
    deliveries.clear();
    // The camera is kept because the fixture holds a pointer to it. Everything else goes, and a
    // frame runs before the next scene is built, so no case meets the runner or zone of the one
    // before.
    for (GameObject* old : world.Objects()) {
      if (old != &camera->gameObject()) world.Destroy(*old);
    }
    Frames(1);
    auto& step = MakeRunner(TriggerTarget::Self);
    // Covers x from 0.25 to 0.35, so even the shortest move, 0.4, goes right across it. A missing
    // delivery therefore means that no ray was cast, not that the ray missed.
    Obstacle("Zone", 0.3f, /*trigger=*/true);
    Frames(1);
    EXPECT_FLOAT_EQ(step.minimumExtent, 0.5f);
    Teleport({move.distance, 0, 0});
    Frames(1);
    EXPECT_EQ(deliveries.size(), move.casts ? 1u : 0u);
  }
}

struct TargetCase {
  TriggerTarget target;
  std::vector<std::string> receivers;  // in order of delivery
};

TEST_F(RayStepTest, MessagesGoToTheTriggerForOtherAndToItselfForEveryHitForSelf) {
  // For Both, the wall is hit first and tells the runner alone, as it is no trigger. At the zone
  // the trigger is told before the runner, which gives Runner, Zone, Runner.
  const TargetCase cases[] = {
      {TriggerTarget::None, {}},
      {TriggerTarget::Self, {"Runner", "Runner"}},
      {TriggerTarget::Other, {"Zone"}},
      {TriggerTarget::Both, {"Runner", "Zone", "Runner"}},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.target));
    deliveries.clear();
    for (GameObject* old : world.Objects()) {
      if (old != &camera->gameObject()) world.Destroy(*old);
    }
    Frames(1);
    MakeRunner(c.target);
    Obstacle("Wall", 1, /*trigger=*/false);
    Obstacle("Zone", 2, /*trigger=*/true);
    Frames(1);
    Teleport({3, 0, 0});
    Frames(1);
    std::vector<std::string> receivers;
    for (const Delivery& delivery : deliveries) receivers.push_back(delivery.receiver);
    EXPECT_EQ(receivers, c.receivers);
    for (const Delivery& delivery : deliveries) {
      if (delivery.receiver == "Runner") {
        // Its own object gets the collider that was hit, while it stands at the hit point.
        float face = delivery.argument == "Wall" ? 0.95f : 1.95f;
        EXPECT_NEAR(delivery.runnerPosition.x, face, EPS) << delivery.argument;
        EXPECT_NEAR(delivery.runnerPosition.y, 0, EPS);
      } else {
        EXPECT_EQ(delivery.argument, "Runner");
        // The zone also sees the runner at the hit point, 2 - 0.05 = 1.95, so the runner is moved
        // there before either side is told.
        EXPECT_NEAR(delivery.runnerPosition.x, 1.95f, EPS);
      }
    }
  }
}

TEST_F(RayStepTest, EndsEveryStepWhereItStartedItZIncluded) {
  MakeRunner(TriggerTarget::Both);
  Obstacle("Wall", 1, false);
  Obstacle("Zone", 2, true);
  auto& watcher = world.CreateObject("Watcher").AddComponent<StepWatcher>();
  watcher.runner = Ref<GameObject>(runner);
  Frames(1);
  Teleport({3, 0.25f, 0.7f});
  Frames(1);
  // Without a delivery the runner might never have been moved to a hit point, and finding it at
  // its end position would prove nothing.
  ASSERT_FALSE(deliveries.empty());
  ASSERT_EQ(watcher.positions.size(), 2u);
  // Compared exactly, without a tolerance: the position has to be put back as it was, including
  // the z that a 2D hit point does not carry.
  EXPECT_EQ(watcher.positions.back(), (Vec3{3, 0.25f, 0.7f}));
  EXPECT_EQ(runner->GetComponent<DontGoThuroughThings2D>()->previousPosition, (Vec2{3, 0.25f}));
}

TEST_F(RayStepTest, ImpulsesForFractionsOneHalfAndNone) {
  struct FractionCase {
    float fraction;
    float hitVelocityX;  // of the body that was hit, mass 2, after the runner (mass 1, 10 units/s) passed
  };
  // Apart from fraction 0, which gives no impulse, the values fit (2 * fraction - 1) * 10 / 2,
  // momentum 10 shared over mass 2. Fraction 1 gives 5, 0.5 gives 0 and 0.25 gives -2.5, a pull
  // backwards.
  const FractionCase cases[] = {{1, 5}, {0.5f, 0}, {0, 0}, {0.25f, -2.5f}};
  for (const FractionCase& c : cases) {
    SCOPED_TRACE(c.fraction);
    for (GameObject* old : world.Objects()) {
      if (old != &camera->gameObject()) world.Destroy(*old);
    }
    Frames(1);
    MakeRunner(TriggerTarget::None, c.fraction);
    // Spans x from 1.45 to 1.55. The runner covers -0.5 to 0.5 before the jump and 2.5 to 3.5
    // after it, so the bodies never touch and the velocity change comes from the ray step alone.
    GameObject& target = Obstacle("Target", 1.5f, /*trigger=*/false, /*withBody=*/true, /*mass=*/2);
    Frames(1);
    Teleport({3, 0, 0});
    // Set after the settling frame, or the body would already have drifted. The impulse follows
    // this velocity and not the jump, which would count as 3 / 0.02 = 150 units/s.
    runner->GetComponent<Rigidbody2D>()->SetVelocity({10, 0});
    Frames(1);
    Vec2 hitVelocity = target.GetComponent<Rigidbody2D>()->velocity();
    EXPECT_NEAR(hitVelocity.x, c.hitVelocityX, 1e-3f);
    EXPECT_NEAR(hitVelocity.y, 0, 1e-3f);
    // The runner keeps its own velocity.
    EXPECT_NEAR(runner->GetComponent<Rigidbody2D>()->velocity().x, 10, 1e-3f);
  }
}

TEST_F(RayStepTest, SeesOnlyItsLayersAndSkipsItsOwnCollider) {
  auto& step = MakeRunner(TriggerTarget::Self);
  // The mask is 16, bit 4 alone. Layer 3 has the value 8 and is left out, so the nearer zone at x
  // = 1 neither reports nor blocks the one behind it.
  step.hitLayers = 1 << 4;
  GameObject& hidden = Obstacle("Hidden", 1, true);
  hidden.SetLayer(3);
  GameObject& seen = Obstacle("Seen", 2, true);
  seen.SetLayer(4);
  Frames(1);
  Teleport({3, 0, 0});
  Frames(1);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].argument, "Seen");
}

TEST_F(RayStepTest, TheDefaultMessageIsTheTriggerEntryOfBothSides) {
  GameObject& object = world.CreateObject("Runner");
  runner = &object;
  object.AddComponent<Rigidbody2D>().SetGravityScale(0);
  object.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f});
  auto& ownHook = object.AddComponent<TriggerCounter>();
  // Message name and target stay at their defaults here, so the ray step has to reach the ordinary
  // trigger hooks on both objects.
  object.AddComponent<DontGoThuroughThings2D>();
  GameObject& zone = world.CreateObject("DeathZone");
  zone.transform().SetPosition({0, -3, 0});
  // The zone covers y from -3.25 to -2.75, while the 0.2 wide runner stands at 0 and then at -6,
  // clear of it both times.
  zone.AddComponent<BoxCollider2D>(Vec2{4, 0.5f}).SetTrigger(true);
  auto& zoneHook = zone.AddComponent<TriggerCounter>();
  Frames(1);
  // Straight through the zone within one step: the physics never sees them overlap.
  Teleport({0, -6, 0});
  Frames(1);
  // Comparing the whole list also catches a second delivery of the same entry.
  EXPECT_EQ(ownHook.entered, std::vector<std::string>{"DeathZone"});
  EXPECT_EQ(zoneHook.entered, std::vector<std::string>{"Runner"});
}

}  // namespace
}  // namespace bq::test
