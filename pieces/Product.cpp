// Product: set-up before the first frame, taking the piece up, and letting it go (by the
// player, by the computer or at first contact) with the release values applied at most once.
#include "pieces/Product.h"

#include "core/MatchEvents.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/graphics/SpriteRenderer.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {
namespace {

Vec2 HalfExtents(const Bounds& bounds) { return bounds.extents.xy(); }

}  // namespace

void Product::Awake() { match = world().services().TryGetRef<PieceReports>(); }

PieceReports* Product::Match() {
  if (match.Get() == nullptr) match = world().services().TryGetRef<PieceReports>();
  return match.Get();
}

void Product::Start() {
  objectBounderBounds = {0, 0};
  spriteRenderer = Ref<SpriteRenderer>(gameObject().GetComponent<SpriteRenderer>());
  mrigidbody = Ref<Rigidbody2D>(gameObject().GetComponent<Rigidbody2D>());
  background = Ref<GameObject>(world().Find("BackgroundImage"));
  objectBounder = Ref<GameObject>(world().Find("ProductBounds"));
  binInside = Ref<GameObject>(world().Find(BIN_INSIDE));

  // The drag bounds come from the sizes at set-up; later turns of the piece do not change them.
  if (GameObject* bounder = objectBounder.Get()) {
    if (auto* box = bounder->GetComponent<BoxCollider2D>()) {
      objectBounderBounds = HalfExtents(box->bounds());
      objectBounderPos = bounder->transform().position();
      objectBounderOffset = box->offset();
    }
  }
  if (SpriteRenderer* sprite = spriteRenderer.Get()) spriteBounds = HalfExtents(sprite->bounds());
  if (GameObject* backgroundObject = background.Get()) {
    if (auto* backgroundSprite = backgroundObject->GetComponent<SpriteRenderer>()) {
      backgroundBounds = HalfExtents(backgroundSprite->bounds());
    }
  }

  MatchEvents::PieceAppeared(world(), gameObject());
}

void Product::RemapReferences(const CloneMap& map) {
  spriteRenderer = map.Map(spriteRenderer);
  mrigidbody = map.Map(mrigidbody);
  background = map.Map(background);
  objectBounder = map.Map(objectBounder);
  binInside = map.Map(binInside);
  RewardText = map.Map(RewardText);
}

void Product::SetReleaseValues(float gravityScale, float mass) {
  resignGravityScale = gravityScale;
  resignMass = mass;
}

void Product::OnTouched() {
  if (hasUntouched) return;
  if (Rigidbody2D* body = mrigidbody.Get()) body->SetKinematic(false);
  isTouching = true;
}

void Product::OnUntouched() {
  if (hasUntouched || !isTouching) return;
  isTouching = false;
  // A piece taken up by a finger is dynamic already and keeps the mass and gravity scale it was
  // created with; only a piece still hanging gets the release values.
  if (Rigidbody2D* body = mrigidbody.Get(); body && body->isKinematic()) SetRigigdbodyValues();
  hasUntouched = true;
  SetEnabled(false);
}

void Product::OnAIUntouche() {
  if (hasUntouched) return;
  computerHolds = false;
  isTouching = false;
  if (Rigidbody2D* body = mrigidbody.Get(); body && body->isKinematic()) {
    SetRigigdbodyValues();
    body->SetKinematic(false);
  }
  hasUntouched = true;
  SetEnabled(false);
}

void Product::DropWhereItIs() {
  if (hasUntouched) return;
  Rigidbody2D* body = mrigidbody.Get();
  // A hanging piece falls with its release values, as the computer's does; one that a finger or
  // the keys hold keeps the values it was taken up with, as at a player's release.
  if (body && body->isKinematic()) {
    SetRigigdbodyValues();
    body->SetKinematic(false);
  }
  if (body) {
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
  computerHolds = false;
  isTouching = false;
  steered = false;
  steerTurn = 0;
  followId = -1;
  hasUntouched = true;
  SetEnabled(false);
}

void Product::SetRigigdbodyValues() {
  if (isRigidbodyValuesSettet) return;
  if (!mrigidbody) mrigidbody = Ref<Rigidbody2D>(gameObject().GetComponent<Rigidbody2D>());
  isRigidbodyValuesSettet = true;
  Rigidbody2D* body = mrigidbody.Get();
  if (!body) return;
  body->SetVelocity({0, 0});
  body->SetAngularVelocity(0);
  body->SetMass(resignMass);
  body->SetGravityScale(resignGravityScale);
}

}  // namespace bq
