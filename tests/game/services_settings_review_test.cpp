// The build settings store and the review dialog's flow.
#include <gtest/gtest.h>

#include "engine/runner/EngineSetup.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "services/ReviewService.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

// Checks how the build settings turn stored text into typed values, and follows a review from
// request to closed dialog. The settings tests work on a bare store or on the stores of two
// worlds. The review tests need a headless engine, because requests and launches are answered over
// frames: a request yields a ReviewInfo, launching with it opens a dialog, and a button press or
// the dialog's destruction ends the launch.
class BuildSettingsTest : public ::testing::Test {
 protected:
  LogCapture log;
  BuildSettings settings;
};

TEST_F(BuildSettingsTest, TypedGettersParseTheWholeTextOrGiveTheDefault) {
  struct Case {
    const char* value;
    bool boolean;  // GetBool with default false
    int number;    // GetInt with default -1
    double real;   // GetDouble with default -1
  };
  // A -1 in the number columns means the getter fell back to its default. "0.25" is no whole
  // number, so GetInt gives -1 while GetDouble gives 0.25; "-0.5e1" reads as -5. Surrounding
  // blanks, a leading plus, hex and trailing letters are refused rather than read in part, and
  // "1e400" is beyond a double's range.
  for (const Case& test :
       {Case{"true", true, -1, -1}, Case{"1", true, 1, 1}, Case{"off", false, -1, -1}, Case{"35", false, 35, 35},
        Case{"0.25", false, -1, 0.25}, Case{"7x", false, -1, -1}, Case{"", false, -1, -1}, Case{"-3", false, -3, -3},
        Case{" 2", false, -1, -1}, Case{"+2", false, -1, -1}, Case{"0x10", false, -1, -1}, Case{"1e400", false, -1, -1},
        Case{"2.5 ", false, -1, -1}, Case{"-0.5e1", false, -1, -5}}) {
    SCOPED_TRACE(test.value);
    settings.Set("key", test.value);
    EXPECT_EQ(settings.GetBool("key", false), test.boolean);
    EXPECT_EQ(settings.GetInt("key", -1), test.number);
    EXPECT_DOUBLE_EQ(settings.GetDouble("key", -1), test.real);
    // A failed parse leaves the stored text as it was.
    EXPECT_EQ(settings.Get("key"), test.value);
  }
  EXPECT_GT(log.Count("build settings: '7x' is not a", true), 0) << "a bad value names itself";
}

TEST_F(BuildSettingsTest, MissingKeysGiveDefaultsAndLaterSetsReplace) {
  EXPECT_FALSE(settings.Has("ads.initDelay"));
  EXPECT_EQ(settings.Get("ads.initDelay", "2"), "2");
  EXPECT_DOUBLE_EQ(settings.GetDouble("ads.initDelay", 2), 2);
  settings.Set("ads.initDelay", "35");
  settings.Set("ads.initDelay", "40");
  EXPECT_EQ(settings.GetInt("ads.initDelay", 0), 40);
  settings.Remove("ads.initDelay");
  EXPECT_FALSE(settings.Has("ads.initDelay"));
  // A missing key is an ordinary case: falling back to the default logs no error, unlike a value
  // that cannot be parsed.
  EXPECT_EQ(log.Count("build settings", true), 0);
}

// Every world has its own settings: what one run (or test) sets, another never sees.
TEST_F(BuildSettingsTest, EachWorldHasItsOwnSettingsFoundAgainAtEveryLook) {
  World first;
  World second;
  BuildSettings::Of(first).Set("ads.initDelay", "35");
  // Compares addresses, so a fresh copy with equal contents would fail.
  EXPECT_EQ(&BuildSettings::Of(first), &BuildSettings::Of(first)) << "one store per world";
  EXPECT_EQ(BuildSettings::Of(first).GetInt("ads.initDelay", 0), 35);
  EXPECT_FALSE(BuildSettings::Of(second).Has("ads.initDelay"));
  ReleaseManager::Of(first).withAds = false;
  EXPECT_TRUE(ReleaseManager::Of(second).withAds);
  EXPECT_FALSE(ReleaseManager::Of(first).withAds);
}

class ReviewFlowTest : public ::testing::Test {
 protected:
  ReviewFlowTest() {
    Log::SetQuiet(true);
    EngineOptions options;
    options.headless = true;
    options.paths = TestPaths((std::filesystem::temp_directory_path() / "binquake-review").string());
    AddEngineSystems(world, options);
  }

