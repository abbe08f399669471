/*
 * Lets one device, the piece's owner, judge contacts, zone entries and falls, and passes the
 * outcome to the copy on the other device by remote calls. Local physics callbacks end in an
 * ownership test, so a copy changes the match only through the two handlers registered on waking.
 * Losses found by trigger, timer or fall all meet in one routine, which acts only while the game
 * is being played.
 */
#include "online/OnlineProduct.h"

#include "core/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Collider2D.h"
#include "online/OnlineGameManager.h"
#include "online/RoomSession.h"

namespace bq {

void OnlineProduct::Awake() {
  Product::Awake();
  RegisterMessage(ONLINE_PRODUCT_COLLIDED, [this](const std::any&) { OnlineProductCollided(); });
  // The pointer form of any_cast yields null for another argument type, so such a message is
  // dropped instead of throwing.
  RegisterMessage(ONLINE_TRIGGER_ENTER, [this](const std::any& argument) {
    if (auto* call = std::any_cast<roomservice::RemoteCallInfo>(&argument)) OnlineTriggerEnter(*call);
  });
}

void OnlineProduct::RemapReferences(const CloneMap& map) {
  Product::RemapReferences(map);
  appearEffect = map.Map(appearEffect);
}

// A piece without a view, or with view id 0, counts as owned, so the rules still run for a piece
// that is not networked.
bool OnlineProduct::IsOwnedHere() const {
  NetworkView* view = gameObject().GetComponent<NetworkView>();
  return !view || view->viewId == 0 || view->isMine;
}

void OnlineProduct::ProductCollide() {
  if (!IsOwnedHere() && !isHandlingOwnersReport_) return;
  Product::ProductCollide();
  CheckForLeftDeathzone();
}

void OnlineProduct::ReportPlacement() {
  if (!IsOwnedHere()) return;
  if (NetworkView* view = gameObject().GetComponent<NetworkView>()) view->RPC(ONLINE_PRODUCT_COLLIDED);
}

void OnlineProduct::CheckForLeftDeathzone() {
  // The owner's copy decides (see the header); the task is skipped once the piece is gone.
  if (!IsOwnedHere()) return;
  // A piece that leaves the top zone 300 ms after contact has set the flag by the 500 ms check and
  // stays in play; one that never left ends the game.
  world().RunAfter(TOP_ZONE_CHECK_MS, *this, [this] {
    if (gameObject().IsDestroyed()) return;
    if (!hasItemLeftDeathzoneTop) EndGameEverywhere();
  });
}

void OnlineProduct::OnTriggerEnter2D(Collider2D& other) {
  GameManager* manager = world().TryGet<GameManager>();
  if (!manager || !IsOwnedHere()) return;
  const std::string& zone = other.gameObject().name();
  bool playing = manager->gameState == GameState::Playing;
  // A new piece may enter the top zone freely while the flag is false; after an exit sets it, the
  // next entry loses.
  bool lost = (zone == DEATH_ZONE && playing) || (zone == DEATH_ZONE_TOP && playing && hasItemLeftDeathzoneTop);
  if (lost) EndGameEverywhere();
}

void OnlineProduct::FellOutOfBin() {
  // Only the owner's copy decides, as for the loss zone (see the header).
  if (IsOwnedHere()) EndGameEverywhere();
}

void OnlineProduct::OnTriggerExit2D(Collider2D& other) {
  GameManager* manager = world().TryGet<GameManager>();
  if (!manager) return;
  if (other.gameObject().name() == DEATH_ZONE_TOP && manager->gameState == GameState::Playing) {
    hasItemLeftDeathzoneTop = true;
  }
}

void OnlineProduct::EndGameEverywhere() {
  GameManager* manager = world().TryGet<GameManager>();
  if (!manager || manager->gameState != GameState::Playing) return;
  // The loser goes along, so the other device scores the same player.
  auto loser = static_cast<std::int32_t>(manager->currentPlayer);
  // Sent before the piece is destroyed below, since the call goes through the piece's own view.
  if (NetworkView* view = gameObject().GetComponent<NetworkView>()) view->RPC(ONLINE_TRIGGER_ENTER, {loser});
  if (auto* match = dynamic_cast<OnlineGameManager*>(manager)) {
    match->EndGameByPiece(std::nullopt);
  } else {
    manager->LostGame();
  }
  if (RoomSession* session = world().TryGet<RoomSession>()) {
    session->Destroy(gameObject());
  } else {
    world().Destroy(gameObject());
  }
}

void OnlineProduct::OnlineProductCollided() {
  // Opens the ownership gate in ProductCollide for this one synchronous call; left set, the copy's
  // own contacts would place it too.
  isHandlingOwnersReport_ = true;
  ProductCollide();
  isHandlingOwnersReport_ = false;
}

void OnlineProduct::OnlineTriggerEnter(const roomservice::RemoteCallInfo& call) {
  // Stays empty for a missing, non-integer or unknown value such as 3, and the game end is still
  // passed on.
  std::optional<PlayerState> loser;
  if (!call.arguments.empty() && call.arguments.front().IsInt()) {
    std::int64_t value = call.arguments.front().AsInt();
    if (value == 1) loser = PlayerState::Player1;
    if (value == 2) loser = PlayerState::Player2;
  }
  if (auto* match = world().TryGet<OnlineGameManager>()) match->EndGameByPiece(loser);
}

void OnlineProduct::OnNetworkInstantiate(const roomservice::NetworkObject& info) {
  Log::InfoF("OnNetworkInstantiate: {} (view {})", info.templateName, info.viewId);
  // Follows the piece as its child; the controller's own appearance effect is not played online.
  if (GameObject* effect = appearEffect.Get()) {
    GameObject& clone = world().Instantiate(*effect, transform().position(), 0);
    clone.transform().SetParent(&transform(), true);
  }
}

}  // namespace bq
