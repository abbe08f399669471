#include "online/RoomSession.h"

#include <chrono>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Settings.h"
#include "online/NetworkView.h"
#include "online/RoomRecording.h"
#include "pieces/SelfDestroyer.h"
#include "services/BuildSettings.h"

namespace bq {

roomservice::ConnectionSettings RoomSession::SettingsFromBuild(const BuildSettings& build, bool* startsLocalService,
                                                               const std::string& chosenAddress) {
  roomservice::ConnectionSettings settings;
  settings.appId = APP_ID;
  settings.appVersion = APP_VERSION;
  std::string address = build.Get("roomService", chosenAddress);
  if (startsLocalService) *startsLocalService = address.empty();
  settings.server = address.empty() ? std::string(roomservice::DEFAULT_SERVER_ADDRESS) : address;
  settings.fixedRegion = build.Get("roomService.region");
  settings.connectTimeoutMs =
      static_cast<std::uint32_t>(std::max(100, build.GetInt("roomService.connectTimeoutMs", 5000)));
  settings.disconnectTimeoutMs =
      static_cast<std::uint32_t>(std::max(200, build.GetInt("roomService.disconnectTimeoutMs", 10000)));
  return settings;
}

int RoomSession::PlayerTtlMs(const BuildSettings& build) {
  // The service refuses a time-to-live beyond its limit; a negative one would keep seats forever.
  return std::max(0, build.GetInt("roomService.playerTtlMs", DEFAULT_PLAYER_TTL_MS));
}

RoomSession& RoomSession::Ensure(World& world) {
  if (RoomSession* session = world.TryGet<RoomSession>()) return *session;
  bool startsLocalService = false;
  std::string chosen;
  if (auto* store = world.TryGet<bq::Settings>(); store && store->HasKey(SERVER_ADDRESS_KEY)) {
    chosen = store->GetString(SERVER_ADDRESS_KEY);
  }
  roomservice::ConnectionSettings settings = SettingsFromBuild(BuildSettings::Of(world), &startsLocalService, chosen);
  RoomSession& session = world.AddSystem(std::make_unique<RoomSession>(world, std::move(settings), startsLocalService));
  session.addressGivenAtStart_ = !BuildSettings::Of(world).Get("roomService").empty();
  return session;
}

void RoomSession::UseServerAddress(const std::string& address) {
  startsLocalService_ = address.empty();
  settings_.server = address.empty() ? std::string(roomservice::DEFAULT_SERVER_ADDRESS) : address;
}

RoomSession::RoomSession(World& world, roomservice::ConnectionSettings settings, bool startsLocalService)
    : world_(world), settings_(std::move(settings)), startsLocalService_(startsLocalService) {
  // The master client of a room loads the match scene for both devices.
  client_.SetAutomaticallySyncScene(true);
  // A run records the room for its replay; a replay plays the recorded room instead.
  if (auto* recording = world.TryGet<RoomRecording>()) {
    tape_ = &recording->Tape();
    client_.UseTape(tape_);
  }
  client_.AddListener(this);
  NetworkedDestroy::Of(world).Set([this](GameObject& object) { Destroy(object); }, life_);
}

RoomSession::~RoomSession() {
  // The networked destroy ends with life_; the world's hook may be gone already at its end.
  client_.RemoveListener(this);
  // A local-service check still running is waited for by the future's destructor.
}

bool RoomSession::ConnectUsingSettings() {
  if (IsConnected()) return false;
  if (!startsLocalService_ || !roomservice::CanStartLocalRoomService()) return client_.ConnectUsingSettings(settings_);
  // Make sure a service answers on this machine first (it may have to be started).
  // A check still running from an earlier attempt is waited for rather than started again.
  if (!localService_.valid() && !(tape_ && tape_->Playing())) {
    roomservice::LocalRoomServiceOptions options;
    options.address = settings_.server;
    localService_ = std::async(std::launch::async, [options] { return roomservice::EnsureLocalRoomService(options); });
  }
  connectPending_ = true;
  return true;
}

bool RoomSession::IsConnected() const { return connectPending_ || client_.IsConnected(); }

void RoomSession::Disconnect() {
  connectPending_ = false;
  client_.Disconnect();
}

void RoomSession::StartPendingConnect() {
  roomservice::LocalRoomServiceResult result;
  if (tape_ && tape_->Playing()) {
    // The check ends in the frame it ended in when recorded.
    auto taped = tape_->TakeLocalService();
    if (!taped) return;
    result = std::move(*taped);
  } else {
    if (!localService_.valid()) return;
    if (localService_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    result = localService_.get();
    if (tape_) tape_->RecordLocalService(result);
  }
  localServiceResult_ = result;
  // Disconnected meanwhile: the service is there, but nobody wants the connection any more.
  if (!connectPending_) return;
  connectPending_ = false;
  if (result.status == roomservice::LocalRoomServiceStatus::AlreadyRunning ||
      result.status == roomservice::LocalRoomServiceStatus::Started) {
    Log::Info("room service: " + result.message);
  } else {
    // The connection below fails and reports itself through the disconnect callback.
    Log::Error("room service: " + result.message);
  }
  client_.ConnectUsingSettings(settings_);
}

void RoomSession::BeginFrame() {
  unloading_ = false;
  StartPendingConnect();
  client_.Service();
}

void RoomSession::OnSceneUnloading() {
  // The scene's networked objects go with it; the room already forgot them (the match is left
  // before its scene is), so nothing is sent for them.
  unloading_ = true;
  templates_.clear();
}

// ---- networked objects -------------------------------------------------------------------------

void RoomSession::RegisterTemplate(GameObject& prefab) { templates_[prefab.name()] = Ref<GameObject>(&prefab); }

GameObject* RoomSession::CreateCopy(const std::string& templateName, const roomservice::NetworkObject& object) {
  auto found = templates_.find(templateName);
  GameObject* prefab = found == templates_.end() ? nullptr : found->second.Get();
  if (!prefab) {
    Log::ErrorF("room service: no networked template named '{}'", templateName);
    return nullptr;
  }
  const roomservice::Pose& pose = object.pose;
  GameObject& clone = world_.Instantiate(*prefab, {pose.position.x, pose.position.y, pose.position.z}, pose.rotation);
  NetworkView* view = clone.GetComponent<NetworkView>();
  if (!view) view = &clone.AddComponent<NetworkView>();
  view->viewId = object.viewId;
  view->ownerActorNumber = object.ownerActorNumber;
  view->isMine = object.isMine;
  view->session = this;
  views_[object.viewId] = Ref<NetworkView>(view);
  if (!object.isMine) {
    // A copy follows its owner's pose; it must not fall on its own.
    if (auto* body = clone.GetComponent<Rigidbody2D>()) body->SetKinematic(true);
  }
  for (const auto& component : clone.components()) {
    if (auto* handler = dynamic_cast<NetworkInstantiateHandler*>(component.get()))
      handler->OnNetworkInstantiate(object);
  }
  return &clone;
}

GameObject* RoomSession::Instantiate(const std::string& templateName, Vec3 position, float rotation) {
  if (!templates_.contains(templateName)) {
    Log::ErrorF("room service: no networked template named '{}'", templateName);
    return nullptr;
  }
  int viewId = client_.Instantiate(templateName, {position.x, position.y, position.z}, rotation);
  if (viewId == 0) {
    Log::ErrorF("room service: '{}' could not be cloned through the room (not in a room)", templateName);
    return nullptr;
  }
  const roomservice::NetworkObject* object = client_.FindObject(viewId);
  if (!object) return nullptr;
  return CreateCopy(templateName, *object);
}

void RoomSession::Destroy(GameObject& object) {
  if (object.IsDestroyed()) return;
  if (NetworkView* view = object.GetComponent<NetworkView>(); view && view->viewId != 0) {
    if (view->isMine || client_.IsMasterClient()) client_.Destroy(view->viewId);
    views_.erase(view->viewId);
    view->removedByRoom = true;  // told the room already (or may not): the view's own end sends nothing
  }
  world_.Destroy(object);
}

NetworkView* RoomSession::FindView(int viewId) const {
  auto found = views_.find(viewId);
  return found == views_.end() ? nullptr : found->second.Get();
}

void RoomSession::OnViewDestroyed(NetworkView& view) {
  if (view.viewId == 0) return;
  auto found = views_.find(view.viewId);
  if (found != views_.end() && found->second.Get() == &view) views_.erase(found);
  // An own object that ended by itself (an effect that has played) leaves the room too.
  if (view.isMine && !view.removedByRoom && !unloading_) client_.Destroy(view.viewId);
}

void RoomSession::OnInstantiate(const roomservice::NetworkObject& object) {
  if (views_.contains(object.viewId)) return;
  CreateCopy(object.templateName, object);
}

void RoomSession::OnDestroy(int viewId) {
  NetworkView* view = FindView(viewId);
  views_.erase(viewId);
  if (!view) return;
  view->removedByRoom = true;
  world_.Destroy(view->gameObject());
}

void RoomSession::OnRemoteCall(const roomservice::RemoteCallInfo& call) {
  // A call for an object this device no longer has is dropped.
  if (NetworkView* view = FindView(call.viewId)) view->Dispatch(call);
}

void RoomSession::OnLoadScene(int buildIndex) {
  Log::InfoF("room service: loading scene {}", buildIndex);
  world_.LoadScene(buildIndex);
}

}  // namespace bq