  // Runs frames until the request is answered.
  ReviewInfo Request(ReviewManager& reviews) {
    auto request = reviews.RequestReviewFlow();
    EXPECT_FALSE(request->IsDone()) << "answered later, never inside the call";
    // At most ten frames, 1.25 s of game time, so an unanswered request fails the test instead of
    // hanging it.
    for (int frame = 0; frame < 10 && !request->IsDone(); ++frame) world.Frame(STEP);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), ReviewErrorCode::NoError);
    return request->GetResult();
  }
  bool Press(const std::string& operation) {
    auto& ui = world.Get<UiSystem>();
    auto buttons = ui.FindButtonsBoundTo(operation);
    // The emptiness test comes first because front() on an empty list is undefined; a missing
    // button simply gives false.
    return !buttons.empty() && ui.Press(*buttons.front());
  }

  LogCapture log;
  World world;
};

TEST_F(ReviewFlowTest, DialogEndsTheLaunchWithNoErrorWhateverThePlayerChooses) {
  for (const char* choice : {"ReviewRate4", "ReviewNotNow"}) {
    SCOPED_TRACE(choice);
    ReviewManager reviews(world);
    ReviewInfo info = Request(reviews);
    auto launch = reviews.LaunchReviewFlow(info);
    world.Frame(STEP);
    ASSERT_NE(reviews.Dialog(), nullptr);
    EXPECT_FALSE(launch->IsDone()) << "the flow runs until the player chooses";
    ASSERT_TRUE(Press(choice));
    world.Frame(STEP);
    EXPECT_TRUE(launch->IsDone());
    EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);
    EXPECT_EQ(reviews.Dialog(), nullptr);
  }
  EXPECT_TRUE(log.Has("review: the player rated the game 4 of 5"));
  EXPECT_TRUE(log.Has("review: the player chose not now"));
}

TEST_F(ReviewFlowTest, ReviewInfoIsGoodForOneLaunch) {
  ReviewManager reviews(world);
  ReviewInfo info = Request(reviews);
  auto first = reviews.LaunchReviewFlow(info);
  auto second = reviews.LaunchReviewFlow(info);
  EXPECT_FALSE(first->IsDone());
  // Refused at once, with no frame run, while the first launch is still open.
  ASSERT_TRUE(second->IsDone());
  EXPECT_EQ(second->Error(), ReviewErrorCode::InvalidRequest);
  auto unknown = reviews.LaunchReviewFlow(ReviewInfo{999});
  EXPECT_EQ(unknown->Error(), ReviewErrorCode::InvalidRequest);
}

TEST_F(ReviewFlowTest, DialogGoneWithItsSceneEndsTheFlow) {
  ReviewManager reviews(world);
  auto launch = reviews.LaunchReviewFlow(Request(reviews));
  world.Frame(STEP);
  ASSERT_NE(reviews.Dialog(), nullptr);
  // Removes the dialog without any choice made. The launch must still end, or a caller waiting for
  // it would wait forever.
  world.Destroy(*reviews.Dialog());
  world.Frame(STEP);
  EXPECT_TRUE(launch->IsDone());
  EXPECT_EQ(launch->Error(), ReviewErrorCode::NoError);
}

TEST(ReviewErrorCodes, NamesRoundTrip) {
  for (ReviewErrorCode code : {ReviewErrorCode::NoError, ReviewErrorCode::ServiceUnavailable,
                               ReviewErrorCode::InvalidRequest, ReviewErrorCode::InternalError}) {
    // Starts from a different code, so NoError, for example, can only come from the parse.
    ReviewErrorCode parsed = ReviewErrorCode::InternalError;
    ASSERT_TRUE(ParseReviewErrorCode(ToString(code), parsed)) << ToString(code);
    EXPECT_EQ(parsed, code);
  }
  // A name that is not known gives false and must leave the output argument alone.
  ReviewErrorCode untouched = ReviewErrorCode::InvalidRequest;
  EXPECT_FALSE(ParseReviewErrorCode("Nope", untouched));
  EXPECT_EQ(untouched, ReviewErrorCode::InvalidRequest);
}

}  // namespace
}  // namespace bq::test
