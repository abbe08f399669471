/*
 * Turns the callbacks of a RoomClient into data that a test can check afterwards, and drives
 * clients by hand. Each callback first stores its payload, if it keeps one, in a typed list and
 * then goes through Record, which adds a line to calls. ServiceUntil is the loop beneath the other
 * waiting helpers: it services the clients on the calling thread until a condition holds.
 * ConnectToMaster comes before MeetInRoom, which does not connect its clients itself.
 */
#include "TestClient.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace roomservice::testing {

// Compares whole lines, so the detail has to be given: after the player with actor number 2
// leaves, Count("OnPlayerLeftRoom 2") is 1 while Count("OnPlayerLeftRoom") is 0.
int RecordingListener::Count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Leaves client set, so recording goes on as before. calls and statesSeen are emptied together,
// which keeps their indexes matched.
void RecordingListener::Clear() {
  calls.clear();
  disconnects.clear();
  events.clear();
  remoteCalls.clear();
  instantiated.clear();
  destroyed.clear();
  scenes.clear();
  propertyUpdates.clear();
  errors.clear();
  failures.clear();
  roomListUpdates.clear();
  statesSeen.clear();
}

void RecordingListener::Record(std::string call) {
  calls.push_back(std::move(call));
  // With client set before the first callback, statesSeen[i] is the state at the time of calls[i].
  // Without a client no state is added and the two lists differ in length.
  if (client) statesSeen.push_back(client->State());
}

void RecordingListener::OnConnectedToMaster() { Record("OnConnectedToMaster"); }
void RecordingListener::OnDisconnected(DisconnectCause cause) {
  disconnects.push_back(cause);
  Record(std::string("OnDisconnected ") + DisconnectCauseName(cause));
}
void RecordingListener::OnRegionListReceived(const std::vector<RegionInfo>&) { Record("OnRegionListReceived"); }
void RecordingListener::OnErrorInfo(const ErrorInfo& errorInfo) {
  errors.push_back(errorInfo);
  Record("OnErrorInfo");
}
void RecordingListener::OnJoinedLobby() { Record("OnJoinedLobby"); }
void RecordingListener::OnLeftLobby() { Record("OnLeftLobby"); }
// Successive updates end up in one flat list, so a room that changes twice appears twice and the
// borders between updates are lost. An empty update still adds its line to calls.
void RecordingListener::OnRoomListUpdate(const std::vector<RoomInfo>& changedRooms) {
  roomListUpdates.insert(roomListUpdates.end(), changedRooms.begin(), changedRooms.end());
  Record("OnRoomListUpdate");
}
void RecordingListener::OnCreatedRoom() { Record("OnCreatedRoom"); }
// Shares failures with the two join callbacks; the line in calls tells which kind of request
// failed.
void RecordingListener::OnCreateRoomFailed(short returnCode, const std::string& message) {
  failures.emplace_back(returnCode, message);
  Record("OnCreateRoomFailed");
}
void RecordingListener::OnJoinedRoom() { Record("OnJoinedRoom"); }
void RecordingListener::OnJoinRoomFailed(short returnCode, const std::string& message) {
  failures.emplace_back(returnCode, message);
  Record("OnJoinRoomFailed");
}
void RecordingListener::OnJoinRandomFailed(short returnCode, const std::string& message) {
  failures.emplace_back(returnCode, message);
  Record("OnJoinRandomFailed");
}
void RecordingListener::OnLeftRoom() { Record("OnLeftRoom"); }
void RecordingListener::OnPlayerEnteredRoom(const Player& newPlayer) {
  Record("OnPlayerEnteredRoom " + std::to_string(newPlayer.actorNumber));
}
void RecordingListener::OnPlayerLeftRoom(const Player& otherPlayer) {
  Record("OnPlayerLeftRoom " + std::to_string(otherPlayer.actorNumber) + (otherPlayer.isInactive ? " inactive" : ""));
}
void RecordingListener::OnMasterClientSwitched(const Player& newMasterClient) {
  Record("OnMasterClientSwitched " + std::to_string(newMasterClient.actorNumber));
}
void RecordingListener::OnPlayerPropertiesUpdate(const Player& targetPlayer, const Table& changedProps) {
  propertyUpdates.emplace_back(targetPlayer.actorNumber, changedProps);
  Record("OnPlayerPropertiesUpdate " + std::to_string(targetPlayer.actorNumber));
}
void RecordingListener::OnRoomFlagsChanged(bool isOpen, bool isVisible) {
  Record(std::string("OnRoomFlagsChanged ") + (isOpen ? "open" : "closed") + (isVisible ? " visible" : " hidden"));
}
void RecordingListener::OnEvent(const EventData& event) {
  events.push_back(event);
  Record("OnEvent " + std::to_string(event.code));
}
void RecordingListener::OnRemoteCall(const RemoteCallInfo& call) {
  remoteCalls.push_back(call);
  Record("OnRemoteCall " + call.method);
}
void RecordingListener::OnInstantiate(const NetworkObject& object) {
  instantiated.push_back(object);
  Record("OnInstantiate " + object.templateName);
}
void RecordingListener::OnDestroy(int viewId) {
  destroyed.push_back(viewId);
  Record("OnDestroy " + std::to_string(viewId));
}
void RecordingListener::OnLoadScene(int buildIndex) {
  scenes.push_back(buildIndex);
  Record("OnLoadScene " + std::to_string(buildIndex));
}

