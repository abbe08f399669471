#pragma once
// RoomSession: the program's one room-service client, kept across scene loads. It is an engine
// system: it services the client at the start of every frame (BeginFrame), so the room's
// callbacks, raised events and remote calls reach the components on the main thread, between
// frames and before their Update. Components listen while they are enabled (AddListener in
// OnEnable, RemoveListener in OnDisable); the session itself listens first.
//
// Where the service is: the build setting "roomService" (HOST:PORT; the program puts
// --room-service there), else the address the player chose in the lobby (settings store key
// SERVER_ADDRESS_KEY, HOST or HOST:PORT). Without either, the service on this machine at
// 127.0.0.1:5070, started on its own when none answers (roomservice/client/LocalRoomService.h),
// so two windows on one machine meet with no set-up. That check may take a few seconds; it runs
// on a helper thread and the connection starts at the first frame after it is done.
// Further build settings: "roomService.connectTimeoutMs" and "roomService.disconnectTimeoutMs"
// (the client's time-outs; tests shorten them), "roomService.region" (a fixed region code),
// "roomService.playerTtlMs" (how long the game's rooms keep the seat of a player whose connection
// dropped, so that the player can rejoin the match; 20 s by default).
//
// Networked objects of the current room: the match scene registers the templates that may be
// cloned by name; Instantiate makes a networked clone (the others get a copy), copies of other
// players' clones are made here from OnInstantiate, OnDestroy removes them, and remote calls are
// handed to the object's NetworkView. A clone name nobody registered is refused, so a peer
// cannot make this device clone anything else.
//
// With a RoomRecording in the world (online/RoomRecording.h), the client records what it takes in
// from the room, or plays a recording in its place; the check of the service on this machine
// is recorded and played back with it (a played-back run starts no service).
//
// The session also gives SelfDestroyer its networked destroy. Main thread only.
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineSystem.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "roomservice/client/LocalRoomService.h"
#include "roomservice/client/RoomClient.h"
#include "roomservice/client/RoomTape.h"

namespace bq {

class BuildSettings;
class World;
class GameObject;
class NetworkView;

class RoomSession : public EngineSystem, private roomservice::RoomClientListener {
 public:
  static constexpr const char* APP_ID = "binquake";
  static constexpr const char* APP_VERSION = "1";
  static constexpr const char* SERVER_ADDRESS_KEY = "RoomServiceAddress";

  // The connection settings the build settings describe, with `chosenAddress` (the player's
  // stored choice) where the build names no service; `startsLocalService` tells whether no
  // address was given at all (the service on this machine is then started when none answers).
  static roomservice::ConnectionSettings SettingsFromBuild(const BuildSettings& build,
                                                           bool* startsLocalService = nullptr,
                                                           const std::string& chosenAddress = {});
  // The player time-to-live of the rooms this game creates, in milliseconds.
  static int PlayerTtlMs(const BuildSettings& build);
  static constexpr int DEFAULT_PLAYER_TTL_MS = 20000;

  // The world's session, added on first use with the build's settings.
  static RoomSession& Ensure(World& world);

  // What the online play carries from the lobby to the match and back (the session outlives
  // scene loads). The local player's published properties:
  roomservice::Table playerReadyHashtable;
  // True: the master client places the first piece of the next game.
  bool firstTurnByMasterPlayer = true;
  // A text for the lobby to show when it opens (why the match ended); the lobby clears it.
  std::string lobbyNotice;

  RoomSession(World& world, roomservice::ConnectionSettings settings, bool startsLocalService);
  ~RoomSession() override;
  RoomSession(const RoomSession&) = delete;
  RoomSession& operator=(const RoomSession&) = delete;

  roomservice::RoomClient& Client() { return client_; }
  const roomservice::ConnectionSettings& Settings() const { return settings_; }

  // The service was named at start (--room-service): it wins over the player's choice.
  bool AddressGivenAtStart() const { return addressGivenAtStart_; }
  // The service the next connection uses: `address` (HOST or HOST:PORT), "" for the one on this
  // machine. A connection that is up stays on its service until it ends.
  void UseServerAddress(const std::string& address);
  // What the player sees as the service: the address, or "" for this machine.
  std::string ChosenAddress() const { return startsLocalService_ ? std::string() : settings_.server; }

  // Connects with the project's settings; true when the attempt could be started (also while the
  // service on this machine is still being started: the connection then follows).
  bool ConnectUsingSettings();
  // The client is connected or connecting, or a connection waits for the local service.
  bool IsConnected() const;
  // Disconnects (OnDisconnected follows when there was a connection) and drops a connection
  // still waiting for the local service.
  void Disconnect();

  // What the last check of the service on this machine found (and the process it started).
  const std::optional<roomservice::LocalRoomServiceResult>& LocalServiceResult() const { return localServiceResult_; }

  void AddListener(roomservice::RoomClientListener* listener) { client_.AddListener(listener); }
  void RemoveListener(roomservice::RoomClientListener* listener) { client_.RemoveListener(listener); }

  // ---- networked objects ----
  // A template that may be cloned through the room by its name (until the scene is unloaded).
  void RegisterTemplate(GameObject& prefab);
  // A networked clone of a registered template; nullptr outside a room or for an unknown name.
  GameObject* Instantiate(const std::string& templateName, Vec3 position, float rotation);
  // Removes a networked object on every device (for an object of another player only the room's
  // master client may ask the room; the local copy goes in any case). A plain object is just
  // destroyed.
  void Destroy(GameObject& object);
  NetworkView* FindView(int viewId) const;
  // Called by NetworkView when its object goes away.
  void OnViewDestroyed(NetworkView& view);

  // EngineSystem.
  void BeginFrame() override;
  void OnSceneUnloading() override;

 private:
  GameObject* CreateCopy(const std::string& templateName, const roomservice::NetworkObject& object);
  void StartPendingConnect();

  // RoomClientListener (the session listens before every component).
  void OnInstantiate(const roomservice::NetworkObject& object) override;
  void OnDestroy(int viewId) override;
  void OnRemoteCall(const roomservice::RemoteCallInfo& call) override;
  void OnLoadScene(int buildIndex) override;

  World& world_;
  // The world's RoomRecording's tape, when it has one.
  roomservice::RoomTape* tape_ = nullptr;
  // The life of this session's networked destroy (NetworkedDestroy).
  std::shared_ptr<LifeToken> life_ = std::make_shared<LifeToken>();
  roomservice::RoomClient client_;
  roomservice::ConnectionSettings settings_;
  bool startsLocalService_ = false;
  bool addressGivenAtStart_ = false;
  std::future<roomservice::LocalRoomServiceResult> localService_;
  std::optional<roomservice::LocalRoomServiceResult> localServiceResult_;
  bool connectPending_ = false;
  bool unloading_ = false;
  std::map<std::string, Ref<GameObject>> templates_;
  std::map<int, Ref<NetworkView>> views_;
};

}  // namespace bq
