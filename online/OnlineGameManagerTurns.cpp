// The online turn: the tap-if-ready button raises the turn message, both devices switch the
// player on it as the room delivers it (the sender too), and only the device whose player moves
// creates the next piece, as a networked clone. The hand-over after a piece of this device's is
// offered only once this device's pile has come to rest (the rule of local play): the owner's
// device decides about its own pieces, the other device has only kinematic copies of them.
#include <limits>

#include "core/PieceWatch.h"
#include "core/TurnClock.h"
#include "engine/GameObject.h"
#include "online/OnlineProduct.h"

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

// Element 1 of the turn message: the turns begun when it was sent, when the sender says so.
std::optional<std::int64_t> TurnsBegunIn(const roomservice::Value& content) {
  if (!content.IsArray() || content.AsArray().size() < 2) return std::nullopt;
  const roomservice::Value& second = content.AsArray()[1];
  if (!second.IsInt() || second.AsInt() < 0) return std::nullopt;
  return second.AsInt();
}

}  // namespace

void OnlineGameManager::OnEvent(const roomservice::EventData& event) {
  if (event.code == CONTINEU_NEXT_PLAYER_EVENT_CODE) RE_ContineuNextPlayerOnClick(event);
  else if (event.code == MATCH_STATE_EVENT_CODE) AdoptMatchState(event);
  else if (event.code == MATCH_STATE_REQUEST_EVENT_CODE && event.senderActorNumber == mRemotePlayer.actorNumber)
    SendMatchState();
  else if (event.code == TURN_CLOCK_EVENT_CODE) OnTurnClockMessage(event);
}

void OnlineGameManager::ContineuNextPlayer() {
  // One turn message per hand-over, however often the button is tapped.
  if (hasContineuNextPlayerClicked) return;
  hasContineuNextPlayerClicked = true;
  roomservice::ValueArray payload{roomservice::Value(static_cast<std::int32_t>(currentPlayer)),
                                  roomservice::Value(static_cast<std::int32_t>(pieceDraw.Taken()))};
  // Nothing else happens here: this device acts when its own message comes back.
  Session().Client().RaiseEvent(CONTINEU_NEXT_PLAYER_EVENT_CODE, payload, roomservice::EventReceivers::All,
                                roomservice::Delivery::Reliable);
}

void OnlineGameManager::RE_ContineuNextPlayerOnClick(const roomservice::EventData& event) {
  OnlineUIManager* ui = world().TryGet<OnlineUIManager>();
  if (!isFirstTurn && gameState != GameState::Playing) {
    // A tap that crossed the end of the game: the next game starts with its own first message.
    Log::Info("RE_ContineuNextPlayerOnClick: no game is being played; the turn message was ignored");
    return;
  }
  std::optional<std::int64_t> turnsBegun = TurnsBegunIn(event.content);
  if (turnsBegun && static_cast<std::uint64_t>(*turnsBegun) != pieceDraw.Taken()) {
    // The turn it would begin has begun: the master client sent the turn message of a tap that
    // was not given in time, and the tapping device's own crossed it (a game's first turn shows
    // no other sign of it).
    Log::InfoF("online: a turn message for a turn that has begun (from player {}) was ignored",
               event.senderActorNumber);
    return;
  }
  if (isFirstTurn) {
    if (ui) ui->HiedTapIfReadyScreen();
    isFirstTurn = false;
    pieceDraw.Take();  // the game's first piece, on both devices
    StartOnlineGame();
    return;
  }
  std::optional<std::int32_t> placedBy = TurnPayload(event.content);
  if (!placedBy) {
    Log::ErrorF("online: a turn message with a malformed payload from player {} was ignored", event.senderActorNumber);
    return;
  }
  if (*placedBy != static_cast<std::int32_t>(currentPlayer)) {
    // That player's turn is over already: a second message for a hand-over that has happened
    // (the master client sends the turn message itself when the other device did not take it in
    // time, and that device's own may cross it).
    Log::InfoF("online: a turn message for a hand-over that has happened (from player {}) was ignored",
               event.senderActorNumber);
    return;
  }
  if (isOwnPlacementSettling) {
    // Sent before this device offered the hand-over: it waits for the pile to rest, so that a
    // piece that still falls out is the loss of the player who dropped it.
    Log::Info(
        "RE_ContineuNextPlayerOnClick: the placed piece still moves; the turn message waits for the pile to rest");
    heldTurnMessage = event;
    return;
  }
  if (ui) ui->HiedTapIfReadyScreen();
  isHandOverPending = false;
  // A new turn: its clock has not run yet.
  isTurnTimed = false;
  pieceDraw.Take();  // this turn's piece, on both devices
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
  FBAManager::Of(world()).LogEvent(FBAManager::ONLINEGAME_CONTINEU_NEXT_PLAYER, "player",
                                   GetPlayerwhersTurnItIs().nickname);
}

