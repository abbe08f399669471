/*
 * Moves a sprite object with the finger that pressed it, limits where it can go and can remember
 * its placement. Start restores the placement, measures the bounds once and hooks up the pointer
 * events. OnTouched and OnUntouched switch isTouching, which LateUpdate reads to run Drag or to
 * reset the state of the press. Update runs the zone slide on its own, and that moves the same
 * transform.
 */
#include "pieces/ObjectDragger.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Log.h"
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
#include "pieces/MObjectSave.h"

namespace bq {
namespace {

// Below the lower limit gives the lower limit, else at most the upper limit (so when the limits
// cross, the lower one wins).
float ClampLowerFirst(float value, float lower, float upper) { return value < lower ? lower : std::min(value, upper); }

Vec3 Scaled(Vec3 scale, float factor) { return {scale.x * factor, scale.y * factor, scale.z * factor}; }

}  // namespace

// ---- set-up ----------------------------------------------------------------------------------

void ObjectDragger::Start() {
  // Comes first so that the sorting layer and order remembered below are the restored ones.
  RestorePlacement();
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) {
    spriteRenderer = Ref<SpriteRenderer>(renderer);
    sortingLayerBeforDrag = renderer->sortingLayerName;
    orderLayerBeforDrag = renderer->sortingOrder;
  }
  background = Ref<GameObject>(world().Find(BACKGROUND_NAME));
  if (GameObject* rig = world().Find(CAMERA_RIG_NAME))
    cmCamera = Ref<VirtualCamera>(rig->GetComponent<VirtualCamera>());

  if (!gameObject().GetComponent<PolygonCollider2D>() && !gameObject().GetComponent<BoxCollider2D>()) {
    gameObject().AddComponent<PolygonCollider2D>();
  }
  if (!gameObject().GetComponent<PointerEvents>()) {
    auto& events = gameObject().AddComponent<PointerEvents>();
    // The handlers hold a Ref and test it on each call, so they do nothing once it no longer
    // yields a dragger.
    Ref<ObjectDragger> self(this);
    events.AddPointerUp([self] {
      if (ObjectDragger* dragger = self.Get()) dragger->OnUntouched();
    });
    events.AddPointerDown([self] {
      if (ObjectDragger* dragger = self.Get()) dragger->OnTouched();
    });
  }
  MeasureShapes();
}

void ObjectDragger::RestorePlacement() {
  Settings* settings = world().TryGet<Settings>();
  const std::string& name = gameObject().name();
  // No store, no key and unreadable text all end as a record without a name, which the name test
  // below rejects before the transform or renderer is touched.
  std::string text = settings && settings->HasKey(name) ? settings->GetString(name) : std::string();
  MObjectSave saved = MObjectSave::FromJson(text);
  objectBounderBounds = {0, 0};
  // The key is the name, and the record names its object: a renamed object starts afresh.
  if (saved.name.empty() || saved.name != name) return;
  transform().SetPosition({saved.x, saved.y, saved.z});
  // Looked up here because Start fills spriteRenderer only after this call.
  if (auto* renderer = gameObject().GetComponent<SpriteRenderer>()) {
    renderer->sortingLayerName = saved.sortingLayerName;
    renderer->sortingOrder = saved.sortingLayerOrder;
  }
}

void ObjectDragger::MeasureShapes() {
  if (GameObject* bounder = objectBounder.Get()) {
    if (auto* box = bounder->GetComponent<BoxCollider2D>()) {
      objectBounderBounds = box->bounds().extents.xy();
      objectBounderPos = bounder->transform().position();
      objectBounderOffset = box->offset();
    }
  }
  if (SpriteRenderer* renderer = spriteRenderer.Get()) spriteBounds = renderer->bounds().extents.xy();
  if (GameObject* backgroundObject = background.Get()) {
    if (auto* renderer = backgroundObject->GetComponent<SpriteRenderer>()) {
      backgroundBounds = renderer->bounds().extents.xy();
    }
  }
}

// ---- press and release -----------------------------------------------------------------------

bool ObjectDragger::CanInteract() const {
  float size;
  if (VirtualCamera* rig = cmCamera.Get()) {
    size = rig->lens.orthographicSize;
  } else if (Camera* camera = Camera::Main(world())) {
    size = camera->orthographicSize;
  } else {
    return true;
  }
  // The limit itself still counts: with 14, a size of 14 allows the press and 14.5 does not.
  return size <= cameraSizeForInteraction;
}

void ObjectDragger::OnTouched() {
  if (!CanInteract()) return;
  if (!hasTouchFingerDefined) {
    Input* input = world().TryGet<Input>();
    // Takes the last touch in the list as the pressing finger: with two touches the index is 1. It
    // is kept until LateUpdate clears the flag, so a further press during the drag does not switch
    // fingers.
    touchFinger = (input ? input->touchCount() : 0) - 1;
    hasTouchFingerDefined = true;
  }
  // A zoom factor of 0 would make the object vanish for good (the release divides by it).
  if (draggingZoomFactor != 0) transform().SetLocalScale(Scaled(transform().localScale(), draggingZoomFactor));
  // Must be set before the next call, which chooses between remembering and restoring the drawing
  // order by it.
  isTouching = true;
  MoveToForegroundForDragging();
}

