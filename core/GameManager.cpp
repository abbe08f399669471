// The match controller's single-instance rule, its dump, and the turn loop: a random piece is
// created, shown, moved to the spawn point and handed to the player whose turn it is; at its
// first contact it counts as placed, and 200 ms after the hand-over the next piece comes.
#include "core/GameManager.h"
#include "core/MatchEvents.h"
#include "core/MatchOpponent.h"
#include "core/MatchPiece.h"
#include "core/PieceWatch.h"
#include "core/TurnClock.h"

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/graphics/Input.h"
#include "engine/physics/Rigidbody2D.h"

namespace bq {

void GameManager::Awake() {
  Log::Info("awake gamemanager");
  if (!ClaimSingleInstance<GameManager, PieceReports>(*this)) return;
  RegisterOperations();
}

void GameManager::RegisterOperations() {
  RegisterOperation("PrepareGame1PlayerMode", [this] { PrepareGame1PlayerMode(); });
  RegisterOperation("PrepareGame2PlayerMode", [this] { PrepareGame2PlayerMode(); });
  RegisterOperation("PlayOnline", [this] { PlayOnline(); });
  RegisterOperation("ContineuNextPlayer", [this] { ContineuNextPlayer(); });
  RegisterOperation("RestartGameOnePlayerWithSupport", [this] { RestartGameOnePlayerWithSupport(); });
  RegisterOperation("RestartGameOnePlayer", [this] { RestartGameOnePlayer(); });
  RegisterOperation("ReviveGameOnePlayer", [this] { ReviveGameOnePlayer(); });
  RegisterOperation("RestartGameTwoPlayer", [this] { RestartGameTwoPlayer(); });
  RegisterOperation("GoToHome", [this] { GoToHome(); });
}

void GameManager::Start() {
  if (runsStartUp) StartUp();
}

void GameManager::Dump(nlohmann::json& out) const {
  if (!world().services().Is(*this)) return;
  out["gameState"] = ToString(gameState);
  out["gameMode"] = ToString(gameMode);
  out["currentPlayer"] = ToString(currentPlayer);
  out["player1Score"] = player1Score;
  out["player2Score"] = player2Score;
  out["isTochControlActive"] = isTochControlActive;
  nlohmann::json items = nlohmann::json::array();
  for (const ItemStruct& entry : itemsInScene) {
    GameObject* piece = entry.item.Get();
    nlohmann::json item = {{"name", entry.itemName}, {"alive", piece != nullptr}};
    if (piece) {
      Vec3 position = piece->transform().position();
      auto* body = piece->GetComponent<Rigidbody2D>();
      item["x"] = position.x;
      item["y"] = position.y;
      item["angle"] = piece->transform().rotation();
      item["awake"] = body ? body->IsAwake() : false;
      item["tag"] = piece->tag();
      item["layer"] = piece->layer();
    }
    items.push_back(std::move(item));
  }
  out["itemsInScene"] = std::move(items);
  const ItemStruct* next = NextPiece();
  out["nextPiece"] = next ? nlohmann::json(next->itemName) : nlohmann::json(nullptr);
  out["piecesDrawn"] = pieceDraw.Taken();
}

void GameManager::PrepareGame1PlayerMode() { PrepareLocalMatch(GameMode::OnePlayer); }

void GameManager::PrepareGame2PlayerMode() { PrepareLocalMatch(GameMode::TwoPlayer); }

void GameManager::PrepareLocalMatch(GameMode mode) {
  gameState = GameState::Prepare;
  gameMode = mode;
  SetUpTurnClock(mode);
  SeedPieceDraw();
  // The screens leave home for the play screen and name the players; analytics count the start.
  MatchEvents::MatchPrepared(world(), mode);
  StartGame();
}

void GameManager::StartGame() {
  MatchEvents::GameStarted(world());
  gameState = GameState::Playing;
  // Misses count in a row within a game.
  if (TurnClock* clock = Clock()) {
    clock->Stop();
    clock->ResetMisses();
  }
  GenerateProduct();
}

void GameManager::GenerateProduct() {
  if (itemList.empty()) {
    Log::Error("gamemanager: the piece catalogue is empty");
    return;
  }
  ItemStruct record = itemList[static_cast<std::size_t>(TakePieceIndex())];
  GameObject* piece = nullptr;
  if (gameMode == GameMode::Online) {
    piece = InstantiateOnline(record);
  } else if (GameObject* template_ = record.item.Get()) {
    piece = &world().Instantiate(*template_, template_->transform().position(), template_->transform().rotation());
  }
  if (!piece) {
    Log::Error("gamemanager: the piece could not be created");
    return;
  }
  if (auto* body = piece->GetComponent<Rigidbody2D>()) {
    body->SetGravityScale(record.GravityScale);
    body->SetMass(record.mass);
  }
  if (auto* matchPiece = piece->GetComponent<MatchPiece>()) {
    matchPiece->SetReleaseValues(record.resignGravityScale, record.resignMass);
  }
  record.item = Ref<GameObject>(piece);
  itemsInScene.push_back(record);
  playGamesCoroutines[0] = StartCoroutine(LetItemAppearOnPos(record));
}

void GameManager::SeedPieceDraw() {
  // One draw of the run's random numbers: a seeded run repeats its pieces, and each match has
  // its own order.
  auto high = static_cast<std::uint64_t>(world().random.Range(0, 0x7fffffff));
  auto low = static_cast<std::uint64_t>(world().random.Range(0, 0x7fffffff));
  pieceDraw.Reset((high << 31) ^ low, static_cast<int>(itemList.size()));
}

int GameManager::TakePieceIndex() {
  // A match that did not begin through its preparation (a test starting a game directly) gets
  // its draw here.
  if (pieceDraw.CatalogueSize() != static_cast<int>(itemList.size())) SeedPieceDraw();
  return pieceDraw.Take();
}

const ItemStruct* GameManager::NextPiece() const {
  if (gameMode == GameMode::Idle || itemList.empty()) return nullptr;
  if (pieceDraw.CatalogueSize() != static_cast<int>(itemList.size())) return nullptr;
  return &itemList[static_cast<std::size_t>(pieceDraw.Peek())];
}

GameObject* GameManager::InstantiateOnline(const ItemStruct& /*record*/) {
  // Local play has no room service; the online controller creates networked clones.
  return nullptr;
}

Routine GameManager::LetItemAppearOnPos(ItemStruct _mItem) {
  if (gameMode != GameMode::Online) MatchEvents::PieceComing(world());
  co_await WaitForSeconds{0.2};
  if (GameObject* piece = _mItem.item.Get(); piece && !itemInPath.empty() && itemInPath[0]) {
    piece->transform().SetPosition(itemInPath[0]->transform().position());
  }
  co_await WaitForSeconds{0.2};
  OnItemReady(_mItem);
}

void GameManager::OnItemReady(ItemStruct _mItem) {
  if (gameMode == GameMode::TwoPlayer) {
    SwitchPlayer();
    isTochControlActive = true;
    if (TurnClock* clock = Clock(); clock && clock->rulesOn) clock->Run(currentPlayer, TurnClock::TURN_SECONDS);
    return;
  }
  if (gameMode != GameMode::OnePlayer) return;
  SwitchPlayer();
  GameObject* piece = _mItem.item.Get();
  if (currentPlayer == PlayerState::Player2) {
    if (piece) piece->SetTag("AI_item");
    if (GameObject* opponentTemplate = aiPlayer.Get()) {
      GameObject& opponent = world().Instantiate(*opponentTemplate);
      if (auto* ai = opponent.GetComponent<MatchOpponent>()) ai->Play(itemsInScene);
    }
  } else if (currentPlayer == PlayerState::Player1) {
    if (piece) piece->SetTag("Player1Item");
    isTochControlActive = true;
  }
}

void GameManager::SwitchPlayer() {
  if (currentPlayer == PlayerState::Idle || currentPlayer == PlayerState::Player2) {
    currentPlayer = PlayerState::Player1;
  } else if (currentPlayer == PlayerState::Player1) {
    currentPlayer = PlayerState::Player2;
  }
  MatchEvents::TurnHandedOver(world(), currentPlayer);
}

void GameManager::OnItemPlaced(GameObject& _item) {
  // The screens let the player tap for the next turn only after the computer's piece; the sound
  // marks the placement.
  MatchEvents::PiecePlaced(world(), gameMode, currentPlayer);
  if (gameMode == GameMode::TwoPlayer) {
    playGamesCoroutines[1] = StartCoroutine(ShowTapIfReadyScreen());
  } else if (gameMode == GameMode::OnePlayer) {
    _item.SetTag("IdleItem");
    if (currentPlayer == PlayerState::Player2) {
      playGamesCoroutines[1] = StartCoroutine(ShowTapIfReadyScreen());
    } else {
      playGamesCoroutines[1] = StartCoroutine(AIdecisonForTakeNexTurnOrNot());
    }
  }
  isTochControlActive = false;
}

Routine GameManager::ShowTapIfReadyScreen() {
  co_await WaitUntil{[this] { return world().Get<Input>().touchCount() == 0; }};
  // The turn is offered only once the pile is at rest: a piece still teetering that then falls
  // out is the loss of the player who dropped it, not of one who tapped quickly.
  Settling settling;
  while (!settling.Advance(IsPileAtRest(itemsInScene), world().time.deltaTime)) co_await NextFrame{};
  MatchEvents::NextTurnOffered(world(), currentPlayer);
}

void GameManager::ContineuNextPlayer() {
  MatchEvents::NextTurnTaken(world(), gameMode);
  GenerateNewItemPieceWithDelay(200);
}

void GameManager::GenerateNewItemPieceWithDelay(int _delay) {
  // Not cancelled by a loss or a bin clearing: the piece still comes (the next clearing removes
  // it). Skipped only if this controller has been destroyed with its scene meanwhile.
  world().RunAfter(_delay, *this, [this] { GenerateProduct(); });
}

}  // namespace bq
