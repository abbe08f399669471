/*
 * Runs the Box2D world and keeps it in step with the game's objects. Bodies and colliders register
 * themselves in two lists of plain pointers, which the world does not own, so each must be removed
 * before it dies. A step copies transforms in, lets Box2D move the bodies, copies the results back
 * and only then delivers contact events. Layer rules are kept by the ContactEvents object, which
 * serves Box2D as both contact filter and listener.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/internal/Box2DConvert.h"
#include "engine/physics/internal/ContactEvents.h"

namespace bq {
namespace {

constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 3;

bool ValidLayer(int layer) { return layer >= 0 && layer < LAYER_COUNT; }

}  // namespace

PhysicsWorld::PhysicsWorld(World& world)
    : world_(&world),
      events_(std::make_unique<ContactEvents>()),
      box2d_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))) {
  // Box2D stores plain pointers to the filter and listener, so `events_` must live as long as the
  // world uses them.
  box2d_->SetContactFilter(events_.get());
  box2d_->SetContactListener(events_.get());
  box2d_->SetAllowSleeping(true);
  box2d_->SetContinuousPhysics(true);
}

PhysicsWorld::~PhysicsWorld() {
  // Components normally leave before the systems go (the world frees its objects first). Any
  // still registered must not reach into the Box2D world once it is gone.
  for (Rigidbody2D* body : bodies_) {
    body->body_ = nullptr;
    body->physics_ = nullptr;
  }
  for (Collider2D* collider : colliders_) {
    // The fixtures and bodies belong to the Box2D world, so these handles would dangle after it is
    // freed.
    collider->fixtures_.clear();
    collider->body_ = nullptr;
    collider->attached_ = nullptr;
    collider->physics_ = nullptr;
  }
}

Vec2 PhysicsWorld::gravity() const { return FromB2(box2d_->GetGravity()); }
void PhysicsWorld::SetGravity(Vec2 gravity) { box2d_->SetGravity(ToB2(gravity)); }

void PhysicsWorld::PhysicsStep(float stepSeconds) {
  // Also refuses NaN, which a test for <= 0 would let through.
  if (!(stepSeconds > 0)) return;
  lastStep_ = stepSeconds;

  // Game code moved these since the last step: teleport bodies, move static colliders along.
  for (std::size_t index = 0; index < bodies_.size(); ++index) bodies_[index]->SyncFromTransform();
  for (std::size_t index = 0; index < colliders_.size(); ++index) colliders_[index]->SyncFromTransform();

  b2Vec2 gravity = box2d_->GetGravity();
  // Comes after every transform has been synced, so moves start from the current positions.
  for (std::size_t index = 0; index < bodies_.size(); ++index)
    bodies_[index]->ApplyPendingMove(stepSeconds, FromB2(gravity));

  box2d_->Step(stepSeconds, VELOCITY_ITERATIONS, POSITION_ITERATIONS);

  // Finish the move before writing back, so the transform receives the body's final state for this
  // step.
  for (std::size_t index = 0; index < bodies_.size(); ++index) {
    bodies_[index]->FinishPendingMove(stepSeconds);
    bodies_[index]->WriteBackToTransform();
  }
  // Game code runs from here on: handlers may create and destroy bodies and colliders.
  events_->Dispatch();
}

void PhysicsWorld::OnLayerChanged(GameObject& object) {
  for (Collider2D* collider : object.GetComponents<Collider2D>()) collider->UpdateFilter();
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log::ErrorF("physics: IgnoreLayerCollision with layers {} and {}: layers are 0 to 31", layerA, layerB);
    return;
  }
  // With no change there is no need to refilter the colliders. Invalid layers never get here,
  // since the getter would report them as not ignored.
  if (GetIgnoreLayerCollision(layerA, layerB) == ignore) return;
  events_->IgnoreLayerCollision(layerA, layerB, ignore);
  RefilterLayers(layerA, layerB);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  return !events_->LayersCollide(layerA, layerB);
}

void PhysicsWorld::RefilterLayers(int layerA, int layerB) {
  for (Collider2D* collider : colliders_) {
    // Either layer is enough, because the rule affects both sides of a pair.
    if (collider->layer_ == layerA || collider->layer_ == layerB) collider->Refilter();
  }
}

void PhysicsWorld::AddBody(Rigidbody2D& body) { bodies_.push_back(&body); }
void PhysicsWorld::RemoveBody(Rigidbody2D& body) { std::erase(bodies_, &body); }
void PhysicsWorld::AddCollider(Collider2D& collider) { colliders_.push_back(&collider); }
void PhysicsWorld::RemoveCollider(Collider2D& collider) { std::erase(colliders_, &collider); }

void PhysicsWorld::AttachCollidersTo(Rigidbody2D& body) {
  // Rebuilding changes nothing in the list's membership (a collider leaves and comes back at the
  // end), so walk a copy.
  std::vector<Collider2D*> candidates = colliders_;
  for (Collider2D* collider : candidates) {
    // Already on this body, so rebuilding would be wasted work.
    if (collider->attached_ == &body) continue;
    if (collider->FindRigidbodyInHierarchy() != &body) continue;
    // Box2D fixtures cannot change body, so they are destroyed and made again under the new one.
    collider->DestroyFixtures();
    collider->CreateFixtures();
  }
}

std::vector<Collider2D*> PhysicsWorld::CollidersOn(const Rigidbody2D& body) const {
  // A separate list, so callers can rebuild colliders while walking it without disturbing the
  // loop.
  std::vector<Collider2D*> riders;
  for (Collider2D* collider : colliders_) {
    if (collider->attached_ == &body) riders.push_back(collider);
  }
  return riders;
}

}  // namespace bq
