// Draggable scene objects: the stored placement record, restoring and storing it, the zoom and
// drawing order of a press, the drag's limits, panning the camera rig and the no-stay zones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Input.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/platform/Settings.h"
#include "engine/ui/PointerEvents.h"
#include "helpers_fixture.h"
#include "pieces/MObjectSave.h"
#include "pieces/ObjectDragger.h"

namespace bq::test {
namespace {

constexpr float EPS = 1e-4f;
// Length of one simulated frame, in seconds. The slide test's expected fall is worked out for this
// length, so changing it alone would break those numbers.
constexpr float FRAME = 1.0f / 60.0f;

TEST(MObjectSave, JsonKeepsTheMembersInOrderAndReadsBackTheSameRecord) {
  MObjectSave record{"Gnome", -1.25f, -2.4f, 0.5f, "Foreground", 7};
  std::string text = record.ToJson();
  std::size_t last = 0;
  // The quotes are part of each search text, so "x" can't match a letter inside another name. The
  // search starts from the beginning every time, and a member written out of order shows up as a
  // position below the previous one.
  for (const char* member : {"\"name\"", "\"x\"", "\"y\"", "\"z\"", "\"sortingLayerName\"", "\"sortingLayerOrder\""}) {
    std::size_t at = text.find(member);
    ASSERT_NE(at, std::string::npos) << member;
    EXPECT_GE(at, last) << member;
    last = at;
  }
  EXPECT_EQ(MObjectSave::FromJson(text), record);
  // Awkward values survive too.
  MObjectSave odd{"Cat \"Tom\"", 1e-7f, -123456.78f, 3.3333333f, "", -2147483647};
  // The comparison is exact, so the text has to escape the quotes in the name and carry enough
  // digits for each float to read back as the same value. An empty layer name must also come back
  // empty.
  EXPECT_EQ(MObjectSave::FromJson(odd.ToJson()), odd);
}

// Text that isn't a JSON object gives a default record. Inside an object each member stands alone:
// with a number for the name and a string for x, both keep their defaults while the order 3 is
// still read. 99999999999 doesn't fit a 32-bit int, so the order stays 0 instead of wrapping.
TEST(MObjectSave, MissingOrMalformedMembersKeepTheDefaults) {
  struct ReadCase {
    const char* text;
    MObjectSave expected;
  };
  const ReadCase cases[] = {
      {"", {}},
      {"not json", {}},
      {"[1, 2]", {}},
      {R"({"name":"Pot","y":2})", {"Pot", 0, 2, 0, "", 0}},
      {R"({"name":5,"x":"left","sortingLayerOrder":3})", {"", 0, 0, 0, "", 3}},
      {R"({"sortingLayerOrder":99999999999})", {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MObjectSave::FromJson(c.text), c.expected);
  }
}

// A scene with the settings store in a folder of its own, input, physics, a main camera and the
// camera rig at (0, 0, -10), orthographic size 5 (the screen spans x -2.8125..2.8125, y -5..5).
class DraggerTest : public ::testing::Test {
 protected:
  DraggerTest() : folder("binquake-dragger") { Build(); }

  // Also called by a test after it resets the world, to play a second run of the program. The
  // folder is kept, so the new settings store opens the same path, and every raw pointer is set
  // again because the old ones died with the old world.
  void Build() {
    world = std::make_unique<World>(5);
    settings = &world->AddSystem(std::make_unique<Settings>(folder.path));
    input = &world->AddSystem(std::make_unique<Input>(*world));
    physics = &world->AddSystem(std::make_unique<PhysicsWorld>(*world));
    GameObject& cameraObject = world->CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 0, -10});
    camera = &cameraObject.AddComponent<Camera>();
    // Created under the name the dragger declares for its rig; after set-up the dragger's cmCamera
    // refers to this component.
    GameObject& rigObject = world->CreateObject(ObjectDragger::CAMERA_RIG_NAME);
    rigObject.transform().SetPosition({0, 0, -10});
    rig = &rigObject.AddComponent<VirtualCamera>();
  }

