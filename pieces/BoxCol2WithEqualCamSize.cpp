/*
 * Fits a collider's width to the camera view once, in Awake; later camera changes are not
 * followed.
 */
#include "pieces/BoxCol2WithEqualCamSize.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/BoxCollider2D.h"

namespace bq {

void BoxCol2WithEqualCamSize::Awake() {
  auto* box = gameObject().GetComponent<BoxCollider2D>();
  Camera* camera = Camera::Main(world());
  if (box == nullptr || camera == nullptr) return;
  Vec3 topRight = camera->ScreenToWorldPoint({camera->pixelWidth(), camera->pixelHeight(), 0});
  // Doubling assumes a view centred on x = 0: a right edge of 5 gives width 10.
  box->SetSize({2.0f * topRight.x, box->size().y});
}

}  // namespace bq
