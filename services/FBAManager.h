#pragma once
// FBAManager: the game's only door to the analytics service. EnableAnalytics runs the
// service's dependency check; from then on LogEvent forwards named events with at most one
// string parameter. Events sent before the check has succeeded are dropped, not queued.
//
// One FBAManager per world (a world system, found with FBAManager::Of(world) on the main thread).
// Set-up: the program calls Attach() once, after the engine systems are added (the events go to
// <user data dir>/analytics/, see engine/platform/Paths.h); from then on the analytics hear the
// world's match events (the home scene's start enables them when the world's ReleaseManager
// collects analytics, a local match's start is an event). Detach() (also at the world's end)
// writes what is queued and stops the service's thread. Attaching again replaces the earlier
// attachment and starts from "off". Without an attachment EnableAnalytics reports a failed check
// and every event is dropped.
//
// Threads: every operation is called on the main thread; the dependency check runs on the
// service's thread and its continuation is handed back to the main thread through the world's job
// queue, so isAnalyticsOn and dependencyStatus need no lock. LogEvent never blocks: the service's
// writer thread does the file work.
//
// Lock-step (build setting "analytics.lockstep", default true): the continuation runs in the job
// drain of the frame in which EnableAnalytics was called, which waits for the check (at most 1 s;
// it is a folder and a file opened), so that a seeded headless run, which plays its frames faster
// than real time, sends the same events every time. With it off the continuation comes whenever the
// check is done.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/EngineSystem.h"
#include "services/AnalyticsService.h"

namespace bq {

class World;
struct Paths;

class FBAManager : public EngineSystem {
 public:
  explicit FBAManager(World& world);
  ~FBAManager() override;
  FBAManager(const FBAManager&) = delete;
  FBAManager& operator=(const FBAManager&) = delete;

  // The world's analytics, unattached at the first look (main thread).
  static FBAManager& Of(World& world);

  static constexpr const char* LOBBY_MANAGER_ON_ERROR_INFO = "lobby_manager_on_error_info";
  static constexpr const char* LOBBY_MANAGER_ON_JOINROOM_FAILED = "lobby_manager_on_joinroom_failed";
  static constexpr const char* LOBBY_MANAGER_ON_CREATEROOM_FAILED = "lobby_manager_on_createroom_failed";
  static constexpr const char* LOBBY_MANAGER_ON_AUTH_FAILED = "lobby_manager_on_auth_failed";
  static constexpr const char* LOBBY_MANAGER_DISCONNECT_RECOVERABLE = "lobby_manager_discon_recoverable";
  static constexpr const char* LOBBY_MANAGER_DISCONNECT_MAX_CCU = "lobby_manager_discon_max_ccu";
  static constexpr const char* OGM_DISCONNECT_NONE = "omg_discon_none";
  static constexpr const char* OGM_DISCONNECT_CONNECTION = "omg_discon_connection";
  static constexpr const char* OGM_DISCONNECT_SERVER_ADRESS = "omg_discon_server_adress";
  static constexpr const char* OGM_DISCONNECT_RECOVERABLE = "omg_discon_recoverable";
  static constexpr const char* OGM_DISCONNECT_AUTH = "omg_discon_auth";
  static constexpr const char* OGM_DISCONNECT_MAX_CCU = "omg_discon_max_ccu";
  static constexpr const char* OGM_DISCONNECT_INVALID_REGION = "omg_discon_invalid_region";
  static constexpr const char* OGM_DISCONNECT_OP_NOT_ALLOWED = "omg_discon_op_not_allowed";
  static constexpr const char* OGM_DISCONNECT_OTHER = "omg_discon_other";
  static constexpr const char* START_APP = "start_binquake";
  static constexpr const char* START_ONEPLAYER_GAME = "start_oneplayer_game";
  static constexpr const char* START_TWOPLAYER_GAME = "start_twoplayer_game";
  static constexpr const char* START_ONLINE_GAMEMODE = "start_online_gamemode";
  static constexpr const char* START_ONLINE_GAME = "start_online_game";
  static constexpr const char* ONLINEGAME_ITEM_READY = "online_game_item_ready";
  static constexpr const char* ONLINEGAME_ITEM_PLACED = "online_game_item_placed";
  static constexpr const char* ONLINEGAME_CONTINEU_NEXT_PLAYER = "online_game_contineu_next";
  static constexpr const char* ONLINEGAME_LOST_GAME = "online_game_lost_game";

  static constexpr const char* ANALYTICS_FOLDER = "analytics";

  bool isAnalyticsOn = false;
  DependencyStatus dependencyStatus = DependencyStatus::UnavailableOther;

  // Connects the analytics to the world's job queue and to the events folder under the user data
  // dir of `paths` (the world's PathSystem for the first form).
  void Attach();
  void Attach(const Paths& paths);
  void Detach();
  // The attached service (nullptr before Attach); tests flush it and read its file.
  AnalyticsService* Service() const { return service_.get(); }

  void EnableAnalytics();
  void LogEvent(const std::string& _name, const std::string& _parameterName, const std::string& _parameterValue);
  void LogEvent(const std::string& _name);

 private:
  class MatchAnalytics;

  void OnDependencyCheckDone(DependencyStatus status);
  void Send(const std::string& name, std::optional<EventParameter> parameter);

  World& world_;
  std::unique_ptr<AnalyticsService> service_;
  // The attachment's listener to the world's match events; it stops hearing them when its life
  // token goes with the attachment.
  std::unique_ptr<MatchAnalytics> listener_;
  std::shared_ptr<LifeToken> listenerLife_;
  // Counts attachments, so that a check's continuation queued for an earlier one is ignored.
  std::uint64_t generation_ = 0;
};

}  // namespace bq