  // A sprite of the given world size at 100 pixels per unit.
  static Sprite SpriteOfSize(Vec2 size) {
    // The pixel size is cut to whole numbers, so sizes should be multiples of 0.01: 0.5 gives 50
    // pixels, which is again 0.5 units wide.
    Sprite sprite;
    sprite.texture =
        std::make_shared<Texture>(Image(static_cast<int>(size.x * 100), static_cast<int>(size.y * 100), 4));
    return sprite;
  }

  // The renderer gets its sprite, layer and order before the dragger is added, as set-up reads all
  // three. Tests change the dragger's options on the returned reference before they run the first
  // frame.
  ObjectDragger& Draggable(const std::string& name = "Gnome", Vec3 position = {0, -2, 0}, Vec2 size = {0.5f, 0.5f}) {
    GameObject& object = world->CreateObject(name);
    object.transform().SetPosition(position);
    auto& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite = SpriteOfSize(size);
    renderer.sortingLayerName = "Default";
    renderer.sortingOrder = 2;
    return object.AddComponent<ObjectDragger>();
  }

  // The box is centred at center plus offset, not at center. As a trigger it reports overlaps but
  // pushes nothing, so it can't disturb a drag inside it.
  GameObject& Bounds(Vec2 center, Vec2 size, Vec2 offset = {}) {
    GameObject& object = world->CreateObject("Bounds");
    object.transform().SetPosition({center.x, center.y, 0});
    auto& box = object.AddComponent<BoxCollider2D>(size);
    box.SetOffset(offset);
    box.SetTrigger(true);
    return object;
  }

  Vec2 Screen(Vec2 worldPoint) const { return camera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0}).xy(); }
  void Finger(int id, TouchPhase phase, Vec2 worldPoint) { input->InjectTouch(id, phase, Screen(worldPoint)); }
  void Frames(int count = 1) {
    for (int frame = 0; frame < count; ++frame) world->Frame(FRAME);
  }
  // A finger goes down on the object and presses it, as its pointer-down entry would; then one
  // frame whose drag step takes the grab offset.
  void Press(ObjectDragger& dragger, Vec2 at) {
    Finger(0, TouchPhase::Began, at);
    Frames();
    dragger.OnTouched();
    Frames();
  }
  static Vec2 PositionOf(const ObjectDragger& dragger) { return dragger.transform().position().xy(); }

  // Members are destroyed in reverse order, so the world and its settings store go before the log
  // and the folder they work with. The raw pointers below own nothing; the world owns what they
  // point to.
  TestFolder folder;
  HelperLog log;
  std::unique_ptr<World> world;
  Settings* settings = nullptr;
  Input* input = nullptr;
  PhysicsWorld* physics = nullptr;
  Camera* camera = nullptr;
  VirtualCamera* rig = nullptr;
};

TEST_F(DraggerTest, SetUpRegistersReleaseBeforePressAndAddsACollider) {
  ObjectDragger& dragger = Draggable();
  Frames();
  auto* events = dragger.gameObject().GetComponent<PointerEvents>();
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(events->entries().size(), 2u);
  EXPECT_EQ(events->entries()[0].type, PointerEntryType::PointerUp);
  EXPECT_EQ(events->entries()[1].type, PointerEntryType::PointerDown);
  EXPECT_NE(dragger.gameObject().GetComponent<PolygonCollider2D>(), nullptr);
  EXPECT_EQ(dragger.cmCamera.Get(), rig);
  EXPECT_EQ(dragger.sortingLayerBeforDrag, "Default");
  EXPECT_EQ(dragger.orderLayerBeforDrag, 2);
  // Half the width of the 0.5 sprite: the stored bounds are half-extents, the amount by which the
  // drag limits are drawn in.
  EXPECT_NEAR(dragger.spriteBounds.x, 0.25f, EPS);

  // The pointer entries work the press and release.
  events->OnPointerDown({});
  EXPECT_TRUE(dragger.isTouching);
  events->OnPointerUp({});
  EXPECT_FALSE(dragger.isTouching);

  // An object that has its own pointer events and a box keeps them as they are.
  ObjectDragger& other = Draggable("Cat");
  // Both components are added before the first frame, so set-up finds them. It then adds neither
  // pointer entries nor a polygon collider.
  other.gameObject().AddComponent<PointerEvents>();
  other.gameObject().AddComponent<BoxCollider2D>();
  Frames();
  EXPECT_TRUE(other.gameObject().GetComponent<PointerEvents>()->entries().empty());
  EXPECT_EQ(other.gameObject().GetComponent<PolygonCollider2D>(), nullptr);
}

