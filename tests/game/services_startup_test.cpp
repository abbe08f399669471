// The home scene's start-up: music, the banner wait, analytics, the language choice and the rating
// request on the third start, on a driven clock.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "services/AdsSdk.h"
#include "services/Banner.h"
#include "services/ReviewService.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

// Tests build a ServicesWorld, put any build settings, release switches or stored settings in
// place, call Start and then step frames by hand. Start-up work runs in the first frame after
// Start, so whatever it should see has to be set before that frame, and results can be read only
// after it. What happened is then read from the world's managers, from scene.parts and from the
// captured log. Simulated seconds pass only as frames are stepped, which lets waits of two minutes
// be checked to a fraction of a second. The parameterised fixtures derive from this one and share
// its log.
class StartUpTest : public ::testing::Test {
 protected:
  // A fixture member is built before the test body runs and destroyed after it, so the capture
  // spans the whole life of the ServicesWorld created in the body.
  LogCapture log;
};

// A request shows as a non-null bannerView. The tests run left to right: the manager may be
// absent, and its banner holder stays null when ads are switched off, so each pointer is checked
// before it is followed.
bool BannerRequested(const World& world) {
  AdManager* ads = world.TryGet<AdManager>();
  return ads && ads->IsInitialized() && ads->banner && ads->banner->bannerView;
}

// ---- banner wait -------------------------------------------------------------------------------

struct BannerCase {
  const char* name;
  double initDelay;  // the ads layer comes up this long after start-up
  bool requested;    // a banner is requested
};

// StartUpTest already derives from ::testing::Test, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class BannerWaitTest : public StartUpTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerWaitTest, RequestsTheBannerAtTheFirstCheckAfterTheLayerIsUp) {
  const BannerCase& test = GetParam();
  ServicesWorld scene;
  scene.build().Set("ads.initDelay", std::to_string(test.initDelay));
  scene.Start();
  // Minus one means "not seen yet". The clock is past zero once a frame has run, so a negative
  // value can't be confused with a real time.
  double upAt = -1;
  double requestedAt = -1;
  // The last check falls at about 120.125 s, so running to 130 s also covers the case in which the
  // wait gives up.
  while (scene.world.time.unscaledTime < 130) {
    scene.Frames(1);
    AdManager* ads = scene.world.TryGet<AdManager>();
    ASSERT_NE(ads, nullptr);
    // Sampled before the request in the same frame. If both happen within one frame they get the
    // same time, which the later "not before" check accepts.
    if (upAt < 0 && ads->IsInitialized()) upAt = scene.world.time.unscaledTime;
    if (requestedAt < 0 && BannerRequested(scene.world)) requestedAt = scene.world.time.unscaledTime;
  }
  ASSERT_GT(upAt, 0) << "the layer never came up";
  // Times are read once a frame, so the layer can be seen up only on a frame boundary; two steps
  // of tolerance absorb that.
  EXPECT_NEAR(upAt, test.initDelay, 2 * STEP);
  if (test.requested) {
    ASSERT_GT(requestedAt, 0);
    // The checks are a second apart: the request follows within one of the layer coming up.
    EXPECT_GE(requestedAt, upAt);
    // The small addition only absorbs floating-point rounding in the difference of two clock
    // readings.
    EXPECT_LE(requestedAt - upAt, 1.0 + 1e-6);
    EXPECT_EQ(log.Count("Banner has requestet sucessfully"), 1);
    EXPECT_EQ(log.Count("failed to initialise", true), 0);
  } else {
    EXPECT_LT(requestedAt, 0) << "banner requested at " << requestedAt;
    EXPECT_EQ(log.Count("The ads SDK failed to initialise: the time ran out", true), 1);
  }
}

