/*
 * Chooses the main camera and converts between logical screen pixels, viewport fractions and world
 * units. The conversions rest on one scale, WorldUnitsPerPixel, taken from the view's height, and
 * on the camera's position as the centre of the screen; the viewport versions go through the
 * screen versions.
 */
#include "engine/graphics/Camera.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Graphics.h"

namespace bq {
namespace {

constexpr float DEFAULT_SCREEN_WIDTH = 540;
constexpr float DEFAULT_SCREEN_HEIGHT = 960;

}  // namespace

Camera* Camera::Main(World& world) {
  Camera* firstActive = nullptr;
  for (Camera* camera : world.FindObjectsOfType<Camera>()) {
    if (!camera->isActiveAndEnabled()) continue;
    // A tagged camera ends the search at once, even when an untagged one came earlier in the
    // scene.
    if (camera->gameObject().CompareTag("MainCamera")) return camera;
    if (!firstActive) firstActive = camera;
  }
  return firstActive;
}

float Camera::pixelWidth() const {
  const Graphics* graphics = world().TryGet<Graphics>();
  return graphics ? static_cast<float>(graphics->ScreenWidth()) : DEFAULT_SCREEN_WIDTH;
}

float Camera::pixelHeight() const {
  const Graphics* graphics = world().TryGet<Graphics>();
  return graphics ? static_cast<float>(graphics->ScreenHeight()) : DEFAULT_SCREEN_HEIGHT;
}

float Camera::aspect() const { return pixelWidth() / pixelHeight(); }

// The full view height spread over the screen's height: size 5 on 960 pixels gives 10 / 960, about
// 0.0104 units per pixel.
float Camera::WorldUnitsPerPixel() const { return 2.0f * orthographicSize / pixelHeight(); }

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec3 centre = transform().position();
  float unitsPerPixel = WorldUnitsPerPixel();
  // On a 540 x 960 screen with size 5, x = 540 lies 270 pixels right of the centre, which is
  // 2.8125 units.
  return {centre.x + (screen.x - pixelWidth() * 0.5f) * unitsPerPixel,
          centre.y + (screen.y - pixelHeight() * 0.5f) * unitsPerPixel, centre.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 centre = transform().position();
  float pixelsPerUnit = 1.0f / WorldUnitsPerPixel();
  return {pixelWidth() * 0.5f + (world.x - centre.x) * pixelsPerUnit,
          pixelHeight() * 0.5f + (world.y - centre.y) * pixelsPerUnit, world.z - centre.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
  // The z passed on is a filler, since the result takes the camera's z.
  return ScreenToWorldPoint({viewport.x * pixelWidth(), viewport.y * pixelHeight(), 0});
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
  Vec3 screen = WorldToScreenPoint(world);
  return {screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z};
}

Rect Camera::WorldView() const {
  Vec3 centre = transform().position();
  float halfHeight = orthographicSize;
  float halfWidth = orthographicSize * aspect();
  return {centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

}  // namespace bq