void ObjectDragger::OnUntouched() {
  if (!CanInteract()) return;
  isTouching = false;
  if (draggingZoomFactor != 0) transform().SetLocalScale(Scaled(transform().localScale(), 1.0f / draggingZoomFactor));
  if (UseObjectSaver == SaveObject::yes) StorePlacement();
  MoveToForegroundForDragging();
}

void ObjectDragger::MoveToForegroundForDragging() {
  if (!moveToForeground) return;
  SpriteRenderer* renderer = spriteRenderer.Get();
  if (renderer == nullptr) return;
  // The press remembers order and layer but changes only the order, so the sprite rises within its
  // own sorting layer. With resetToLayer off, the release leaves the dragging order in place.
  if (isTouching) {
    orderLayerBeforDrag = renderer->sortingOrder;
    sortingLayerBeforDrag = renderer->sortingLayerName;
    renderer->sortingOrder = sortingOrder;
  } else if (resetToLayer) {
    renderer->sortingOrder = orderLayerBeforDrag;
    renderer->sortingLayerName = sortingLayerBeforDrag;
  }
}

void ObjectDragger::StorePlacement() {
  Settings* settings = world().TryGet<Settings>();
  if (settings == nullptr) return;
  MObjectSave placement;
  placement.name = gameObject().name();
  Vec3 position = transform().position();
  placement.x = position.x;
  placement.y = position.y;
  placement.z = position.z;
  if (SpriteRenderer* renderer = spriteRenderer.Get()) {
    placement.sortingLayerName = renderer->sortingLayerName;
    placement.sortingLayerOrder = renderer->sortingOrder;
  }
  settings->SetString(placement.name, placement.ToJson());
  settings->Save();
}

void ObjectDragger::OnDestroy() { OnUntouched(); }

// ---- drag --------------------------------------------------------------------------------------

void ObjectDragger::LateUpdate() {
  Input* input = world().TryGet<Input>();
  // Only the flag falls here; scale, drawing order and saving are handled in OnUntouched.
  if (input == nullptr || input->touchCount() == 0) isTouching = false;
  if (!isTouching) {
    // Readies the next press: it may pick a new finger, and Drag will measure a new grab offset.
    hasTouchFingerDefined = false;
    isFirstFrame = true;
    return;
  }
  Drag();
}

void ObjectDragger::Drag() {
  // LateUpdate has already checked that Input exists. If the index finds no touch, the object
  // stays put for this frame while the press goes on.
  Result<Touch> touch = world().Get<Input>().TryGetTouch(touchFinger);
  if (!touch) {
    Log::Info("---null for finger touch" + touch.ErrorMessage());
    return;
  }
  Camera* camera = Camera::Main(world());
  if (camera == nullptr) return;
  Vec2 screen = touch.Value().position;
  // The grab offset is taken once per press and added back each frame, so the object does not jump
  // to centre itself on the finger: an object at x 3 grabbed at 3.4 gives delta.x -0.4.
  if (isFirstFrame) {
    delta = transform().position() - camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    isFirstFrame = false;
  }
  if (panWithObject) PanCameraRig();

  Vec3 point = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  if (background && !objectBounder) {
    // The background bounds the finger's point around the world origin.
    point.x = ClampLowerFirst(point.x, -backgroundBounds.x, backgroundBounds.x);
    point.y = ClampLowerFirst(point.y, -backgroundBounds.y, backgroundBounds.y);
  } else {
    // The whole sprite stays inside the bounding box once the grab offset is added back.
    Vec2 center = objectBounderPos.xy() + objectBounderOffset;
    // With centre 0, box half-width 5, sprite half-width 1 and delta.x 0.5 the point may run from
    // -4.5 to 3.5. Adding delta puts the object between -4 and 4, its edges at most at -5 and 5. A
    // sprite wider than the box makes the limits cross, and the left one wins.
    point.x = ClampLowerFirst(point.x, center.x - objectBounderBounds.x + spriteBounds.x - delta.x,
                              center.x + objectBounderBounds.x - spriteBounds.x - delta.x);
    point.y = ClampLowerFirst(point.y, center.y - objectBounderBounds.y + spriteBounds.y - delta.y,
                              center.y + objectBounderBounds.y - spriteBounds.y - delta.y);
  }
  transform().SetPosition({point.x + delta.x, point.y + delta.y, transform().position().z});
}

