#pragma once
// LobbyManager: the lobby controller. It connects the room-service client, writes the
// connection status to the lobby screen every frame, keeps the player's nickname and the `begin`
// choice (whether the room's master client plays the first piece), switches the server region,
// and joins the lobby once the client reaches the master server (LobbyManager.cpp). It puts two
// players into a room: a new room with a random six-letter name, a room joined by name, or a
// search that tries to join any open room once a second and, finding none, opens one itself and
// waits in it for the next searcher (LobbyMatchmaking.cpp). When the second player enters, the
// room's creator publishes its starting properties, closes the room and loads the match scene for
// both devices. The player may name the room service (the server-address field, stored in the
// settings; the command line's --room-service wins). A disconnect locks the room controls,
// reports the cause, starts a recovery for the causes a reconnect can mend and, when the player
// asked for it (the home button), returns to the home scene; any other keeps the player in the
// lobby with its cause on the failure line. Every refusal of the service is shown there too,
// with its cause in the player's language (LobbyNotices.h).
//
// It listens to the room service while enabled and drives LobbyUIManager only. Found as the
// world's LobbyManager. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "roomservice/client/RoomClient.h"

namespace bq {

class RoomSession;
struct LobbyNotice;

class LobbyManager : public ComponentOf<LobbyManager>, public roomservice::RoomClientListener {
 public:
  static constexpr const char* PLAYER_NICKNAME_KEY = "PlayerNickname";
  static constexpr const char* BEGIN_TOGGLE_KEY = "BeginToggleKey";
  static constexpr const char* ROOM_NAME_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

  const std::string& PlayerNickname() const { return playerNickname; }
  const std::optional<std::string>& RoomName() const { return roomName; }
  const std::string& RegionConnectedTo() const { return regionConnectedTo; }

  RoutineHandle joinRoomRoutine;
  bool isJoinRoomRoutineRunning = false;
  bool isRoomJoined = false;
  bool hasResponeFromServer = false;
  bool changeRegion = false;
  // Set when the player names another room service; the disconnect it causes keeps the lobby
  // and connects to the new service.
  bool changeServer = false;
  // The search waits in a room it opened itself (or found empty) for the next searcher.
  bool isWaitingInSearchRoom = false;
  // Seconds left of the running search.
  std::int32_t RoomJoiningTimeout = 0;

  // ---- connection, regions, nickname ----
  void Connect();
  void OnDropdownValueChangedByUser();
  // The server-address field's edit ended: a valid address is stored and used at once when the
  // lobby is between room actions, else from the next start; an invalid one is explained.
  void OnServerAddressEdited();

  // ---- matchmaking ----
  void JoinOrCreateRoom();
  void JoinRandomRoom();
  void LeaveRoom();
  void GoToHome();
  // Letters drawn uniformly from ROOM_NAME_LETTERS with the world's random source.
  static std::string GenerateRandomAlphaNumericStr(World& world, int desiredLength);

  // ---- disconnects ----
  void LogDisconnectCauses(roomservice::DisconnectCause cause);

  // Engine hooks.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void Dump(nlohmann::json& out) const override;

  // Room callbacks.
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnRoomListUpdate(const std::vector<roomservice::RoomInfo>& changedRooms) override;
  void OnRegionListReceived(const std::vector<roomservice::RegionInfo>& regions) override;
  void OnErrorInfo(const roomservice::ErrorInfo& errorInfo) override;
  void OnCustomAuthenticationFailed(const std::string& debugMessage) override;
  void OnJoinedRoom() override;
  void OnPlayerEnteredRoom(const roomservice::Player& newPlayer) override;
  void OnPlayerLeftRoom(const roomservice::Player& otherPlayer) override;
  void OnJoinRandomFailed(short returnCode, const std::string& message) override;
  void OnJoinRoomFailed(short returnCode, const std::string& message) override;
  void OnCreateRoomFailed(short returnCode, const std::string& message) override;
  void OnDisconnected(roomservice::DisconnectCause cause) override;

 private:
  RoomSession& Session();
  void SetServerStatus();
  void SetPlayerNickname();
  void SetupToggleBegin();
  void ChangePlayerNickname();
  void SetCloudRegionToDropdown();
  void ClearSearchFlags();
  Routine JoinRoomRoutine();
  Routine JoinRoomTimer();
  // The answer to the search's last request, set by the room callbacks.
  enum class SearchAnswer { Pending, Joined, NoMatch, Refused };
  void AbortSearch();
  void EndSearchWithoutMatch();
  void LeaveSearchRoom();
  void UnlockRoomControls();
  // The room controls unlocked, with the room name field open and empty.
  void ResetRoomControls();
  void ShowNotice(const LobbyNotice& notice, bool keepOnMasterArrival);
  void ShowRefusal(short returnCode, const std::string& message, const std::string& askedRoom);
  bool CanRecoverFromDisconnect(roomservice::DisconnectCause cause);
  void Recover();

  std::string playerNickname;
  std::optional<std::string> roomName;
  std::string regionConnectedTo;
  bool listening = false;
  // The home button was pressed: the disconnect that follows goes home.
  bool goingHome = false;
  SearchAnswer searchAnswer = SearchAnswer::Pending;
  short searchRefusalCode = 0;
  std::string searchRefusalMessage;
  double searchRecheckAt = 0;
  // The region the player last switched to, for the failure line.
  std::string regionAsked;
  // The room a join by name asked for, for the failure line.
  std::string askedRoomName;
  // A room action's failure stays on the failure line when the client comes back to the master
  // server after it (the master-server handler otherwise clears the line).
  bool keepFailureOnMasterArrival = false;
  // A search was stopped while its request was under way: a room it still enters is left.
  bool abandonedRoomRequest = false;
};

}  // namespace bq