// The listener gets its client before it is registered, so the first callback already has a state
// to record. Both pointers lead into this object, which must therefore stay at its address.
TestClient::TestClient(std::string nickname) {
  listener.client = &client;
  client.AddListener(&listener);
  client.SetNickname(std::move(nickname));
}

// listener is declared after client and so is destroyed first; it has to be unregistered here,
// while both still exist.
TestClient::~TestClient() { client.RemoveListener(&listener); }

ConnectionSettings TestSettings(const std::string& serverAddress, const std::string& region) {
  ConnectionSettings settings;
  settings.appId = "binquake-test";
  settings.appVersion = "1";
  settings.fixedRegion = region;
  settings.server = serverAddress;
  // This and the disconnect time-out are below the 5000 ms that ServiceUntil waits by default,
  // which leaves room to see a failed connection within one wait.
  settings.connectTimeoutMs = 1000;
  settings.disconnectTimeoutMs = 1500;
  settings.sendRate = 20;
  return settings;
}

bool ServiceUntil(std::initializer_list<TestClient*> clients, const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // Every client gets a turn before done() is checked, and done() is checked before the
    // deadline. Even a time-out of 0 services the clients once, and a condition met in the last
    // round counts.
    for (TestClient* client : clients) client->client.Service();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The condition never holds, so running into the deadline is the normal end and the result is
// dropped.
void ServiceFor(std::initializer_list<TestClient*> clients, int milliseconds) {
  ServiceUntil(
      clients, [] { return false; }, milliseconds);
}

bool ConnectToMaster(TestClient& client, const std::string& serverAddress, const std::string& region) {
  // A client that connected earlier must record a new callback: with 1 already in calls, the wait
  // ends at 2.
  const int before = client.listener.Count("OnConnectedToMaster");
  if (!client.client.ConnectUsingSettings(TestSettings(serverAddress, region))) return false;
  return ServiceUntil({&client}, [&] { return client.listener.Count("OnConnectedToMaster") > before; });
}

bool MeetInRoom(TestClient& first, TestClient& second, const std::string& roomName, const RoomOptions& options) {
  if (!first.client.CreateRoom(roomName, options)) return false;
  // The room has to exist before second can join it by name.
  if (!ServiceUntil({&first, &second}, [&] { return first.client.InRoom(); })) return false;
  if (!second.client.JoinRoom(roomName)) return false;
  // Waits for both views, since second may be in the room before first has processed the arrival.
  return ServiceUntil({&first, &second},
                      [&] { return second.client.InRoom() && first.client.CurrentRoom()->PlayerCount() == 2; });
}

}  // namespace roomservice::testing