TEST_F(DraggerTest, ReleaseStoresThePlacementAndTheNextStartRestoresIt) {
  ObjectDragger& dragger = Draggable();
  dragger.UseObjectSaver = SaveObject::yes;
  // The box reaches 2.5 by 4.5 from the origin, or 2.25 by 4.25 once half the sprite is taken off.
  // The drag to (1, -3) is therefore not clamped, and the stored position equals the finger's.
  dragger.objectBounder = Ref<GameObject>(&Bounds({0, 0}, {5, 9}));
  Frames();
  Press(dragger, {0, -2});
  Finger(0, TouchPhase::Moved, {1, -3});
  Frames();
  auto& renderer = *dragger.gameObject().GetComponent<SpriteRenderer>();
  // Changed in the middle of the press, so the record shows that a release stores the renderer's
  // values of that moment and not the ones noted at set-up.
  renderer.sortingLayerName = "Foreground";
  renderer.sortingOrder = 9;
  dragger.OnUntouched();
  // The release must also write the store to its file, because the second world below can learn
  // the placement only from there.
  EXPECT_FALSE(settings->HasUnsavedChanges());
  MObjectSave stored = MObjectSave::FromJson(settings->GetString("Gnome"));
  EXPECT_EQ(stored, (MObjectSave{"Gnome", 1, -3, 0, "Foreground", 9}));

  // A new run reads the store from its file.
  world.reset();
  Build();
  // Created with the default position, layer and order, and without setting UseObjectSaver. The
  // values checked below can therefore come only from the stored record.
  ObjectDragger& again = Draggable();
  Frames();
  EXPECT_NEAR(PositionOf(again).x, 1, EPS);
  EXPECT_NEAR(PositionOf(again).y, -3, EPS);
  EXPECT_EQ(again.gameObject().GetComponent<SpriteRenderer>()->sortingLayerName, "Foreground");
  EXPECT_EQ(again.gameObject().GetComponent<SpriteRenderer>()->sortingOrder, 9);
  // The order to return to after a drag is noted after the restore: 9 from the record, not the 2
  // the object was created with.
  EXPECT_EQ(again.orderLayerBeforDrag, 9);
}

// The key finds the record, but the name inside it decides. The record under Gnome is named Cat
// and is ignored as a whole. The garbage under Cat reads as a default record with an empty name,
// which matches no object here. Pot has no record at all.
TEST_F(DraggerTest, AStoredPlacementRestoresOnlyAnObjectOfItsName) {
  settings->SetString("Gnome", MObjectSave{"Cat", 2, 2, 0, "Foreground", 4}.ToJson());
  settings->SetString("Cat", "garbage");
  ObjectDragger& gnome = Draggable("Gnome");
  ObjectDragger& cat = Draggable("Cat", {1, -2, 0});
  ObjectDragger& pot = Draggable("Pot", {-1, -2, 0});
  Frames();
  EXPECT_EQ(PositionOf(gnome), (Vec2{0, -2}));
  EXPECT_EQ(gnome.gameObject().GetComponent<SpriteRenderer>()->sortingOrder, 2);
  EXPECT_EQ(PositionOf(cat), (Vec2{1, -2}));
  EXPECT_EQ(PositionOf(pot), (Vec2{-1, -2}));
}

