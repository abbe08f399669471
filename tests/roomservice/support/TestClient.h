#pragma once
// A RoomClient with a listener that records every callback, and helpers that service a set
// of clients until a condition holds (or a generous deadline passes, which fails the test).

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "roomservice/client/RoomClient.h"

namespace roomservice::testing {

class RecordingListener : public RoomClientListener {
 public:
  // Every callback as one line, e.g. "OnJoinedRoom" or "OnPlayerLeftRoom 2 inactive".
  std::vector<std::string> calls;
  std::vector<DisconnectCause> disconnects;
  std::vector<EventData> events;
  std::vector<RemoteCallInfo> remoteCalls;
  std::vector<NetworkObject> instantiated;
  std::vector<int> destroyed;
  std::vector<int> scenes;
  std::vector<std::pair<int, Table>> propertyUpdates;  // actor number, changed keys
  std::vector<ErrorInfo> errors;
  std::vector<std::pair<short, std::string>> failures;  // create, join and random-join failures
  std::vector<RoomInfo> roomListUpdates;
  std::vector<ClientState> statesSeen;  // the client's state at each callback

  int Count(const std::string& call) const;
  bool Saw(const std::string& call) const { return Count(call) > 0; }
  void Clear();

  RoomClient* client = nullptr;

  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnRegionListReceived(const std::vector<RegionInfo>& regions) override;
  void OnErrorInfo(const ErrorInfo& errorInfo) override;
  void OnJoinedLobby() override;
  void OnLeftLobby() override;
  void OnRoomListUpdate(const std::vector<RoomInfo>& changedRooms) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(short returnCode, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(short returnCode, const std::string& message) override;
  void OnJoinRandomFailed(short returnCode, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const Player& newPlayer) override;
  void OnPlayerLeftRoom(const Player& otherPlayer) override;
  void OnMasterClientSwitched(const Player& newMasterClient) override;
  void OnPlayerPropertiesUpdate(const Player& targetPlayer, const Table& changedProps) override;
  void OnRoomFlagsChanged(bool isOpen, bool isVisible) override;
  void OnEvent(const EventData& event) override;
  void OnRemoteCall(const RemoteCallInfo& call) override;
  void OnInstantiate(const NetworkObject& object) override;
  void OnDestroy(int viewId) override;
  void OnLoadScene(int buildIndex) override;

 private:
  void Record(std::string call);
};

struct TestClient {
  explicit TestClient(std::string nickname);
  ~TestClient();
  RoomClient client;
  RecordingListener listener;
};

ConnectionSettings TestSettings(const std::string& serverAddress, const std::string& region = "eu");

// Services every client (about once a millisecond) until done() holds; false after timeoutMs.
bool ServiceUntil(std::initializer_list<TestClient*> clients, const std::function<bool()>& done, int timeoutMs = 5000);
// Services the clients for a fixed time (to let something that must not happen show up).
void ServiceFor(std::initializer_list<TestClient*> clients, int milliseconds);

// Connects and waits for OnConnectedToMaster.
bool ConnectToMaster(TestClient& client, const std::string& serverAddress, const std::string& region = "eu");
// Two clients in one room: `first` creates it (with options), `second` joins by name.
bool MeetInRoom(TestClient& first, TestClient& second, const std::string& roomName, const RoomOptions& options = {});

}  // namespace roomservice::testing
