// Work handed from other threads to the main thread: jokes asked for from another thread, jobs
// posted while the main thread drains, and the ads layer running freely on its own thread
// (initialisation published by its flag, the reward's joke and the restart through the queue).
// tools/test.sh runs this program again under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "services/AdsSdk.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

class HandOverTest : public ::testing::Test {
 protected:
  // A scene of the fixture's world, which collects no analytics.
  static void Prepare(ServicesWorld& scene) { scene.release().useFbAnalytics = false; }

  // The free-running layer keeps its own pace: frames go on, a little apart, until the condition
  // holds (at most `wallSeconds` of real time, a bound for a loaded machine, not a speed goal).
  template <class Condition>
  static bool RunUntilSeen(ServicesWorld& scene, Condition condition, double wallSeconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      scene.world.Frame(STEP);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

TEST_F(HandOverTest, JobsPostedFromManyThreadsAllRunOnTheMainThread) {
  World world;
  world.CreateObject("MainThread").AddComponent<MainThread>();
  const MainThreadDoor door = MainThread::DoorOf(world);  // taken on the main thread
  const std::thread::id mainThread = std::this_thread::get_id();
  constexpr int THREADS = 4;
  constexpr int JOBS = 500;
  int ran = 0;  // main thread only
  bool allOnMain = true;
  std::atomic<int> posted{0};
  std::vector<std::thread> posters;
  for (int thread = 0; thread < THREADS; ++thread) {
    posters.emplace_back([&] {
      for (int job = 0; job < JOBS; ++job) {
        door.Post([&] {
          ++ran;
          allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
        });
        posted.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  // The main thread drains while the others post.
  while (posted.load(std::memory_order_relaxed) < THREADS * JOBS) world.Frame(STEP);
  for (auto& poster : posters) poster.join();
  world.Frame(STEP);
  EXPECT_EQ(ran, THREADS * JOBS);
  EXPECT_TRUE(allOnMain);
}

TEST_F(HandOverTest, JokeShownAndCancelledFromAnotherThread) {
  ServicesWorld scene;
  Prepare(scene);
  scene.release().withAds = false;
  scene.jokeSeconds = 5;
  scene.Start();
  scene.Frames(1);
  Joker* joker = scene.parts.joker.Get();
  std::vector<bool> calls;  // main thread only: the callback runs in the jobs
  std::atomic<bool> shown{false};
  std::atomic<bool> cancel{false};
  std::thread other([&] {
    joker->ShowAJoke([&](bool cancelled) { calls.push_back(cancelled); });
    shown = true;
    while (!cancel) std::this_thread::yield();
    joker->CancleJoke();
  });
  bool seen = RunUntilSeen(scene, [&] { return shown.load() && joker->IsShowing(); });
  cancel = true;
  other.join();
  ASSERT_TRUE(seen);
  scene.Frames(1);
  EXPECT_FALSE(joker->IsShowing());
  EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(HandOverTest, FreeRunningAdsLayerHandsTheRewardAndTheRestartToTheMainThread) {
  // Without lock-step the layer's thread raises its events whenever it gets to them.
  ServicesWorld scene;
  Prepare(scene);
  scene.build().Set("ads.lockstep", "false");
  scene.build().Set("ads.initDelay", "0.25");
  scene.build().Set("ads.rewardedLoadDelay", "0.25");
  scene.build().Set("ads.bannerLoadDelay", "0.25");
  scene.build().Set("ads.videoSeconds", "0.5");
  scene.jokeSeconds = 0.25f;
  scene.Start();
  // The holders are read only after the flag, as the banner wait does.
  ASSERT_TRUE(RunUntilSeen(scene, [&] {
    return scene.world.Get<AdManager>().IsInitialized() && scene.world.Get<AdManager>().reward->rewardedAd->IsLoaded();
  }));
  ASSERT_TRUE(RunUntilSeen(scene, [&] { return scene.world.Get<AdManager>().banner->bannerView != nullptr; }));
  GameManager& game = *scene.parts.game;
  game.gameMode = GameMode::OnePlayer;
  game.gameState = GameState::Lost;
  game.player1Score = 3;
  game.RestartGameOnePlayerWithSupport();
  auto& layer = scene.world.Get<ads::AdsSdk>();
  ASSERT_TRUE(layer.IsShowingAd());
  ASSERT_TRUE(RunUntilSeen(scene, [&] { return layer.IsRewardEarned(); }));
  layer.CloseShownAd();
  ASSERT_TRUE(RunUntilSeen(scene, [&] { return scene.parts.joker->IsShowing(); }));
  ASSERT_TRUE(RunUntilSeen(scene, [&] { return game.gameState == GameState::Playing; }));
  EXPECT_EQ(game.player1Score, 3);
  // The fresh ad after the close, set up on the main thread.
  EXPECT_TRUE(RunUntilSeen(scene, [&] { return scene.world.Get<AdManager>().reward->rewardedAd->IsLoaded(); }));
}

TEST_F(HandOverTest, FreeRunningLayerFailingToShowRestartsThroughTheQueue) {
  ServicesWorld scene;
  Prepare(scene);
  scene.build().Set("ads.lockstep", "false");
  scene.build().Set("ads.initDelay", "0.125");
  scene.build().Set("ads.rewardedLoadDelay", "0.125");
  scene.build().Set("ads.failShow", "true");
  scene.release().withAds = false;
  scene.Start();
  ASSERT_TRUE(RunUntilSeen(scene, [&] {
    return scene.world.Get<AdManager>().IsInitialized() && scene.world.Get<AdManager>().reward->rewardedAd->IsLoaded();
  }));
  GameManager& game = *scene.parts.game;
  game.gameMode = GameMode::OnePlayer;
  game.gameState = GameState::Lost;
  game.RestartGameOnePlayerWithSupport();
  EXPECT_TRUE(RunUntilSeen(scene, [&] { return game.gameState == GameState::Playing; }));
}

}  // namespace
}  // namespace bq::test
