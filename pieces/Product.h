#pragma once
// Product: the piece component. While the match controller's touch control is on, the piece
// not yet released follows one finger, turns with a two-finger twist and stays inside the
// playing area; lifting the finger (or the computer's OnAIUntouche) lets it go. From then on
// physics moves it; its first contact marks it placed, and the loss zone ends the game.
// OnlineProduct derives from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace bq {

class Rigidbody2D;
class SpriteRenderer;
struct Touch;

class Product : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Product>(*this); }

  // Piece control.
  float resignGravityScale = 1.0f;
  float resignMass = 10.0f;
  Ref<GameObject> background;
  Vec3 delta;
  bool isTouching = false;
  Ref<GameObject> objectBounder;
  Vec2 objectBounderBounds;
  Vec3 objectBounderPos;
  Vec2 objectBounderOffset;
  Vec2 spriteBounds;
  Vec2 backgroundBounds;
  Ref<SpriteRenderer> spriteRenderer;
  Ref<Rigidbody2D> mrigidbody;
  float maxVelocity = 2.5f;
  float sqrMaxVelocity = maxVelocity * maxVelocity;
  bool isRigidbodyValuesSettet = false;
  Vec2 followPos;
  std::int32_t followId = -1;
  bool touching = false;
  bool hasUntouched = false;

  // Piece physics.
  Ref<GameObject> RewardText;  // template of the floating reward text
  bool hasCollidet = false;
  std::string colName;

  void OnTouched();
  void OnUntouched();
  void OnAIUntouche();
  void SetRigigdbodyValues();

  // Engine hooks. The virtual ones a networked piece replaces: the set-up (Start), the trigger
  // enter and exit handlers, and ProductCollide (the first contact's work).
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  virtual void ProductCollide();
  // A clone's references into its own tree (its sprite and body) point at its own parts.
  void RemapReferences(const CloneMap& map) override;

 private:
  // Touch tracking of one frame (the touches in the engine's order).
  void TrackTouches(const std::vector<Touch>& touches);
  void Follow(const Touch& touch);
  // Drag, turn and speed limit of one physics step.
  void Drag();
  void Turn(const std::vector<Touch>& touches);
  void LimitSpeed();
  // The world point under a screen point (main camera, screen depth 0); empty without a camera.
  std::optional<Vec3> ScreenToWorld(Vec2 screen) const;
};

}  // namespace bq
