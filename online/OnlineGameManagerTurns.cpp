// The online turn: the tap-if-ready button raises the turn message, both devices switch the
// player on it as the room delivers it (the sender too), and only the device whose player moves
// creates the next piece, as a networked clone.
#include <limits>

#include "engine/Log.h"
#include "engine/World.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "presentation/SoundManager.h"
#include "services/FBAManager.h"

namespace bq {
namespace {

// Where a networked piece is created; the appearance routine then moves it to the spawn point.
constexpr Vec3 ONLINE_PIECE_ENTRY{0, 4, 0};

// Element 0 of the turn message, when the payload is an array whose first element is a 32-bit
// integer.
std::optional<std::int32_t> TurnPayload(const roomservice::Value& content) {
  if (!content.IsArray() || content.AsArray().empty()) return std::nullopt;
  const roomservice::Value& first = content.AsArray().front();
  if (!first.IsInt()) return std::nullopt;
  std::int64_t value = first.AsInt();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

void OnlineGameManager::OnEvent(const roomservice::EventData& event) {
  if (event.code == CONTINEU_NEXT_PLAYER_EVENT_CODE) RE_ContineuNextPlayerOnClick(event);
  else if (event.code == MATCH_STATE_EVENT_CODE) AdoptMatchState(event);
  else if (event.code == MATCH_STATE_REQUEST_EVENT_CODE && event.senderActorNumber == mRemotePlayer.actorNumber) SendMatchState();
}

void OnlineGameManager::ContineuNextPlayer() {
  // One turn message per hand-over, however often the button is tapped.
  if (hasContineuNextPlayerClicked) return;
  hasContineuNextPlayerClicked = true;
  roomservice::ValueArray payload{roomservice::Value(static_cast<std::int32_t>(currentPlayer))};
  // Nothing else happens here: this device acts when its own message comes back.
  Session().Client().RaiseEvent(CONTINEU_NEXT_PLAYER_EVENT_CODE, payload, roomservice::EventReceivers::All,
                                roomservice::Delivery::Reliable);
}

void OnlineGameManager::RE_ContineuNextPlayerOnClick(const roomservice::EventData& event) {
  OnlineUIManager* ui = OnlineUIManager::Instance.Get();
  if (!isFirstTurn && gameState != GameState::Playing) {
    // A tap that crossed the end of the game: the next game starts with its own first message.
    Log::Info("RE_ContineuNextPlayerOnClick: no game is being played; the turn message was ignored");
    return;
  }
  if (isFirstTurn) {
    if (ui) ui->HiedTapIfReadyScreen();
    isFirstTurn = false;
    StartOnlineGame();
    return;
  }
  std::optional<std::int32_t> placedBy = TurnPayload(event.content);
  if (!placedBy) {
    Log::ErrorF("online: a turn message with a malformed payload from player {} was ignored", event.senderActorNumber);
    return;
  }
  if (ui) ui->HiedTapIfReadyScreen();
  isHandOverPending = false;
  if (*placedBy == 1) {
    currentPlayer = PlayerState::Player2;
    if (ui) {
      ui->SetMasterPlayerInactive();
      ui->SetOtherPlayerActive();
    }
  } else {
    if (ui) {
      ui->SetOtherPlayerInactive();
      ui->SetMasterPlayerActive();
    }
    currentPlayer = PlayerState::Player1;
  }
  Log::InfoF("RE_ContineuNextPlayerOnClick is called. Current Player is: {}", ToString(currentPlayer));
  if (currentPlayer == myPlayerState) ContineuWithDelay();
  FBAManager::LogEvent(FBAManager::ONLINEGAME_CONTINEU_NEXT_PLAYER, "player", GetPlayerwhersTurnItIs().nickname);
}

void OnlineGameManager::StartOnlineGame() {
  if (SoundManager* sound = SoundManager::Instance.Get()) sound->ResumeBackgroundMusic();
  gameState = GameState::Playing;
  if (currentPlayer == myPlayerState) GenerateProduct();
}

void OnlineGameManager::ContineuWithDelay() {
  // A game lost within the 200 ms gets no new piece: it would be handed to its player over the
  // game-over screen.
  world().RunAfter(200, *this, [this] {
    if (gameState == GameState::Playing) GenerateProduct();
  });
}

GameObject* OnlineGameManager::InstantiateOnline(const ItemStruct& record) {
  GameObject* prefab = record.item.Get();
  if (!prefab) return nullptr;
  return Session().Instantiate(prefab->name(), ONLINE_PIECE_ENTRY, 0);
}

void OnlineGameManager::OnItemReady(ItemStruct /*_mItem*/) {
  // The turn message switched the player already.
  if (currentPlayer == myPlayerState) isTochControlActive = true;
  FBAManager::LogEvent(FBAManager::ONLINEGAME_ITEM_READY, "player", GetPlayerwhersTurnItIs().nickname);
}

void OnlineGameManager::OnItemPlaced(GameObject& /*_item*/) {
  isTochControlActive = false;
  hasContineuNextPlayerClicked = false;
  isHandOverPending = true;
  if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlaySFX(sound->hitImpactRisePitch, true, 1.0f);
  // The screen names the player who moves next; only that player's device can tap it (and
  // not while the other player's connection is down).
  RefreshTapButton();
  FBAManager::LogEvent(FBAManager::ONLINEGAME_ITEM_PLACED, "player", GetPlayerwhersTurnItIs().nickname);
}

}  // namespace bq
