// Product: the first contact of a piece marks it placed (placement report, release if still
// held; the reward text once it rests in the bin); the loss zone, or leaving the screen, ends the
// game. Contacts and triggers reach the component after it was disabled at release too.
#include <string>

#include "core/PieceWatch.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/Rigidbody2D.h"
#include "pieces/Product.h"

namespace bq {
namespace {

constexpr const char* DEATH_ZONE_NAME = "DeathZone";
constexpr float REWARD_TEXT_RISE = 0.5f;

std::string NameOfOther(const Collision2D& collision) {
  if (collision.collider) return collision.collider->gameObject().name();
  if (collision.gameObject) return collision.gameObject->name();
  return {};
}

}  // namespace

void Product::OnCollisionEnter2D(const Collision2D& collision) {
  if (hasCollidet || computerHolds) return;
  std::string otherName = NameOfOther(collision);
  Log::Info("Product Collidet with: " + otherName);
  colName = std::move(otherName);
  ProductCollide();
}

void Product::ProductCollide() {
  Log::Info("Product Collide" + std::string(49, '-') + colName);
  if (hasCollidet) {
    // Only the online piece calls this again; it then just settles the body.
    SetRigigdbodyValues();
    return;
  }

  StartCoroutine(PraiseOnceAtRest());
  PieceReports* reports = Match();
  if (reports && reports->HearsPieces()) reports->PiecePlaced(gameObject());
  // Online, the release below must take effect even on a piece no finger took up on this device.
  if (reports && reports->PieceGameMode() == GameMode::Online) isTouching = true;
  OnUntouched();
  hasCollidet = true;
}

Routine Product::PraiseOnceAtRest() {
  Settling settling;
  while (true) {
    co_await NextFrame{};
    Rigidbody2D* body = mrigidbody.Get();
    if (body == nullptr) co_return;
    if (settling.Advance(IsBodyAtRest(*body), world().time.deltaTime)) break;
  }
  if (settling.TimedOut() || !RestsInsideTheBin()) co_return;
  PieceReports* reports = Match();
  // A game lost meanwhile praises nothing (a test run of the computer has no game to lose).
  if (reports && reports->HearsPieces() && !reports->IsGamePlaying()) co_return;
  if (GameObject* rewardTemplate = RewardText.Get()) {
    Vec3 position = transform().position();
    world().Instantiate(*rewardTemplate, {position.x, position.y + REWARD_TEXT_RISE, position.z}, 0);
  }
}

bool Product::RestsInsideTheBin() const {
  GameObject* area = binInside.Get();
  if (area == nullptr) return true;
  auto* box = area->GetComponent<BoxCollider2D>();
  if (box == nullptr) return true;
  Bounds bounds = box->bounds();
  Vec2 position = transform().position().xy();
  Vec2 low = bounds.Min().xy();
  Vec2 high = bounds.Max().xy();
  return position.x >= low.x && position.x <= high.x && position.y >= low.y && position.y <= high.y;
}

void Product::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject().name() == DEATH_ZONE_NAME) FellOutOfBin();
}

void Product::FellOutOfBin() {
  PieceReports* reports = Match();
  if (!reports || !reports->HearsPieces()) return;
  // Every piece takes part, placed or not: a piece pushed out long after its turn ends the game
  // for the player whose turn it is now; the match counts one loss however many fall.
  reports->PieceFellOut();
}

void Product::OnTriggerExit2D(Collider2D& /*other*/) {}

}  // namespace bq
