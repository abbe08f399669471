// Ads: the rewarded ad's branches (reward, joke and restart; closed early; failed to show; not
// loaded), the unit identifiers, the banner strip and the room the layout makes for it.
#include <gtest/gtest.h>

#include "engine/graphics/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "services/AdsSdk.h"
#include "services/SpaceForBannerAd.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

class RewardedFlowTest : public ::testing::Test {
 protected:
  // The scene's world with the fixture's ad timings; a test adds its own settings before it
  // starts the scene.
  void SetUp() override {
    scene = std::make_unique<ServicesWorld>();
    // Initialisation and loading take 0.5 s each, so a rewarded ad is ready after about 1 s, well
    // inside the 2 s that StartLostGame waits.
    build().Set("ads.initDelay", "0.5");
    build().Set("ads.rewardedLoadDelay", "0.5");
    build().Set("ads.videoSeconds", "2");
  }
  BuildSettings& build() { return scene->build(); }

  // The home scene with the ads up and a one-player game just lost, scores 1 : 2.
  void StartLostGame() {
    // The scene has to run before the fields are set: the lost game is written straight into the
    // GameManager, without a match being played.
    scene->Start();
    scene->RunUntilTime(2);
    GameManager& game = *scene->parts.game;
    game.gameMode = GameMode::OnePlayer;
    game.gameState = GameState::Lost;
    game.currentPlayer = PlayerState::Player1;
    // The scores differ from each other and from zero, so a restart that swapped or cleared them
    // would show.
    game.player1Score = 1;
    game.player2Score = 2;
  }
  GameManager& game() { return *scene->parts.game; }
  ads::AdsSdk& layer() { return scene->world.Get<ads::AdsSdk>(); }
  // Presses the ad's close button as the player would, finding it by its bound operation. The
  // result is false when no such button exists, in which case front() is not reached, or when the
  // press is not taken.
  bool PressClose() {
    auto& ui = scene->world.Get<UiSystem>();
    auto buttons = ui.FindButtonsBoundTo(ads::AdsSdk::CLOSE_OPERATION);
    return !buttons.empty() && ui.Press(*buttons.front());
  }

  // Declared before the scene, so it is built first and destroyed last, and it outlives the world
  // whose messages it captures.
  LogCapture log;
  std::unique_ptr<ServicesWorld> scene;
};