TEST_F(DraggerTest, ZoomWhilePressedAndNothingWhileTheRigIsZoomedOut) {
  ObjectDragger& dragger = Draggable();
  dragger.draggingZoomFactor = 2;
  dragger.UseObjectSaver = SaveObject::yes;
  Frames();
  Press(dragger, {0, -2});
  EXPECT_EQ(dragger.transform().localScale(), (Vec3{2, 2, 2}));
  dragger.OnUntouched();
  EXPECT_EQ(dragger.transform().localScale(), (Vec3{1, 1, 1}));
  EXPECT_TRUE(settings->HasKey("Gnome"));
  // The first release stored a record. It is removed so that the later check for the key shows
  // whether the release in the zoomed-out view stored one.
  settings->DeleteKey("Gnome");

  rig->lens.orthographicSize = 14.5f;
  dragger.OnTouched();
  EXPECT_FALSE(dragger.isTouching);
  EXPECT_EQ(dragger.transform().localScale(), (Vec3{1, 1, 1}));
  // Set by hand because the press above was refused. At size 14.5 the release is refused as well:
  // the flag stays set and nothing is stored.
  dragger.isTouching = true;
  dragger.OnUntouched();
  EXPECT_TRUE(dragger.isTouching);
  EXPECT_FALSE(settings->HasKey("Gnome"));

  // At the limit itself presses count.
  rig->lens.orthographicSize = 14;
  dragger.OnTouched();
  EXPECT_TRUE(dragger.isTouching);
}

// A factor of 0 used as a plain multiplier would shrink the object to nothing, and no division
// could bring it back. Three presses in a row would also show a scale that drifts a little each
// time.
TEST_F(DraggerTest, ZoomFactorsOneAndZeroLeaveTheScale) {
  for (float factor : {1.0f, 0.0f}) {
    ObjectDragger& dragger = Draggable("Zoom" + std::to_string(factor));
    dragger.draggingZoomFactor = factor;
    Frames();
    for (int press = 0; press < 3; ++press) {
      dragger.OnTouched();
      EXPECT_EQ(dragger.transform().localScale(), (Vec3{1, 1, 1}));
      dragger.OnUntouched();
      EXPECT_EQ(dragger.transform().localScale(), (Vec3{1, 1, 1}));
    }
  }
}

TEST_F(DraggerTest, ForegroundOrderWhilePressedAndRestoredOnRelease) {
  ObjectDragger& dragger = Draggable();
  dragger.moveToForeground = true;
  dragger.sortingOrder = 50;
  Frames();
  auto& renderer = *dragger.gameObject().GetComponent<SpriteRenderer>();
  dragger.OnTouched();
  EXPECT_EQ(renderer.sortingOrder, 50);
  EXPECT_EQ(renderer.sortingLayerName, "Default");
  dragger.OnUntouched();
  EXPECT_EQ(renderer.sortingOrder, 2);

  // The order is back at 2 here, so the next press raises it to 50 again; with resetToLayer off,
  // the release leaves it there.
  dragger.resetToLayer = false;
  dragger.OnTouched();
  dragger.OnUntouched();
  EXPECT_EQ(renderer.sortingOrder, 50);
}