// Checks fall at 0.125 s plus whole seconds. A layer up at 30.5 s is therefore seen at 31.125 s,
// and one up at 118.5 s at 119.125 s, the 120th check. One up at 119.5 s has only the check at
// 120.125 s left, which is the 121st. The lambda makes each case's name the suffix of its test, so
// names must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Delays, BannerWaitTest,
                         ::testing::Values(BannerCase{"Quick", 2, true}, BannerCase{"After30Seconds", 30.5, true},
                                           // the 120th check (timer 119) still sees it come up in time
                                           BannerCase{"JustInTime", 118.5, true},
                                           // up before the 121st check, which gives up all the same
                                           BannerCase{"InTheLastSecond", 119.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 121st check falls at 0.125 + 120 = 120.125 s. The stops at 120.0 and 120.25 s lie on either
// side of it, and the run on to 140 s shows that the failure is reported once and not again.
TEST_F(StartUpTest, BannerWaitGivesUpAtThe121stCheckWhenTheLayerNeverComesUp) {
  ServicesWorld scene;
  scene.build().Set("ads.neverInit", "true");
  scene.Start();
  // Start-up runs in the first frame (t = 1/8 s); check n runs n - 1 seconds later.
  scene.RunUntilTime(120.0);
  EXPECT_EQ(log.Count("failed to initialise", true), 0) << "gave up before the 121st check";
  scene.RunUntilTime(120.25);
  EXPECT_EQ(log.Count("The ads SDK failed to initialise: the time ran out", true), 1);
  scene.RunUntilTime(140);
  EXPECT_EQ(log.Count("failed to initialise", true), 1) << "the wait ended at the 121st check";
  EXPECT_FALSE(scene.world.Get<AdManager>().IsInitialized());
}

TEST_F(StartUpTest, RestartBeforeTheLayerIsUpStopsTheBannerWait) {
  ServicesWorld scene;
  scene.build().Set("ads.initDelay", "10");
  scene.Start();
  scene.RunUntilTime(5);
  // A bin clearing (restart or going home) stops every routine of the match controller.
  scene.parts.game->ResetToZeroTwoPlayer(false);
  // This is past both the layer's 10 s delay and the 120.125 s at which the wait would end, so a
  // wait that had survived the reset would have left either a banner or a failure line.
  scene.RunUntilTime(140);
  ASSERT_TRUE(scene.world.Get<AdManager>().IsInitialized());
  // The holder exists even though nothing was requested; it must be non-null before the next line
  // reads its view.
  ASSERT_NE(scene.world.Get<AdManager>().banner, nullptr);
  EXPECT_EQ(scene.world.Get<AdManager>().banner->bannerView, nullptr) << "no banner for the rest of the run";
  EXPECT_EQ(log.Count("failed to initialise", true), 0);
}

// ---- the three switches ------------------------------------------------------------------------

TEST_F(StartUpTest, WithEverythingOnMusicPlaysTheBannerComesAndAnalyticsStart) {
  ServicesWorld scene;
  scene.build().Set("ads.initDelay", "1");
  scene.Start();
  // With the layer up at 1 s, the next check comes at most a second later, so 4 s leaves room to
  // spare.
  scene.RunUntilTime(4);
  EXPECT_EQ(scene.world.Get<SoundManager>().musicState, PlayingState::Playing);
  EXPECT_TRUE(BannerRequested(scene.world));
  EXPECT_TRUE(FBAManager::Of(scene.world).isAnalyticsOn);
}

TEST_F(StartUpTest, MusicSwitchedOffPlaysNoMusic) {
  ServicesWorld scene;
  scene.world.Get<Settings>().SetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_OFF);
  scene.Start();
  scene.RunUntilTime(1);
  EXPECT_EQ(scene.world.Get<SoundManager>().musicState, PlayingState::Stopped);
}

TEST_F(StartUpTest, WithoutAdsNoBannerWaitRunsAndNoBannerHolderExists) {
  ServicesWorld scene;
  scene.release().withAds = false;
  scene.build().Set("ads.initDelay", "1");
  scene.Start();
  scene.RunUntilTime(4);
  // The layer does come up with withAds off, so the null banner below is not merely a holder that
  // has yet to appear.
  ASSERT_TRUE(scene.world.Get<AdManager>().IsInitialized());
  EXPECT_EQ(scene.world.Get<AdManager>().banner, nullptr);
  EXPECT_NE(scene.world.Get<AdManager>().reward, nullptr) << "the rewarded ad works without the banner";
  EXPECT_EQ(scene.world.RunningRoutineCount(), 0) << "no banner wait on the match controller";
  EXPECT_FALSE(log.Has("Banner has requestet"));
}

TEST_F(StartUpTest, WithoutAnalyticsNoCheckRunsAndEventsGoNowhere) {
  ServicesWorld scene;
  scene.release().useFbAnalytics = false;
  scene.Start();
  scene.RunUntilTime(2);
  FBAManager::Of(scene.world).LogEvent(FBAManager::START_TWOPLAYER_GAME);
  // Flushing first rules out an event that is only waiting to be written when the file is looked
  // for.
  FBAManager::Of(scene.world).Service()->Flush();
  EXPECT_FALSE(FBAManager::Of(scene.world).isAnalyticsOn);
  EXPECT_FALSE(std::filesystem::exists(FBAManager::Of(scene.world).Service()->EventsFile()));
}

// ---- language ----------------------------------------------------------------------------------

TEST_F(StartUpTest, FirstStartKeepsTheTablesLanguageAndShowsItInTheDropdown) {
  ServicesWorld scene("es");
  scene.Start();
  scene.Frames(1);
  EXPECT_EQ(scene.world.Get<Localization>().SelectedLocale(), "es");
  EXPECT_EQ(scene.parts.game->lang, "es");
  // The dropdown works by position: 2 is "es" here, and 3 is "fr" in the tests below.
  EXPECT_EQ(scene.parts.language->value(), 2);
  EXPECT_FALSE(scene.world.Get<Settings>().HasKey(GameManager::LANGUAGE_SETTING_KEY)) << "nothing stored yet";
  EXPECT_TRUE(log.Has("the language where selectet is: es"));
}

TEST_F(StartUpTest, StoredLanguageIsSelectedAtStart) {
  ServicesWorld scene("en");
  scene.world.Get<Settings>().SetString(GameManager::LANGUAGE_SETTING_KEY, "fr");
  scene.Start();
  scene.Frames(1);
  EXPECT_EQ(scene.world.Get<Localization>().SelectedLocale(), "fr");
  EXPECT_EQ(scene.parts.game->lang, "fr");
  EXPECT_EQ(scene.parts.language->value(), 3);
}

// The lang field follows the stored code even when no table offers it, so it can differ from the
// selected locale: "pt" against "de" here.
TEST_F(StartUpTest, StoredCodeThatNoTableOffersLeavesTheLanguageAndTheDropdown) {
  ServicesWorld scene("de");
  scene.world.Get<Settings>().SetString(GameManager::LANGUAGE_SETTING_KEY, "pt");
  scene.Start();
  scene.Frames(1);
  EXPECT_EQ(scene.world.Get<Localization>().SelectedLocale(), "de");
  EXPECT_EQ(scene.parts.game->lang, "pt");
  EXPECT_EQ(scene.parts.language->value(), 0) << "left as the layout set it";
}

TEST_F(StartUpTest, PickingFrenchSelectsItAtOnceStoresItAndTheNextStartKeepsIt) {
  std::filesystem::path folder;
  {
    ServicesWorld scene("en");
    // The second world below reads this folder, so it has to outlive the first; the test deletes
    // it itself at the end.
    scene.KeepFolder();
    folder = scene.folder();
    scene.Start();
    scene.Frames(1);
    scene.parts.language->SetValue(3);
    EXPECT_EQ(scene.world.Get<Localization>().SelectedLocale(), "fr");
    EXPECT_EQ(scene.parts.game->lang, "en") << "lang is set again at the next start";
    // Saved: a fresh store read from the folder has it.
    Settings reread(TestPaths(folder.string()).settingsDir);
    EXPECT_EQ(reread.GetString(GameManager::LANGUAGE_SETTING_KEY), "fr");
  }
  {
    ServicesWorld next("en", 5, folder);
    next.Start();
    next.Frames(1);
    EXPECT_EQ(next.world.Get<Localization>().SelectedLocale(), "fr");
    EXPECT_EQ(next.parts.game->lang, "fr");
    EXPECT_EQ(next.parts.language->value(), 3);
  }
  // The checks above are EXPECTs, which don't leave the test when they fail, so this clean-up is
  // still reached. remove_all doesn't treat a missing folder as an error.
  std::filesystem::remove_all(folder);
}

// Positions 0 to 4 are the five known ones, so 5 is the first beyond them. The stored code and the
// running language then disagree: "en" is saved while "de" stays selected.
TEST_F(StartUpTest, DropdownValueOutsideTheFiveStoresEnglishAndKeepsTheLanguage) {
  ServicesWorld scene("de", 6);
  scene.Start();
  scene.Frames(1);
  scene.parts.language->SetValue(5);
  EXPECT_EQ(scene.world.Get<Localization>().SelectedLocale(), "de");
  EXPECT_EQ(scene.world.Get<Settings>().GetString(GameManager::LANGUAGE_SETTING_KEY), "en");
  EXPECT_FALSE(scene.world.Get<Settings>().HasUnsavedChanges());
}

// ---- rating request ----------------------------------------------------------------------------

TEST_F(StartUpTest, OnlyTheThirdStartRequestsARating) {
  ServicesWorld scene;
  for (int start = 1; start <= 5; ++start) {
    // Without this, the request line logged at start 3 would still be found at starts 4 and 5.
    log.Clear();
    scene.Start();
    scene.Frames(4);
    bool requested = log.Has("Request Review--");
    EXPECT_EQ(requested, start == 3) << "start " << start;
    EXPECT_EQ(scene.world.Find("ReviewDialog") != nullptr, start == 3) << "start " << start;
    // The count goes on past 3 and isn't reset, which is why later starts don't ask again.
    EXPECT_EQ(scene.world.Get<Settings>().GetInt(GameManager::APP_OPEN_COUNTS), start);
    if (GameObject* dialog = scene.world.Find("ReviewDialog")) {
      // The launch is not awaited: the review information is cleared one frame after it.
      EXPECT_EQ(scene.parts.rating->playReviewInfo, nullptr);
      EXPECT_NE(scene.parts.rating->reviewManager, nullptr);
      // Answering closes the dialog. Left open, it would still be found at start 4 and fail the
      // check there.
      dialog->GetComponents<Component>().back()->InvokeOperation("ReviewRate5");
      scene.Frames(1);
      EXPECT_EQ(scene.world.Find("ReviewDialog"), nullptr);
    }
  }
}

// The key and value form a build setting that makes the review service fail at one stage, and line
// is the log text expected exactly once as a result.
struct ReviewFailureCase {
  const char* name;
  const char* key;
  const char* value;
  const char* line;  // written to the log
  bool dialog;
};

class RatingFailureTest : public StartUpTest, public ::testing::WithParamInterface<ReviewFailureCase> {};

TEST_P(RatingFailureTest, ServiceErrorsAreOnlyLogged) {
  const ReviewFailureCase& test = GetParam();
  ServicesWorld scene;
  scene.build().Set(test.key, test.value);
  // Two starts already counted make this one the third, the start that asks.
  scene.world.Get<Settings>().SetInt(GameManager::APP_OPEN_COUNTS, 2);
  scene.Start();
  scene.Frames(5);
  EXPECT_TRUE(log.Has("Request Review--"));
  EXPECT_EQ(log.Count(test.line), 1);
  EXPECT_EQ(scene.world.Find("ReviewDialog") != nullptr, test.dialog);
  EXPECT_EQ(scene.parts.rating->playReviewInfo, nullptr);
  // The start is counted even though the service failed, so the next one is the fourth and makes
  // no new request.
  EXPECT_EQ(scene.world.Get<Settings>().GetInt(GameManager::APP_OPEN_COUNTS), 3);
}

// One case fails before any review information arrives, the other when the dialog is launched. The
// configured value comes back in the log after "Error ".
INSTANTIATE_TEST_SUITE_P(Errors, RatingFailureTest,
                         ::testing::Values(ReviewFailureCase{"RequestFails", "review.failRequest", "ServiceUnavailable",
                                                             "Error ServiceUnavailable", false},
                                           ReviewFailureCase{"LaunchFails", "review.failLaunch", "InternalError",
                                                             "Error InternalError", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, BinClearingEndsARatingRequestStillWaiting) {
  ServicesWorld scene;
  scene.world.Get<Settings>().SetInt(GameManager::APP_OPEN_COUNTS, 2);
  scene.release().withAds = false;
  scene.Start();
  // Start-up runs in this frame; the request's answer comes in a later one.
  scene.Frames(1);
  // Makes sure a request is really under way; otherwise the missing dialog at the end would prove
  // nothing.
  ASSERT_TRUE(log.Has("Request Review--"));
  scene.parts.game->ResetToZeroTwoPlayer(true);
  // Four frames are enough for the dialog to appear in the test of the five starts, so its absence
  // here is not a matter of waiting too briefly.
  scene.Frames(4);
  EXPECT_EQ(scene.world.Find("ReviewDialog"), nullptr) << "the stopped request launches nothing";
}

}  // namespace
// ---- credits pages -----------------------------------------------------------------------------

TEST_F(StartUpTest, CreditsPagesComeFromTheBuildSettingsOfTheRunAndKeepTheirDefaultsOtherwise) {
  // Expected values come from a default-built CreditsPages rather than from literals, so the test
  // keeps up when a default page changes.
  const CreditsPages defaults;
  ServicesWorld scene;
  scene.build().Set("credits.font", "https://fonts.example/binquake");
  scene.build().Set("credits.physics", "");
  scene.Start();
  scene.Frames(1);
  const CreditsPages& pages = scene.parts.ui->creditsPages;
  EXPECT_EQ(pages.font, "https://fonts.example/binquake");
  EXPECT_EQ(pages.physics, "") << "a page given empty stays empty";
  EXPECT_EQ(pages.voices, defaults.voices);
  EXPECT_EQ(pages.quorvant, defaults.quorvant);
  // Page names are checked without the "credits." prefix that the build settings carry, and a near
  // miss such as "fonts" for "font" is not accepted.
  EXPECT_TRUE(CreditsPages::IsPageName("engineSite"));
  EXPECT_FALSE(CreditsPages::IsPageName("fonts")) << "the program refuses --set credits.fonts=...";
}

}  // namespace bq::test