// Follows the longest branch: ad shown, reward earned, ad closed, joke, restart, next game. Each
// stage also checks that the following one has not begun too early.
TEST_F(RewardedFlowTest, RewardShowsAJokeAndItsEndRestartsWithTheScoresKept) {
  StartLostGame();
  // Kept for the comparison at the end, where AdManager must hold a different ad.
  auto shownAd = scene->world.Get<AdManager>().reward->rewardedAd;
  ASSERT_TRUE(shownAd->IsLoaded());
  EXPECT_TRUE(log.Has("HandleRewardedAdLoaded event received"));

  game().RestartGameOnePlayerWithSupport();
  // The layer reports the ad as showing right after the call, while the opening event is looked
  // for only after a frame.
  EXPECT_TRUE(layer().IsShowingAd());
  scene->Frames(1);
  EXPECT_TRUE(log.Has("HandleRewardedAdOpening event received"));
  EXPECT_FALSE(scene->parts.joker->IsShowing());
  // The video's countdown and progress bar follow the clock.
  GameObject* overlay = scene->world.Find("RewardedAdOverlay");
  ASSERT_NE(overlay, nullptr);
  Text* countdown = overlay->transform().Find("Countdown")->gameObject().GetComponent<Text>();
  RectTransform* progress =
      overlay->transform().Find("ProgressTrack")->Find("Progress")->gameObject().GetComponent<RectTransform>();
  EXPECT_EQ(countdown->text(), "Reward in 2 s");
  // The progress bar grows by its right anchor. Comparing with this earlier value checks that the
  // bar moves, without fixing its exact position.
  float early = progress->anchorMax.x;
  scene->Frames(8);
  EXPECT_EQ(countdown->text(), "Reward in 1 s");
  EXPECT_GT(progress->anchorMax.x, early + 0.3f);

  // The video runs to its end: the reward. The game is in the background behind the ad, so the
  // joke waits in the main thread's queue until the ad is closed.
  ASSERT_TRUE(scene->RunUntil([&] { return layer().IsRewardEarned(); }, 3));
  // Two frames with the reward already earned give a joke that ignored the background pause a
  // chance to appear.
  scene->Frames(2);
  EXPECT_FALSE(scene->parts.joker->IsShowing());
  EXPECT_TRUE(scene->parts.mainThread->HasPendingJobs());
  ASSERT_TRUE(PressClose());
  // This one frame after the press brings the closed event and runs the waiting job that shows the
  // joke.
  scene->Frames(1);
  EXPECT_FALSE(layer().IsShowingAd());
  EXPECT_TRUE(log.Has("HandleRewardedAdClosed event receivedEventArgs"));
  EXPECT_TRUE(scene->parts.joker->IsShowing());
  EXPECT_EQ(game().gameState, GameState::Lost) << "no restart before the joke has ended";

  // The joke's voice lasts a second; then the restart, and 500 ms later the next game.
  ASSERT_TRUE(scene->RunUntil([&] { return !scene->parts.joker->IsShowing(); }, 2));
  // GameOver with an idle player is the stage between the joke's end and the next game; Playing
  // follows after the delay.
  EXPECT_EQ(game().gameState, GameState::GameOver);
  EXPECT_EQ(game().currentPlayer, PlayerState::Idle);
  // RunUntilTime takes a point in time, not a duration, so the wait is added to the current clock.
  // 0.75 s leaves 250 ms beyond the restart's 500 ms.
  scene->RunUntilTime(scene->world.time.unscaledTime + 0.75);
  EXPECT_EQ(game().gameState, GameState::Playing);
  EXPECT_EQ(game().player1Score, 1);
  EXPECT_EQ(game().player2Score, 2);
  // A fresh ad for the next time.
  EXPECT_NE(scene->world.Get<AdManager>().reward->rewardedAd, shownAd);
  // The limit of 1 s is enough for the fixture's load delay of 0.5 s.
  EXPECT_TRUE(scene->RunUntil([&] { return scene->world.Get<AdManager>().reward->rewardedAd->IsLoaded(); }, 1));
}

// Takes the reward path as far as the joke, then ends it with its cancel button instead of waiting
// for the voice. The states that follow must match those after a joke heard to the end.
TEST_F(RewardedFlowTest, CancelledJokeLeadsToTheSameRestart) {
  StartLostGame();
  game().RestartGameOnePlayerWithSupport();
  ASSERT_TRUE(scene->RunUntil([&] { return layer().IsRewardEarned(); }, 3));
  ASSERT_TRUE(PressClose());
  scene->Frames(1);
  ASSERT_TRUE(scene->parts.joker->IsShowing());
  auto& ui = scene->world.Get<UiSystem>();
  auto cancel = ui.FindButtonsBoundTo(Joker::CANCEL_OPERATION);
  // Exactly one button may carry the operation; the check also protects the front() call below.
  ASSERT_EQ(cancel.size(), 1u);
  ASSERT_TRUE(ui.Press(*cancel.front()));
  scene->Frames(1);
  EXPECT_FALSE(scene->parts.joker->IsShowing());
  EXPECT_EQ(game().gameState, GameState::GameOver);
  scene->RunUntilTime(scene->world.time.unscaledTime + 0.75);
  EXPECT_EQ(game().gameState, GameState::Playing);
  EXPECT_EQ(game().player2Score, 2);
}

// Closes the ad after two frames, far short of the 2 s video, so no reward is earned.
TEST_F(RewardedFlowTest, ClosingBeforeTheRewardLeavesTheGameOverScreen) {
  StartLostGame();
  auto firstAd = scene->world.Get<AdManager>().reward->rewardedAd;
  game().RestartGameOnePlayerWithSupport();
  scene->Frames(2);
  ASSERT_TRUE(PressClose());
  // Four seconds outlast the video, a joke and the restart delay together, so a reward or restart
  // that came late would be caught. The replacement ad also finishes loading in this time.
  scene->RunUntilTime(scene->world.time.unscaledTime + 4);
  EXPECT_FALSE(scene->parts.joker->IsShowing());
  // Closing early must not be reported as a failure to show, since that branch restarts the game.
  EXPECT_FALSE(log.Has("HandleRewardedAdFailedToShow"));
  EXPECT_EQ(game().gameState, GameState::Lost);
  EXPECT_EQ(game().player1Score, 1);
  // The fresh ad is ready for another press.
  EXPECT_NE(scene->world.Get<AdManager>().reward->rewardedAd, firstAd);
  EXPECT_TRUE(scene->world.Get<AdManager>().reward->rewardedAd->IsLoaded());
}