void ObjectDragger::PanCameraRig() {
  VirtualCamera* rig = cmCamera.Get();
  if (rig == nullptr) return;
  Transform& rigTransform = rig->transform();
  Vec3 object = transform().position();
  Vec3 start = rigTransform.position();
  // The step is a share of the distance from rig to object, per frame and not per second: 5 units
  // at a scrollSpeed of 0.02 give 0.1. Its sign already points towards the object, so one lambda
  // per axis serves both edges.
  scrollSpeed_x = scrollSpeed * (object.x - start.x);
  scrollSpeed_y = scrollSpeed * (object.y - start.y);
  // Half the orthographic size on both axes: the margins are not scaled by the aspect.
  float half = rig->lens.orthographicSize * 0.5f;
  auto panX = [&] {
    Vec3 at = rigTransform.position();
    rigTransform.SetPosition({at.x + scrollSpeed_x, at.y, RIG_Z});
  };
  auto panY = [&] {
    Vec3 at = rigTransform.position();
    rigTransform.SetPosition({at.x, at.y + scrollSpeed_y, RIG_Z});
  };
  // Each test sees the rig where the tests before it left it.
  if ((object.x - rigTransform.position().x) + scrollTreshold_x >= half) panX();
  // With an orthographic size of 10, half is 5, so the default x margin of 0.85 starts the pan
  // about 4.15 units to either side.
  if ((object.x - rigTransform.position().x) - scrollTreshold_x <= -half) panX();
  if ((object.y - rigTransform.position().y) + scrollTreshold_y >= half) panY();
  if ((object.y - rigTransform.position().y) - scrollTreshold_y <= -half) panY();
}

// ---- no-stay zones -----------------------------------------------------------------------------

void ObjectDragger::Update() {
  if (useNotStayZones) SlideOutOfNotStayZones();
}

void ObjectDragger::SlideOutOfNotStayZones() {
  PhysicsWorld* physics = world().TryGet<PhysicsWorld>();
  if (physics == nullptr) return;
  Vec3 position = transform().position();
  RaycastHit2D upward =
      physics->Raycast({position.x + YXoffset, position.y + Yoffset}, transform().up(), rayYsize, NOT_STAY_ZONE_MASK);
  RaycastHit2D sideways = physics->Raycast({position.x + Xoffset, position.y + XYoffset}, transform().right(), rayXSize,
                                           NOT_STAY_ZONE_MASK);
  // The mask selects by layer, the tag then decides. The hit is tested first so that the collider
  // is read only after a real hit.
  auto inZone = [](const RaycastHit2D& hit) { return hit && hit.collider->gameObject().CompareTag(NOT_STAY_ZONE); };
  // While pressed only the sideways probe counts: a held object may hang over a zone.
  bool slide = (inZone(upward) && !isTouching) || inZone(sideways);
  if (!slide) {
    // A released object that slid stores where it came to rest, not where the finger let go (a
    // pressed one stores its place at the release).
    if (sliding_ && !isTouching && UseObjectSaver == SaveObject::yes) StorePlacement();
    // Cleared only after the test above, which needs the old value to notice that a slide has just
    // ended; this way the placement is stored once, not in every resting frame.
    sliding_ = false;
    return;
  }
  sliding_ = true;
  // The clamp keeps a long frame from moving the object further than fallStep: with the defaults,
  // 0.02 s gives a share of 0.08 and a drop of 0.12, and from 0.25 s on the drop is the full 1.5.
  float share = std::clamp(world().time.deltaTime * fallSpeed, 0.0f, 1.0f);
  transform().SetPosition({position.x, position.y - fallStep * share, position.z});
}

void ObjectDragger::OnTriggerEnter2D(Collider2D& other) {
  const std::string& name = other.gameObject().name();
  // Zones are matched by object name here, but by tag in the slide, which does not read this
  // counter.
  if (name != NOT_STAY_ZONE) return;
  ++inNotStayZoneCounter;
  Log::Info("onTrigger Enter: " + name + "counter: " + std::to_string(inNotStayZoneCounter));
}

void ObjectDragger::OnTriggerExit2D(Collider2D& other) {
  const std::string& name = other.gameObject().name();
  if (name != NOT_STAY_ZONE) return;
  --inNotStayZoneCounter;
  Log::Info("onTrigger Exit: " + name + "counter: " + std::to_string(inNotStayZoneCounter));
}

// Entries are keyed by object name, so of several draggables with the same name the last one
// dumped remains.
void ObjectDragger::Dump(nlohmann::json& out) const {
  Vec3 position = transform().position();
  out["draggables"][gameObject().name()] = {{"x", position.x}, {"y", position.y}, {"pressed", isTouching}};
}

// background and cmCamera are not mapped: Start finds them by name in the world.
void ObjectDragger::RemapReferences(const CloneMap& map) {
  objectBounder = map.Map(objectBounder);
  spriteRenderer = map.Map(spriteRenderer);
}

}  // namespace bq
