#pragma once
// Fixtures for the online components' tests in this process: a headless game world with its
// room session pointed at a binquake-roomd on loopback, and a bare room client playing the other
// device. Frames run as fast as the network answers (each frame gives the network a millisecond).
// Header-only: the game's unit tests link only the game.
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/ReleaseManager.h"
#include "e2e/support/RoomdProcess.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/runner/EngineSetup.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "online/NetworkView.h"
#include "online/OnlineGameManager.h"
#include "online/OnlineUIManager.h"
#include "online/RoomSession.h"
#include "roomservice/client/LocalRoomService.h"
#include "roomservice/client/RoomClient.h"
#include "scenes/Scenes.h"
#include "services/BuildSettings.h"

namespace bq::test {

// The other device: a plain client that records what reaches it.
class RoomPeer : public roomservice::RoomClientListener {
 public:
  explicit RoomPeer(std::string nickname) {
    client.SetNickname(nickname);
    client.AddListener(this);
  }
  ~RoomPeer() override { client.RemoveListener(this); }

  void OnEvent(const roomservice::EventData& event) override { events.push_back(event); }
  void OnInstantiate(const roomservice::NetworkObject& object) override { objects.push_back(object); }
  void OnPlayerPropertiesUpdate(const roomservice::Player& target, const roomservice::Table& changed) override {
    propertyUpdates.push_back({target.actorNumber, changed});
  }
  void OnJoinedRoom() override { joined = true; }
  void OnLoadScene(int buildIndex) override { loadedScenes.push_back(buildIndex); }

  int EventCount(std::uint8_t code) const {
    int count = 0;
    for (const auto& event : events) count += event.code == code ? 1 : 0;
    return count;
  }

