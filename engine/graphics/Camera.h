#pragma once
// Camera: an orthographic view of the world. The object's transform position is the centre of
// the view (its rotation is not used); orthographicSize is half the view's height in world
// units, and the width follows from the screen's aspect. Screen points are logical pixels with
// the origin at the bottom-left corner, y up; viewport points run 0..1 over the screen.
#include "engine/Component.h"
#include "engine/Math.h"

namespace bq {

class World;

class Camera : public ComponentOf<Camera> {
 public:
  float orthographicSize = 5;
  Color backgroundColor = Color::Rgb(49, 77, 121);

  // The main camera: the first active, enabled camera whose object is tagged "MainCamera", else
  // the first active, enabled camera; nullptr when there is none.
  static Camera* Main(World& world);

  // Screen width / height (the logical screen of Graphics; 540 x 960 without it).
  float aspect() const;
  float pixelWidth() const;
  float pixelHeight() const;
  // World units per screen pixel.
  float WorldUnitsPerPixel() const;

  // The world point under a screen point, on the camera's plane (z of the camera); the screen
  // point's z is ignored.
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  // The screen point of a world point; z is the world point's distance in front of the camera.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;
  // The world rectangle the camera sees.
  Rect WorldView() const;
};

}  // namespace bq
