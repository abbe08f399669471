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

#include "core/MatchPiece.h"
#include "core/PieceReports.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace bq {

class Rigidbody2D;
class SpriteRenderer;
struct Touch;

class Product : public Component, public MatchPiece {
 public:
  static constexpr const char* BIN_INSIDE = "BinInside";

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Product>(*this); }

  // Keyboard and pad steering: screen pixels per second at full stick, degrees per second.
  static constexpr float STEER_PIXELS_PER_SECOND = 320.0f;
  static constexpr float STEER_DEGREES_PER_SECOND = 120.0f;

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
  // Held by the keyboard or a pad (no finger follows), and the turn they give this frame.
  bool steered = false;
  float steerTurn = 0;
  // The two-finger twist is a frame's gesture: it turns the piece once, in the first physics
  // step after that frame's touches, however many steps the frame runs (none banks it for the
  // next one), so the turn for a twist is the same at any frame rate.
  float pendingTwist = 0;
  std::int64_t twistFrame = -1;  // the frame whose twist is in pendingTwist or applied
  // The computer has taken the piece up and not yet let it go (OnAIUntouche): touches do not
  // move it and contacts do not place it. Its release brings the contacts it has then.
  bool computerHolds = false;

  // Piece physics.
  Ref<GameObject> RewardText;  // template of the floating reward text
  // The area inside the bin (a box collider on the scene object named "BinInside"): the reward
  // text praises only a piece that came to rest in it. Without one, any place of rest counts.
  Ref<GameObject> binInside;
  bool hasCollidet = false;
  std::string colName;

  void OnTouched();
  void OnUntouched();
  void OnAIUntouche();
  void SetRigigdbodyValues();

  // Engine hooks. The virtual ones a networked piece replaces: the set-up (Start), the trigger
  // enter and exit handlers, and ProductCollide (the first contact's work). Awake takes the
  // match's PieceReports; a networked piece's Awake calls it first.
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;
  virtual void ProductCollide();
  // The match's questions (MatchPiece). FellOutOfBin: during play the player on turn loses; a
  // networked piece lets its owner's device decide.
  void SetReleaseValues(float gravityScale, float mass) override;
  void FellOutOfBin() override;
  bool IsLetGo() const override { return hasUntouched; }
  void DropWhereItIs() override;
  // A clone's references into its own tree (its sprite and body) point at its own parts.
  void RemapReferences(const CloneMap& map) override;

 protected:
  // The match this piece reports to (taken at Awake, or at the first report of a piece made
  // before its match); nullptr in a world without one.
  PieceReports* Match();

 private:
  Ref<PieceReports> match;

  // Touch tracking of one frame (the touches in the engine's order).
  void TrackTouches(const std::vector<Touch>& touches);
  void Follow(const Touch& touch);
  // One frame of keyboard and pad steering (see the header comment).
  void SteerWithControls();
  // Drag, turn and speed limit of one physics step.
  void Drag();
  void Turn(const std::vector<Touch>& touches);
  // Adds this frame's twist to pendingTwist, once per frame.
  void NoteTwist(const std::vector<Touch>& touches);
  void LimitSpeed();
  // After the first contact: once the piece has come to rest inside the bin during play, the
  // floating reward text rises over it. A piece that falls on, or is still moving when the wait
  // ends, gets none.
  Routine PraiseOnceAtRest();
  bool RestsInsideTheBin() const;
  // The world point under a screen point (main camera, screen depth 0); empty without a camera.
  std::optional<Vec3> ScreenToWorld(Vec2 screen) const;
};

}  // namespace bq
