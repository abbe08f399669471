#pragma once
// OnlineGameManager: the match controller of the online match scene, derived from GameManager.
// It reuses the piece creation and appearance of the turn loop and the loss handling of local
// play, and replaces the hand-over between turns by messages through the room service. Both
// devices run it; each serves one player (the room's master client is Player1), creates only its
// own player's pieces (networked clones) and learns of the other player's moves from the room.
//
// Wire protocol (everything that reaches the other device):
//   raised event 2 (CONTINEU_NEXT_PLAYER_EVENT_CODE), reliable, to every player, the sender too:
//     [int32 p]  p = the sender's currentPlayer when its tap-if-ready button was pressed (1 the
//                master client, 2 the other player); not read in a game's first message.
//   raised event 1 (ON_ITEM_PLACED_EVENT_CODE): reserved, never sent; it and every other code
//     are ignored on receipt. A payload that is not an array whose first element is a 32-bit
//     integer is ignored.
//   player properties: "playerReady" (bool: ready for the next game) and, from the master
//     client, "beginCustomProperty" (bool: the master client begins the first game). The whole
//     local table playerReadyHashtable is sent each time.
//   remote calls on a networked piece, to the others, from the piece's owner only:
//     "OnlineProductCollided" (no arguments): its first contact on the owner's device;
//     "OnlineTriggerEnter" ([int32 loser]): the piece ended the game on the owner's device; the
//     argument names the player who lost there, so that both devices score the same player.
//   networked clones of the piece templates (at (0, 4, 0), no rotation) and of "ItemExplodeAnim".
//
// Files: OnlineGameManager.cpp (creation, start-up, room callbacks, ready handshake, disconnects),
// OnlineGameManagerTurns.cpp (turn message, pieces), OnlineGameManagerEnd.cpp (end of a game,
// rematch, way back to the lobby). Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/GameManager.h"
#include "roomservice/client/RoomClient.h"

namespace bq {

class RoomSession;

class OnlineGameManager : public GameManager, public roomservice::RoomClientListener {
 public:
  static inline Ref<OnlineGameManager> Instance;
  // The local player's published properties; they outlive scene loads.
  static inline roomservice::Table playerReadyHashtable;
  // True: the master client places the first piece of the next game.
  static inline bool firstTurnByMasterPlayer = true;

  static constexpr std::uint8_t ON_ITEM_PLACED_EVENT_CODE = 1;
  static constexpr std::uint8_t CONTINEU_NEXT_PLAYER_EVENT_CODE = 2;
  static constexpr const char* PLAYER_READY_CUSTOM_PROPERTY_KEY = "playerReady";
  static constexpr const char* BEGIN_CUSTOM_PROPERTY_KEY = "beginCustomProperty";
  static constexpr int LOBBY_SCENE = 1;
  static constexpr int HOME_SCENE = 0;

  std::unique_ptr<Component> Clone() const override { return std::make_unique<OnlineGameManager>(*this); }

  // The players as the room knows them. Copies of the room's records: they stay readable after
  // a player has left (the live records are looked up by actor number).
  roomservice::Player mLocalPlayer;
  roomservice::Player mRemotePlayer;
  std::vector<roomservice::Player> playersInRoom;
  PlayerState myPlayerState = PlayerState::Idle;
  bool isMaster = false;
  bool isFirstRound = true;
  bool isFirstTurn = true;
  bool isMasterPlayerReadyToPlay = false;
  bool isOtherPlayerReadyToPlay = false;
  bool hasContineuNextPlayerClicked = false;
  // The rematch button has been pressed since the last game ended (it acts once per game).
  bool hasAskedForRematch = false;

  // ---- protocol ----
  void RE_ContineuNextPlayerOnClick(const roomservice::EventData& event);
  void PrepareGameOnlineMode();
  void OnItemReady(ItemStruct _mItem) override;
  void OnItemPlaced(GameObject& _item) override;
  void ContineuNextPlayer() override;

  // ---- end of a game, rematch ----
  void LostGameOnline(PlayerState _winner) override;
  void RestartGameOnlineMode();
  void GotoLobby();
  // A piece ended the game (the owner's trigger or top-zone check, or the owner's remote call):
  // counts only while a game is being played, so one loss is counted once on each device.
  // `loser` is the player who lost on the device that saw it; both devices then score alike.
  void EndGameByPiece(std::optional<PlayerState> loser);

  // ---- disconnects ----
  void LogDisconnectCauses(roomservice::DisconnectCause cause);

  RoomSession& Session();

  // Engine hooks.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void Dump(nlohmann::json& out) const override;

  // Room callbacks.
  void OnEvent(const roomservice::EventData& event) override;
  void OnPlayerPropertiesUpdate(const roomservice::Player& targetPlayer, const roomservice::Table& changedProps) override;
  void OnPlayerEnteredRoom(const roomservice::Player& newPlayer) override;
  void OnPlayerLeftRoom(const roomservice::Player& otherPlayer) override;
  void OnLeftRoom() override;
  void OnConnectedToMaster() override;
  void OnDisconnected(roomservice::DisconnectCause cause) override;

 protected:
  void RegisterOperations() override;
  GameObject* InstantiateOnline(const ItemStruct& record) override;

 private:
  void StartOnlineGame();
  void ContineuWithDelay();
  const roomservice::Player& GetPlayerwhersTurnItIs() const;
  const roomservice::Player& MasterPlayer() const;
  const roomservice::Player& OtherPlayer() const;
  void PublishLocalProperties();
  Routine SetWinnerText(PlayerState _winner);
  void ResetToZeroOnlineMode(bool _resetPlayerScore);
  bool CanRecoverFromDisconnect(roomservice::DisconnectCause cause);
  void Recover();
  Routine CheckConnection();

  bool listening = false;
};

}  // namespace bq