void OnlineGameManager::StartOnlineGame() {
  if (SoundManager* sound = world().TryGet<SoundManager>()) sound->ResumeBackgroundMusic();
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

int OnlineGameManager::TakePieceIndex() {
  // The turn message took this turn's piece already (on both devices).
  std::uint64_t taken = pieceDraw.Taken();
  return pieceDraw.PieceAt(taken > 0 ? taken - 1 : 0);
}

GameObject* OnlineGameManager::InstantiateOnline(const ItemStruct& record) {
  GameObject* prefab = record.item.Get();
  if (!prefab) return nullptr;
  return Session().Instantiate(prefab->name(), ONLINE_PIECE_ENTRY, 0);
}

void OnlineGameManager::OnItemReady(ItemStruct /*_mItem*/) {
  // The turn message switched the player already.
  if (currentPlayer == myPlayerState) {
    isTochControlActive = true;
    TurnClockPieceReady();
  }
  FBAManager::Of(world()).LogEvent(FBAManager::ONLINEGAME_ITEM_READY, "player", GetPlayerwhersTurnItIs().nickname);
}

void OnlineGameManager::OnItemPlaced(GameObject& _item) {
  isTochControlActive = false;
  hasContineuNextPlayerClicked = false;
  if (SoundManager* sound = world().TryGet<SoundManager>()) sound->PlaySFX(sound->hitImpactRisePitch, true, 1.0f);
  FBAManager::Of(world()).LogEvent(FBAManager::ONLINEGAME_ITEM_PLACED, "player", GetPlayerwhersTurnItIs().nickname);
  // (A returning device that takes a placement from the match state passes no piece.)
  if (currentPlayer == myPlayerState && _item.GetComponent<OnlineProduct>() != nullptr) {
    isOwnPlacementSettling = true;
    StartCoroutine(OfferHandOverOnceAtRest(Ref<GameObject>(&_item)));
  } else {
    // The other device's piece: its owner reported the placement once its pile had come to rest.
    OfferHandOver();
  }
}

Routine OnlineGameManager::OfferHandOverOnceAtRest(Ref<GameObject> piece) {
  Settling settling;
  while (!settling.Advance(IsPileAtRest(itemsInScene), world().time.deltaTime)) {
    co_await NextFrame{};
    // A loss meanwhile (the piece fell out) offers nothing; the held message is void with it.
    if (gameState != GameState::Playing) break;
  }
  isOwnPlacementSettling = false;
  std::optional<roomservice::EventData> held = std::exchange(heldTurnMessage, std::nullopt);
  if (gameState != GameState::Playing) co_return;
  OfferHandOver();
  if (GameObject* placed = piece.Get(); placed && !placed->IsDestroyed()) {
    if (auto* product = placed->GetComponent<OnlineProduct>()) product->ReportPlacement();
  }
  if (held) RE_ContineuNextPlayerOnClick(*held);
}

void OnlineGameManager::ReportOwnPlacementAgain() {
  if (itemsInScene.empty()) return;
  GameObject* newest = itemsInScene.back().item.Get();
  if (newest == nullptr || newest->IsDestroyed()) return;
  if (auto* product = newest->GetComponent<OnlineProduct>()) {
    Log::Info("online: the other device has not seen this device's placement; it is reported again");
    // A copy that had the first report already only settles again (Product::ProductCollide).
    product->ReportPlacement();
  }
}

void OnlineGameManager::OfferHandOver() {
  isHandOverPending = true;
  // The master client times the hand-over from here (OnlineGameManagerClock.cpp).
  handOverSecondsLeft = TurnClock::TURN_SECONDS;
  handOverRanOut = false;
  // The screen names the player who moves next; only that player's device can tap it (and
  // not while the other player's connection is down).
  RefreshTapButton();
}

}  // namespace bq
