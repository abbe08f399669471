#pragma once
// ObjectDragger: makes a sprite object of the scene draggable by touch. A finger that presses on
// the object (pointer-down through its PointerEvents) moves it, kept inside the bounding object's
// box collider (or, without one, inside the background's sprite); while pressed the object can
// grow by `draggingZoomFactor`, draw with the order `sortingOrder`, and pan the camera rig when
// it comes near the view's edge. On release it can store its placement (MObjectSave) in the
// settings store under the object's name, and before its first frame it restores a placement
// stored under that name. With `useNotStayZones` it slides down out of no-stay zones: colliders
// on layer 10 tagged "NotStayZone".
//
// Frame work: the drag runs after every frame's updates (LateUpdate), the slide every frame
// (Update). Only touches drag: without any touch a press ends in the same frame's drag step.
// Presses and releases count only while the camera rig's orthographic size is at most
// `cameraSizeForInteraction` (without a rig, the main camera's size; without either, always).
//
// Nothing in the game's logic refers to this component; the scene puts it on objects.
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace bq {

class SpriteRenderer;
class VirtualCamera;

enum class SaveObject { no = 0, yes = 1 };

class ObjectDragger : public ComponentOf<ObjectDragger> {
 public:
  // The scene object that carries the camera rig, looked up by this name before the first frame.
  static constexpr const char* CAMERA_RIG_NAME = "CameraRig";
  static constexpr const char* BACKGROUND_NAME = "BackgroundImage";
  static constexpr const char* NOT_STAY_ZONE = "NotStayZone";  // the zones' tag and the triggers' name
  static constexpr int NOT_STAY_ZONE_LAYER = 10;
  static constexpr int NOT_STAY_ZONE_MASK = 1 << NOT_STAY_ZONE_LAYER;  // 1024
  static constexpr float RIG_Z = -10;

  // Settings.
  float cameraSizeForInteraction = 14;
  Ref<GameObject> objectBounder;
  SaveObject UseObjectSaver = SaveObject::no;
  float draggingZoomFactor = 1;
  bool panWithObject = false;
  float scrollTreshold_x = 0.85f;
  float scrollTreshold_y = 0.08f;
  float scrollSpeed = 0.02f;
  bool moveToForeground = false;
  bool resetToLayer = true;
  std::int32_t sortingOrder = 0;
  bool useNotStayZones = false;
  float fallSpeed = 4;
  float fallStep = 1.5f;
  float Xoffset = 0;
  float XYoffset = 0;
  float Yoffset = 0;
  float YXoffset = 0;
  float rayXSize = 0.1f;
  float rayYsize = 0.1f;

  // State.
  Ref<GameObject> background;
  Ref<VirtualCamera> cmCamera;
  Ref<SpriteRenderer> spriteRenderer;
  Vec3 delta;
  bool isTouching = false;
  bool hasTouchFingerDefined = false;
  std::int32_t touchFinger = 0;
  bool isFirstFrame = true;
  std::int32_t inNotStayZoneCounter = 0;
  Vec2 objectBounderBounds;
  Vec3 objectBounderPos;
  Vec2 objectBounderOffset;
  Vec2 spriteBounds;
  Vec2 backgroundBounds;
  std::int32_t orderLayerBeforDrag = 0;
  std::string sortingLayerBeforDrag;
  float scrollSpeed_x = 0;
  float scrollSpeed_y = 0;

  // Press and release (the object's pointer-down and pointer-up; the scene may call them too).
  void OnTouched();
  void OnUntouched();
  // Applies the drawing order of a pressed object, or restores the one from before the press.
  void MoveToForegroundForDragging();

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  void RemapReferences(const CloneMap& map) override;
  // "draggables": {name: {"x", "y", "pressed"}} for the scripted runner.
  void Dump(nlohmann::json& out) const override;

 private:
  // Presses and releases are ignored while the view is zoomed out beyond the limit.
  bool CanInteract() const;
  void RestorePlacement();
  void StorePlacement();
  void MeasureShapes();
  void PanCameraRig();
  void Drag();
  void SlideOutOfNotStayZones();

  // The object moved down out of a no-stay zone in the last frame.
  bool sliding_ = false;
};

}  // namespace bq
