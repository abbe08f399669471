// Product: the first contact of a piece marks it placed (reward text, placement report, release
// if still held); the loss zone ends the game. Contacts and triggers reach the component after
// it was disabled at release too.
#include <string>

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsTypes.h"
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
  if (hasCollidet) return;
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

  if (GameObject* rewardTemplate = RewardText.Get()) {
    Vec3 position = transform().position();
    world().Instantiate(*rewardTemplate, {position.x, position.y + REWARD_TEXT_RISE, position.z}, 0);
  }
  GameManager* manager = GameManager::Instance.Get();
  if (manager && !manager->AItestRun) manager->OnItemPlaced(gameObject());
  // Online, the release below must take effect even on a piece no finger took up on this device.
  if (manager && manager->gameMode == GameMode::Online) isTouching = true;
  OnUntouched();
  hasCollidet = true;
}

void Product::OnTriggerEnter2D(Collider2D& other) {
  GameManager* manager = GameManager::Instance.Get();
  if (!manager || manager->AItestRun) return;
  // Every piece takes part, placed or not: a piece pushed out long after its turn ends the game
  // for the player whose turn it is now. LostGame leaves the Playing state, so one loss counts.
  if (other.gameObject().name() == DEATH_ZONE_NAME && manager->gameState == GameState::Playing) manager->LostGame();
}

void Product::OnTriggerExit2D(Collider2D& /*other*/) {}

}  // namespace bq