  roomservice::RoomClient client;
  std::vector<roomservice::EventData> events;
  std::vector<roomservice::NetworkObject> objects;
  std::vector<std::pair<int, roomservice::Table>> propertyUpdates;
  std::vector<int> loadedScenes;
  bool joined = false;
};

// Engine log lines, captured while the object lives.
class LogCapture {
 public:
  LogCapture() {
    Log::SetQuiet(true);
    Log::SetSink(&LogCapture::Take, this);
  }
  ~LogCapture() { Log::SetSink(nullptr, nullptr); }
  bool Has(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  int Count(const std::string& text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const std::string& line : lines_) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
  // The last `count` lines, one a line: what a failing test shows of the game's log.
  std::string Tail(std::size_t count) const {
    std::lock_guard lock(mutex_);
    std::string tail;
    for (std::size_t index = lines_.size() > count ? lines_.size() - count : 0; index < lines_.size(); ++index) {
      tail += lines_[index] + "\n";
    }
    return tail;
  }

 private:
  static void Take(void* context, bool /*isError*/, std::string_view text) {
    auto* self = static_cast<LogCapture*>(context);
    // Called under the log's own lock; this lock only guards the vector.
    std::lock_guard lock(self->mutex_);
    self->lines_.emplace_back(text);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class OnlineWorld {
 public:
  // A world of this process whose session uses the service at `address`; with
  // `startsLocalService` the session starts one there when none answers. `buildSettings` are the
  // run's --set values (the session reads them here). The world plays without the ads layer.
  explicit OnlineWorld(const std::string& address, std::uint64_t seed = 7, bool startsLocalService = false,
                       const std::vector<std::pair<std::string, std::string>>& buildSettings = {})
      : world_(seed) {
    static int counter = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("binquake-online-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    EngineOptions options;
    options.headless = true;
    options.paths = TestPaths(root_.string());
    options.startLocale = "en";
    ReleaseManager::Of(world_).withAds = false;
    for (const auto& [key, value] : buildSettings) BuildSettings::Of(world_).Set(key, value);
    AddEngineSystems(world_, options);
    roomservice::ConnectionSettings settings = RoomSession::SettingsFromBuild(BuildSettings::Of(world_));
    settings.server = address;
    settings.connectTimeoutMs = 1000;
    settings.disconnectTimeoutMs = 2000;
    session_ = &world_.AddSystem(std::make_unique<RoomSession>(world_, settings, startsLocalService));
    RegisterScenes(world_);
  }
  ~OnlineWorld() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  World& world() { return world_; }
  BuildSettings& build() { return BuildSettings::Of(world_); }
  RoomSession& session() { return *session_; }
  roomservice::RoomClient& client() { return session_->Client(); }

  // One frame of 1/60 s for the world and a service call for each peer, then a millisecond for
  // the network.
  void Frame(const std::vector<RoomPeer*>& peers = {}) {
    for (RoomPeer* peer : peers) peer->client.Service();
    world_.Frame(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Frames until the condition holds; false after `seconds` of wall time (generous: a loaded
  // machine runs the service and the frames slowly, and a passing run never waits that long).
  bool RunUntil(const std::function<bool()>& condition, const std::vector<RoomPeer*>& peers = {}, double seconds = 15) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Frame(peers);
    }
    return true;
  }
  // Frames for `seconds` of game time.
  void RunFor(double seconds, const std::vector<RoomPeer*>& peers = {}) {
    int frames = static_cast<int>(seconds * 60);
    for (int frame = 0; frame < frames; ++frame) Frame(peers);
  }

 private:
  World world_;
  RoomSession* session_ = nullptr;
  std::filesystem::path root_;
};

// The binquake-roomd of this build.
#if defined(BINQUAKE_ROOMD_PATH)
inline std::string BuiltRoomd() { return BINQUAKE_ROOMD_PATH; }
#else
inline std::string BuiltRoomd() { return BINQUAKE_ROOMD_BINARY; }
#endif

// The online match scene of this process as the room's master client, with `bob` as the other
// device, past the ready handshake: this device begins and may tap (unless a fixture lets Bob begin).
class OnlineMatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(roomd.Start()) << roomd.ReadLog();
    {
      // The first load of the match scene in a process reads and prepares its art and texts, which
      // on a loaded machine takes longer than the service waits for a silent player (a second):
      // it is done here, in a world of its own that connects to nothing, so that the load below,
      // in the room, is a quick one and nobody is dropped while it runs.
      OnlineWorld warmUp(roomd.Address());
      warmUp.world().LoadSceneNow(2);
    }
    game = std::make_unique<OnlineWorld>(roomd.Address());
    game->client().SetNickname("Master");
    ASSERT_TRUE(game->session().ConnectUsingSettings());
    ASSERT_TRUE(bob.client.ConnectUsingSettings(game->session().Settings()));
    ASSERT_TRUE(game->RunUntil([&] { return game->client().IsConnectedAndReady() && bob.client.IsConnectedAndReady(); },
                               {&bob}));
    roomservice::RoomOptions options;
    options.maxPlayers = 2;
    options.publishUserId = true;
    options.playerTtlMs = playerTtlMs;
    ASSERT_TRUE(game->client().CreateRoom("MATCH", options));
    ASSERT_TRUE(game->RunUntil([&] { return game->client().InRoom(); }, {&bob}));
    ASSERT_TRUE(bob.client.JoinRoom("MATCH"));
    ASSERT_TRUE(game->RunUntil([&] { return bob.joined && game->client().CurrentRoom()->PlayerCount() == 2; }, {&bob}));
    game->session().firstTurnByMasterPlayer = masterBegins;
    game->world().LoadSceneNow(2);
    bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
    ASSERT_TRUE(game->RunUntil([&] { return Match().myPlayerState == PlayerState::Player1; }, {&bob}));
  }

  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << "the game's log, last lines:\n" << log.Tail(40);
    game.reset();
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  OnlineGameManager& Match() { return game->world().Get<OnlineGameManager>(); }
  OnlineUIManager& Screens() { return game->world().Get<OnlineUIManager>(); }
  Button& TapButton() { return *Screens().btnTapIfReady; }
  // Presses the control bound to `operation` as a person would; false when none took it.
  bool Press(const std::string& operation) {
    UiSystem& ui = game->world().Get<UiSystem>();
    for (Button* button : ui.FindButtonsBoundTo(operation)) {
      if (ui.Press(*button)) return true;
    }
    return false;
  }
  bool Tap() { return Press("ContineuNextPlayer"); }
  void Settle(double seconds = 0.5) { game->RunFor(seconds, {&bob}); }

  // Taps the first turn of the game and waits until it has come back.
  void StartPlaying() {
    ASSERT_TRUE(Tap());
    ASSERT_TRUE(game->RunUntil([&] { return Match().gameState == GameState::Playing; }, {&bob}));
    ASSERT_FALSE(Match().isFirstTurn);
  }

  // Bob's connection drops; the room keeps his seat (a fixture with a player time-to-live).
  void BobDrops() {
    ASSERT_TRUE(bob.client.LeaveRoom(true));
    ASSERT_TRUE(game->RunUntil([&] { return Match().isOpponentAway; }, {&bob}));
  }
  void BobComesBack() {
    ASSERT_TRUE(game->RunUntil([&] { return bob.client.State() == roomservice::ClientState::ConnectedToMasterServer; },
                               {&bob}));
    bob.client.Disconnect();
    ASSERT_TRUE(game->RunUntil([&] { return bob.client.State() == roomservice::ClientState::Disconnected; }, {&bob}));
    bob.events.clear();
    ASSERT_TRUE(bob.client.ReconnectAndRejoin());
    ASSERT_TRUE(game->RunUntil([&] { return !Match().isOpponentAway && bob.client.InRoom(); }, {&bob}));
  }

  // The room's player time-to-live (0: a dropped player is gone at once).
  int playerTtlMs = 0;
  // Who begins the first game: this device's player, or Bob.
  bool masterBegins = true;
  LogCapture log;
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("binquake-online-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  RoomdProcess roomd{BuiltRoomd(), folder};
  std::unique_ptr<OnlineWorld> game;
  RoomPeer bob{"Bob"};
};

}  // namespace bq::test