// The ad loads normally and fails only when shown. The setting has to be made before StartLostGame
// starts the scene.
TEST_F(RewardedFlowTest, FailureToShowRestartsAtOnceWithoutAJoke) {
  build().Set("ads.failShow", "true");
  StartLostGame();
  game().RestartGameOnePlayerWithSupport();
  EXPECT_FALSE(layer().IsShowingAd());
  scene->Frames(1);
  // The count of one shows that the failure was handled a single time for this press.
  EXPECT_EQ(log.Count("HandleRewardedAdFailedToShow event received with message: The ad could not be shown"), 1);
  EXPECT_EQ(game().gameState, GameState::GameOver);
  scene->RunUntilTime(scene->world.time.unscaledTime + 0.75);
  EXPECT_EQ(game().gameState, GameState::Playing);
  EXPECT_EQ(game().player1Score, 1);
  EXPECT_EQ(game().player2Score, 2);
  EXPECT_FALSE(scene->parts.joker->IsShowing());
}

// With loading set to fail, a press cannot show anything; it only puts a new ad object in place of
// the old one. The game therefore stays lost, and the player can press again.
TEST_F(RewardedFlowTest, AdThatIsNotLoadedIsReplacedAtEachPressAndNothingShows) {
  build().Set("ads.failLoad", "true");
  StartLostGame();
  auto first = scene->world.Get<AdManager>().reward->rewardedAd;
  ASSERT_FALSE(first->IsLoaded());
  game().RestartGameOnePlayerWithSupport();
  auto second = scene->world.Get<AdManager>().reward->rewardedAd;
  game().RestartGameOnePlayerWithSupport();
  auto third = scene->world.Get<AdManager>().reward->rewardedAd;
  EXPECT_NE(second, first);
  EXPECT_NE(third, second);
  scene->Frames(4);
  EXPECT_FALSE(layer().IsShowingAd());
  EXPECT_EQ(game().gameState, GameState::Lost);
  // The shared prefix covers the loaded, opening, closed and failed-to-show messages at once.
  EXPECT_FALSE(log.Has("HandleRewardedAd")) << "a failed load has no handler";
}

// While the ad layer is not initialised, AdManager has no reward object, so the press must cope
// with a null pointer and leave the lost game as it is.
TEST_F(RewardedFlowTest, PressBeforeTheLayerIsUpDoesNothing) {
  build().Set("ads.neverInit", "true");
  StartLostGame();
  ASSERT_EQ(scene->world.Get<AdManager>().reward, nullptr);
  game().RestartGameOnePlayerWithSupport();
  scene->Frames(2);
  EXPECT_EQ(game().gameState, GameState::Lost);
  EXPECT_FALSE(layer().IsShowingAd());
}