TEST_F(DraggerTest, DragKeepsTheWholeSpriteInsideTheBoundingBox) {
  // The box spans x -1.5..2.5 (offset 0.5) and y -4..-2; the sprite is 0.5 x 0.5.
  GameObject& bounds = Bounds({0, -3}, {4, 2}, {0.5f, 0});
  struct DragCase {
    Vec2 finger;
    Vec2 expected;
  };
  // With half the sprite (0.25) taken off each side, the object's centre may move in x from -1.25
  // to 2.25 and in y from -3.75 to -2.25.
  const DragCase cases[] = {
      {{0.3f, -2.9f}, {0.3f, -2.9f}},  // inside: follows the finger
      {{9, -3}, {2.25f, -3}},          // right edge minus half the sprite
      {{-9, -3}, {-1.25f, -3}},       {{0, 9}, {0, -2.25f}}, {{0, -9}, {0, -3.75f}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.finger.x << ", " << c.finger.y);
    ObjectDragger& dragger = Draggable("Gnome", {0, -3, 0.5f});
    dragger.objectBounder = Ref<GameObject>(&bounds);
    Frames();
    // Grabbed 0.1 to the right of its centre: the grab offset is kept while it moves.
    Press(dragger, {0.1f, -3});
    // The case names where the object should go, so the 0.1 between grab point and centre is
    // added: a finger at 0.4 puts the centre at 0.3.
    Finger(0, TouchPhase::Moved, {c.finger.x + 0.1f, c.finger.y});
    Frames();
    EXPECT_NEAR(PositionOf(dragger).x, c.expected.x, EPS);
    EXPECT_NEAR(PositionOf(dragger).y, c.expected.y, EPS);
    // The drag changes x and y only; an object's depth must survive it.
    EXPECT_FLOAT_EQ(dragger.transform().position().z, 0.5f);
    Finger(0, TouchPhase::Ended, c.finger);
    // One frame handles the ended touch and the next runs without it. A finger left in the list
    // would change which touch the next case's press picks.
    Frames(2);
    world->Destroy(dragger.gameObject());
    Frames();
  }
}

TEST_F(DraggerTest, WithOnlyABackgroundTheFingerStaysInsideItAroundTheOrigin) {
  GameObject& background = world->CreateObject(ObjectDragger::BACKGROUND_NAME);
  background.transform().SetPosition({5, 5, 0});  // its place does not matter, only its size
  background.AddComponent<SpriteRenderer>().sprite = SpriteOfSize({4, 6});
  // No bounding object is set, so the background's size gives the limits. They hold the finger's
  // point and not the sprite: with its centre at 1.8, the sprite's right edge lies at 2.05, past
  // the limit of 2.
  ObjectDragger& dragger = Draggable("Gnome", {0, 0, 0});
  Frames();
  Press(dragger, {0.2f, 0});
  Finger(0, TouchPhase::Moved, {2.8f, -4.9f});
  Frames();
  // The finger's point is held to x <= 2, y >= -3; the grab offset (-0.2) is added back.
  EXPECT_NEAR(PositionOf(dragger).x, 1.8f, EPS);
  EXPECT_NEAR(PositionOf(dragger).y, -3, EPS);
}

TEST_F(DraggerTest, WithoutTouchesAPressEndsInTheSameFrameAndKeepsItsZoom) {
  ObjectDragger& dragger = Draggable();
  dragger.draggingZoomFactor = 1.5f;
  Frames();
  dragger.OnTouched();  // a press with no touch at all (a mouse without touch emulation)
  EXPECT_EQ(dragger.touchFinger, -1);
  // The drag step ends the press by itself and doesn't go through OnUntouched, which is why the
  // 1.5 zoom is still there afterwards.
  Frames();
  EXPECT_FALSE(dragger.isTouching);
  EXPECT_FALSE(dragger.hasTouchFingerDefined);
  EXPECT_TRUE(dragger.isFirstFrame);
  EXPECT_EQ(PositionOf(dragger), (Vec2{0, -2}));
  EXPECT_NEAR(dragger.transform().localScale().x, 1.5f, EPS);
}

