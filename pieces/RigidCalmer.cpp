#include "pieces/RigidCalmer.h"

#include "engine/GameObject.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {

void RigidCalmer::Start() {
  rigidbody = Ref<Rigidbody2D>(gameObject().GetComponent<Rigidbody2D>());
  savePos = transform().position();
}

void RigidCalmer::Update() {
  Vec3 position = transform().position();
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
