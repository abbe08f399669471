/*
 * Zeroes the body's motion after physics steps that left the object where savePos has it.
 */
#include "pieces/RigidCalmer.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {

void RigidCalmer::Start() {
  rigidbody = Ref<Rigidbody2D>(gameObject().GetComponent<Rigidbody2D>());
  savePos = transform().position();
  stepsSeen_ = world().time.fixedStepCount;
}

void RigidCalmer::Update() {
  std::int64_t steps = world().time.fixedStepCount;
  if (steps == stepsSeen_) return;
  stepsSeen_ = steps;
  Vec3 position = transform().position();
  // savePos is kept while this holds, so slow creep adds up: at 0.000004 units a look, the third
  // look passes 0.00001 and counts as movement.
  if ((position - savePos).SqrMagnitude() < STILL_SQUARED_DISTANCE) {
    if (Rigidbody2D* body = rigidbody.Get()) {
      body->SetVelocity({0, 0});
      body->SetAngularVelocity(0);
    }
  } else {
    savePos = position;
  }
}

}  // namespace bq
