/*
 * Places an object once, in Start, relative to the right edge of the main camera's view.
 */
#include "pieces/PositionForPackage.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"

namespace bq {

void PositionForPackage::Start() {
  Camera* camera = Camera::Main(world());
  if (camera == nullptr) return;
  screenBounds = camera->ScreenToWorldPoint({camera->pixelWidth(), camera->pixelHeight(), 0});
  // A right edge of 5 gives x = 4.2 - 5 = -0.8.
  transform().SetPosition({RIGHT_EDGE_OFFSET - screenBounds.x, HEIGHT, 0});
}

}  // namespace bq