TEST_F(RewardedFlowTest, BannerStripIsDrawnAtTheBottomOnceLoaded) {
  build().Set("ads.bannerLoadDelay", "0.5");
  auto& graphics = scene->world.Get<Graphics>();
  // Starts the scene without StartLostGame, whose 2 s wait would let the banner load before the
  // first pixel is read.
  scene->Start();
  scene->Frames(2);
  // Samples one pixel near the left edge at height 40, inside the strip. Heights count from the
  // bottom, as the sample above the strip further down shows.
  auto bottom = [&] { return graphics.ReadPixels({5, 40, 1, 1}); };
  Image before = bottom();
  ASSERT_FALSE(before.Empty());
  EXPECT_NE(before.Pixel(0, 0)[0], 38);
  ASSERT_TRUE(scene->RunUntil(
      [&] {
        // RunUntil may evaluate this before the banner or its view exists, so both pointers are
        // tested before IsLoaded is called.
        return scene->world.Get<AdManager>().banner && scene->world.Get<AdManager>().banner->bannerView &&
               scene->world.Get<AdManager>().banner->bannerView->IsLoaded();
      },
      5));
  // Loaded does not yet mean drawn; a further frame puts the strip into the pixels read next.
  scene->Frames(1);
  Image after = bottom();
  EXPECT_EQ(after.Pixel(0, 0)[0], 38);
  EXPECT_EQ(after.Pixel(0, 0)[1], 38);
  EXPECT_EQ(after.Pixel(0, 0)[2], 58);
  // Above the strip the scene shows as before.
  Image above = graphics.ReadPixels({5, ads::BANNER_HEIGHT_PIXELS + 20, 1, 1});
  EXPECT_NE(above.Pixel(0, 0)[2], 58);
}

TEST_F(RewardedFlowTest, BannerStaysUpWhenTheSceneLoadsAgain) {
  build().Set("ads.bannerLoadDelay", "0.5");
  auto& graphics = scene->world.Get<Graphics>();
  scene->Start();
  ASSERT_TRUE(scene->RunUntil(
      [&] {
        return scene->world.Get<AdManager>().banner && scene->world.Get<AdManager>().banner->bannerView &&
               scene->world.Get<AdManager>().banner->bannerView->IsLoaded();
      },
      5));
  // Held only to compare addresses after the reload; it is not dereferenced.
  const ads::BannerView* shown = scene->world.Get<AdManager>().banner->bannerView.get();
  // Recognises the strip by its blue value, 58, at the same pixel as the previous test.
  auto stripShows = [&] { return graphics.ReadPixels({5, 40, 1, 1}).Pixel(0, 0)[2] == 58; };
  scene->Frames(1);
  ASSERT_TRUE(stripShows());
  // Back home from a match or the lobby: the next scene's banner wait finds the banner up.
  scene->Start();
  // Every frame is checked, because a banner that vanished briefly and came back would pass a
  // single check at the end.
  for (int frame = 0; frame < 120; ++frame) {
    scene->Frames(1);
    ASSERT_TRUE(stripShows()) << "the banner is gone in frame " << frame << " after the load";
  }
  // The same view must survive the reload; a newly created one, even if visible, fails here.
  EXPECT_EQ(shown, scene->world.Get<AdManager>().banner->bannerView.get());
}

// ---- unit identifiers ----------------------------------------------------------------------------

class UnitIdTest : public ::testing::Test {
 protected:
  // The unit identifiers depend only on the settings attached to a world, so a bare World without
  // a scene is enough.
  ReleaseManager& release() { return ReleaseManager::Of(world); }
  BuildSettings& build() { return BuildSettings::Of(world); }
  LogCapture log;
  World world;
};

TEST_F(UnitIdTest, TestAdsUseThePublicTestUnits) {
  release().testAds = true;
  EXPECT_EQ(AdManager::REWARDED_AD_UNIT_ID(world), "ca-app-pub-3940256099942544/5224354917");
  EXPECT_EQ(AdManager::BANNER_AD_UNIT_ID(world), "ca-app-pub-3940256099942544/6300978111");
  // A configured production unit must not win over the test switch.
  build().Set("ads.rewardedUnitId", "ca-app-pub-1111111111111111/2222222222");
  EXPECT_EQ(AdManager::REWARDED_AD_UNIT_ID(world), "ca-app-pub-3940256099942544/5224354917");
}

