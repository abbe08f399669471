#include "pieces/DontGoThuroughThings2D.h"

#include <algorithm>
#include <any>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {

void DontGoThuroughThings2D::Awake() {
  myRigidbody = Ref<Rigidbody2D>(gameObject().GetComponent<Rigidbody2D>());
  myCollider = Ref<Collider2D>(gameObject().GetComponent<Collider2D>());
  if (!myRigidbody || !myCollider) {
    // The log has no context object; the object's name stands in for it.
    Log::Error(std::string(MISSING_PARTS_ERROR) + " (object '" + gameObject().name() + "')");
    SetEnabled(false);
    return;
  }
  previousPosition = transform().position().xy();
  Bounds bounds = myCollider->bounds();
  minimumExtent = std::min(bounds.extents.x, bounds.extents.y);
  sqrMinimumExtent = minimumExtent * minimumExtent;
}

void DontGoThuroughThings2D::Push(Rigidbody2D& hitBody, Vec2 point) const {
  Rigidbody2D* own = myRigidbody.Get();
  if (own == nullptr) return;
  float fraction = momentumTransferFraction;
  Vec2 momentum = own->velocity() * own->mass();
  hitBody.AddImpulseAtPoint(momentum * fraction, point);
  // Both impulses go to the body that was hit; this body keeps its own velocity.
  if (fraction < 1) hitBody.AddImpulseAtPoint(-(momentum * (1 - fraction)), point);
}

void DontGoThuroughThings2D::FixedUpdate() {
  Vec3 position = transform().position();
  Vec2 movement = position.xy() - previousPosition;
  PhysicsWorld* physics = world().TryGet<PhysicsWorld>();
  // Strictly longer than the smaller half-extent: a shorter move cannot have skipped a collider
  // that the body's own shape would have touched.
  if (physics != nullptr && movement.SqrMagnitude() > sqrMinimumExtent) {
    std::vector<RaycastHit2D> hits = physics->RaycastAll(previousPosition, movement, movement.Magnitude(), hitLayers);
    bool movedToHit = false;
    for (const RaycastHit2D& hit : hits) {
      Collider2D* hitCollider = hit.collider;
      if (hitCollider == nullptr || hitCollider == myCollider.Get()) continue;
      // A fraction of 0 switches pushing off without looking at the hit collider's body.
      if (momentumTransferFraction != 0) {
        if (Rigidbody2D* hitBody = hitCollider->attachedRigidbody()) Push(*hitBody, hit.point);
      }
      transform().SetPosition({hit.point.x, hit.point.y, 0});
      movedToHit = true;
      if (HasTarget(triggerTarget, TriggerTarget::Other) && hitCollider->isTrigger()) {
        hitCollider->gameObject().SendMessage(MessageName, std::any(myCollider.Get()));
      }
      if (HasTarget(triggerTarget, TriggerTarget::Self)) {
        gameObject().SendMessage(MessageName, std::any(hitCollider));
      }
    }
    if (movedToHit) transform().SetPosition(position);
  }
  previousPosition = position.xy();
}

void DontGoThuroughThings2D::RemapReferences(const CloneMap& map) {
  myRigidbody = map.Map(myRigidbody);
  myCollider = map.Map(myCollider);
}

}  // namespace bq