TEST_F(DraggerTest, AMissingTouchAtTheChosenIndexIsLoggedAndSkipsTheMove) {
  ObjectDragger& dragger = Draggable();
  dragger.objectBounder = Ref<GameObject>(&Bounds({0, 0}, {5, 9}));
  Frames();
  Finger(0, TouchPhase::Began, {-2, 0});
  Finger(1, TouchPhase::Began, {0, -2});
  Frames();
  dragger.OnTouched();
  // The press keeps an index into the touch list, here that of the last touch. Once finger 1 is
  // gone the list holds one touch, so index 1 points past its end.
  EXPECT_EQ(dragger.touchFinger, 1);
  Frames();
  Finger(1, TouchPhase::Ended, {0, -2});
  Frames(2);  // the Ended frame, then finger 1 is gone
  ASSERT_EQ(input->touchCount(), 1);
  // Cleared because the frames just run may already have logged the same line; the count below is
  // for one frame only.
  log.Clear();
  Vec2 before = PositionOf(dragger);
  Finger(0, TouchPhase::Moved, {-1, -1});
  Frames();
  EXPECT_EQ(log.Count("---null for finger touchIndex out of bounds."), 1);
  EXPECT_TRUE(dragger.isTouching);
  EXPECT_EQ(PositionOf(dragger), before);
}

TEST_F(DraggerTest, DraggingNearTheViewsEdgePansTheRig) {
  struct PanCase {
    Vec2 object;
    Vec3 rigAfter;
  };
  // Half the orthographic size (2.5) on both axes; the rig moves by 0.02 of the distance.
  const PanCase cases[] = {
      {{2, -2}, {0.04f, 0, -10}},       // 2 + 0.85 >= 2.5
      {{-1.7f, 0}, {-0.034f, 0, -10}},  // -1.7 - 0.85 <= -2.5
      {{1, 2.45f}, {0, 0.049f, -10}},   // 2.45 + 0.08 >= 2.5
      {{1, -1}, {0, 0, -10}},
  };
  for (const PanCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.object.x << ", " << c.object.y);
    // Each case moves the rig, and both the edge test and the distance are measured from it, so it
    // has to start at the origin again.
    rig->transform().SetPosition({0, 0, -10});
    ObjectDragger& dragger = Draggable("Gnome", {c.object.x, c.object.y, 0});
    dragger.panWithObject = true;
    Frames();
    // Only the second of the two frames runs with the object pressed, so the rig pans once: 0.02 *
    // 2 = 0.04 in the first case. The axes are tested separately, so the third case moves the rig
    // in y but not in x.
    Press(dragger, c.object);
    Vec3 rigAt = rig->transform().position();
    EXPECT_NEAR(rigAt.x, c.rigAfter.x, EPS);
    EXPECT_NEAR(rigAt.y, c.rigAfter.y, EPS);
    EXPECT_FLOAT_EQ(rigAt.z, -10);
    Finger(0, TouchPhase::Ended, c.object);
    Frames(2);
    world->Destroy(dragger.gameObject());
    Frames();
  }
}

