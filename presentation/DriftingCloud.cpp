#include "presentation/DriftingCloud.h"

#include "core/Accessibility.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"

namespace bq {

void DriftingCloud::Update() {
  // The sky is decoration: with reduced motion the clouds keep where they are.
  if (ReducesMotion(world())) return;
  float viewCentre = 0;
  float halfView = DEFAULT_HALF_VIEW;
  if (Camera* camera = Camera::Main(world())) {
    viewCentre = camera->transform().position().x;
    halfView = camera->orthographicSize * camera->aspect();
  }
  // The span a cloud travels before it comes round again: off the view by its whole width.
  float left = viewCentre - halfView - halfWidth;
  float right = viewCentre + halfView + halfWidth;
  float span = right - left;
  Vec3 position = transform().position();
  position.x += speed * world().time.deltaTime;
  if (span > 0) {
    while (position.x > right) position.x -= span;
    while (position.x < left) position.x += span;
  }
  transform().SetPosition(position);
}

}  // namespace bq