// First the units without any setting, then two well-formed settings, then a malformed one that
// falls back to the built-in banner unit.
TEST_F(UnitIdTest, ProductionUnitsComeFromTheBuildSettingsInTheirForm) {
  EXPECT_TRUE(AdManager::IsProductionUnitIdForm(AdManager::REWARDED_AD_UNIT_ID(world)));
  EXPECT_TRUE(AdManager::IsProductionUnitIdForm(AdManager::BANNER_AD_UNIT_ID(world)));
  EXPECT_NE(AdManager::REWARDED_AD_UNIT_ID(world), AdManager::TEST_REWARDED_AD_UNIT_ID);
  build().Set("ads.rewardedUnitId", "ca-app-pub-1111111111111111/2222222222");
  build().Set("ads.bannerUnitId", "ca-app-pub-1111111111111111/3333333333");
  EXPECT_EQ(AdManager::REWARDED_AD_UNIT_ID(world), "ca-app-pub-1111111111111111/2222222222");
  EXPECT_EQ(AdManager::BANNER_AD_UNIT_ID(world), "ca-app-pub-1111111111111111/3333333333");
  build().Set("ads.bannerUnitId", "ca-app-pub-123/456");
  EXPECT_EQ(AdManager::BANNER_AD_UNIT_ID(world), AdManager::PRODUCTION_BANNER_AD_UNIT_ID);
  // Only the malformed banner setting may be reported; the two valid identifiers used before it
  // add no message.
  EXPECT_EQ(log.Count("is not of the form", true), 1);
}

// The accepted form has 16 publisher digits, a slash and 10 unit digits. Most rejected cases
// change one thing in it: 15 or 17 digits, 9 unit digits, a hyphen for the slash, a letter among
// the digits or another prefix.
TEST(UnitIdForm, AcceptsOnlyPublisherAndUnitDigits) {
  struct Case {
    const char* id;
    bool ok;
  };
  for (const Case& test :
       {Case{"ca-app-pub-1234567890123456/1234567890", true}, Case{"ca-app-pub-3940256099942544/5224354917", true},
        Case{"ca-app-pub-123456789012345/1234567890", false}, Case{"ca-app-pub-12345678901234567/1234567890", false},
        Case{"ca-app-pub-1234567890123456/123456789", false}, Case{"ca-app-pub-1234567890123456-1234567890", false},
        Case{"ca-app-pub-12345678901234x6/1234567890", false}, Case{"xx-app-pub-1234567890123456/1234567890", false},
        Case{"", false}}) {
    EXPECT_EQ(AdManager::IsProductionUnitIdForm(test.id), test.ok) << test.id;
  }
}

// Uses a full scene of its own instead of the fixture's bare world, to check the identifiers on
// the ads that AdManager really creates. The switch is set before Start.
TEST_F(UnitIdTest, TheShownAdUsesTheUnitOfTheSwitch) {
  ServicesWorld scene;
  scene.release().testAds = true;
  scene.build().Set("ads.initDelay", "0.25");
  scene.Start();
  scene.RunUntilTime(3);
  ASSERT_TRUE(scene.world.Get<AdManager>().IsInitialized());
  EXPECT_EQ(scene.world.Get<AdManager>().reward->rewardedAd->AdUnitId(), AdManager::TEST_REWARDED_AD_UNIT_ID);
  ASSERT_NE(scene.world.Get<AdManager>().banner->bannerView, nullptr);
  EXPECT_EQ(scene.world.Get<AdManager>().banner->bannerView->AdUnitId(), AdManager::TEST_BANNER_AD_UNIT_ID);
}

// ---- room for the banner -----------------------------------------------------------------------

TEST(SpaceForBannerAd, LiftsItsObjectOnlyWhenAdsAreOn) {
  // Runs the same object through both settings, each time in a fresh world so that nothing carries
  // over.
  for (bool withAds : {true, false}) {
    World world;
    ReleaseManager::Of(world).withAds = withAds;
    GameObject& object = world.CreateObject("Buttons");
    object.transform().SetPosition({0.25f, -3.0f, 2.0f});
    object.AddComponent<SpaceForBannerAd>();
    // The component needs a frame to move its object.
    world.Frame(STEP);
    Vec3 position = object.transform().position();
    EXPECT_FLOAT_EQ(position.x, 0.25f);
    // With ads on, the object rises by 0.9, from -3.0 to -2.1.
    EXPECT_FLOAT_EQ(position.y, withAds ? -2.1f : -3.0f) << "withAds " << withAds;
    // The lift also sets z to 0. The object starts at 2 so that this is visible, and keeps that
    // value without ads.
    EXPECT_FLOAT_EQ(position.z, withAds ? 0.0f : 2.0f);
  }
}

}  // namespace
}  // namespace bq::test