TEST_F(DraggerTest, SlidesOutOfNoStayZonesTheUpwardProbeOnlyWhenNotPressed) {
  auto zone = [&](Vec2 center, Vec2 size, bool tagged = true, int layer = ObjectDragger::NOT_STAY_ZONE_LAYER) {
    GameObject& object = world->CreateObject("Zone");
    object.SetLayer(layer);
    if (tagged) object.SetTag(ObjectDragger::NOT_STAY_ZONE);
    object.transform().SetPosition({center.x, center.y, 0});
    object.AddComponent<BoxCollider2D>(size).SetTrigger(true);
    return &object;
  };
  struct SlideCase {
    const char* what;
    Vec2 zoneCenter, zoneSize;
    bool tagged;
    int layer;
    bool pressed;
    float fall;  // per frame at 60 frames per second
  };
  // The fall in one frame: 1.5 * 4 / 60 = 0.1 units.
  const float step = 1.5f * (4.0f / 60.0f);
  // The near zones begin 0.05 from the object's centre: 0.3 less half of 0.5. The one out of reach
  // begins at 0.25. A press switches off the upward probe but not the one to the right. A zone
  // needs both the tag and the right layer to count.
  const SlideCase cases[] = {
      {"zone just above", {0, 0.3f}, {1, 0.5f}, true, 10, false, step},
      {"zone just above, pressed", {0, 0.3f}, {1, 0.5f}, true, 10, true, 0},
      {"zone just to the right", {0.3f, 0}, {0.5f, 1}, true, 10, false, step},
      {"zone just to the right, pressed", {0.3f, 0}, {0.5f, 1}, true, 10, true, step},
      {"untagged zone", {0, 0.3f}, {1, 0.5f}, false, 10, false, 0},
      {"zone on another layer", {0, 0.3f}, {1, 0.5f}, true, 6, false, 0},
      {"zone out of reach", {0, 0.5f}, {1, 0.5f}, true, 10, false, 0},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* made = zone(c.zoneCenter, c.zoneSize, c.tagged, c.layer);
    ObjectDragger& dragger = Draggable("Pot", {0, 0, 0});
    Frames();
    // Switched on only after the set-up frame, so the object hasn't slid yet when its starting
    // height is read and the difference covers exactly one frame.
    dragger.useNotStayZones = true;
    float before = PositionOf(dragger).y;
    // Pressed during this frame's update (the drag step after it ends the press: no touches).
    dragger.isTouching = c.pressed;
    Frames();
    EXPECT_NEAR(before - PositionOf(dragger).y, c.fall, EPS);
    world->Destroy(dragger.gameObject());
    world->Destroy(*made);
    Frames();
  }
}

TEST_F(DraggerTest, NoStayTriggersAreCountedAndLogged) {
  ObjectDragger& dragger = Draggable();
  Frames();
  // Here the zone is recognised by its object's name, and no tag is set; the probes in the test
  // above go by tag and layer.
  GameObject& zone = world->CreateObject(ObjectDragger::NOT_STAY_ZONE);
  auto& zoneCollider = zone.AddComponent<BoxCollider2D>();
  GameObject& other = world->CreateObject("Puddle");
  auto& otherCollider = other.AddComponent<BoxCollider2D>();
  // The callbacks are called directly, without physics. The counter is logged after it changes:
  // two entries log 1 and 2, and the exit logs 1 again. The other object neither counts nor logs.
  dragger.OnTriggerEnter2D(zoneCollider);
  dragger.OnTriggerEnter2D(zoneCollider);
  dragger.OnTriggerEnter2D(otherCollider);
  EXPECT_EQ(dragger.inNotStayZoneCounter, 2);
  dragger.OnTriggerExit2D(zoneCollider);
  dragger.OnTriggerExit2D(otherCollider);
  EXPECT_EQ(dragger.inNotStayZoneCounter, 1);
  EXPECT_EQ(log.Count("onTrigger Enter: NotStayZonecounter: 1"), 1);
  EXPECT_EQ(log.Count("onTrigger Enter: NotStayZonecounter: 2"), 1);
  EXPECT_EQ(log.Count("onTrigger Exit: NotStayZonecounter: 1"), 1);
  EXPECT_EQ(log.CountContaining("Puddle"), 0);
}

TEST_F(DraggerTest, DestroyingTheObjectStoresItsPlacement) {
  ObjectDragger& dragger = Draggable("Gnome", {1.5f, -2.5f, 0});
  dragger.UseObjectSaver = SaveObject::yes;
  Frames();
  // No press or release happens here, so the record can come only from the object's destruction,
  // which has to read the position while the transform still exists.
  world->Destroy(dragger.gameObject());
  Frames();
  MObjectSave stored = MObjectSave::FromJson(settings->GetString("Gnome"));
  EXPECT_EQ(stored.name, "Gnome");
  EXPECT_FLOAT_EQ(stored.x, 1.5f);
  EXPECT_FLOAT_EQ(stored.y, -2.5f);
}

}  // namespace
}  // namespace bq::test
