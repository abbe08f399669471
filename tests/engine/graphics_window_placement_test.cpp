// The window's remembered placement: kept in the settings store across runs, and fitted to the
// displays there are at the next start, so it never opens where the player cannot see it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/graphics/WindowPlacement.h"
#include "engine/platform/Settings.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// Two monitors side by side: 1920 x 1080 with a 40-pixel panel at the top, and a 1080 x 1920
// portrait one to its right.
const std::vector<DisplayArea> TWO_DISPLAYS = {{0, 40, 1920, 1040}, {1920, 0, 1080, 1920}};

// A placement with enough of the window in sight keeps its x, while one with too little is centred
// on the first display: x = (1920 - 540) / 2 = 690, y = 40 + (1040 - 960) / 2 = 80. The displays
// end at x 3000, so a window at 2800 shows 200 pixels and stays, but one at 2950 shows only 50 and
// moves. The fullscreen flag survives either way.
TEST(WindowPlacementFit, APlacementIsKeptOrBroughtBackIntoSight) {
  struct Case {
    const char* label;
    WindowPlacement remembered;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"on the first display", {100, 80, 540, 960, false}, {100, 80, 540, 960, false}},
      {"on the second display, fullscreen", {2000, 100, 1080, 1920, true}, {2000, 100, 1080, 1920, true}},
      {"partly off the right edge but still grabbable", {2800, 200, 540, 960, false}, {2800, 200, 540, 960, false}},
      {"only a sliver left on a display: too little to grab", {2950, 200, 540, 960, false}, {690, 80, 540, 960, false}},
      {"under the panel", {300, 0, 540, 960, false}, {300, 40, 540, 960, false}},
      {"off every display (a monitor that is gone)", {5000, 3000, 540, 960, false}, {690, 80, 540, 960, false}},
      {"far off to the upper left", {-4000, -4000, 540, 960, true}, {690, 80, 540, 960, true}},
      {"taller than its display", {100, 60, 600, 1400, false}, {100, 60, 600, 1040, false}},
      {"smaller than the smallest window",
       {100, 80, 20, 10, false},
       {100, 80, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT, false}},
  };
  for (const Case& c : cases) {
    WindowPlacement fitted = FitToDisplays(c.remembered, TWO_DISPLAYS);
    EXPECT_EQ(fitted, c.expected) << c.label << ": got " << fitted.x << "," << fitted.y << " " << fitted.width << "x"
                                  << fitted.height;
  }
}

// An empty list and a display without area are treated alike: there is nothing to fit to, so even
// a far-off position is returned unchanged.
TEST(WindowPlacementFit, WithNoDisplaysKnownThePlacementStays) {
  WindowPlacement remembered{5000, 3000, 540, 960, false};
  EXPECT_EQ(FitToDisplays(remembered, {}), remembered);
  EXPECT_EQ(FitToDisplays(remembered, {{0, 0, 0, 0}}), remembered);
}

// Each test gets a folder named after itself, so the tests don't see each other's settings. It is
// cleared before as well as after, since an aborted run may have left files behind, and it is not
// created here.
class WindowPlacementStore : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("binquake-placement-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(WindowPlacementStore, ASavedPlacementComesBackInTheNextRun) {
  {
    Settings settings(folder);
    EXPECT_EQ(LoadWindowPlacement(settings), std::nullopt);
    // The negative x must survive storage as it is, because a display can lie left of the origin;
    // fitting to the displays is a separate step that loading doesn't do.
    StoreWindowPlacement(settings, {-300, 250, 720, 1280, true});
    ASSERT_TRUE(settings.Save().Ok());
  }
  // A second Settings object on the same folder plays the next run: only the saved file links the
  // two.
  Settings next(folder);
  EXPECT_EQ(LoadWindowPlacement(next), (WindowPlacement{-300, 250, 720, 1280, true}));
}

TEST_F(WindowPlacementStore, AnIncompleteOrBrokenPlacementIsNotUsed) {
  fs::create_directories(folder);
  const char* files[] = {
      R"({"window.x": 10, "window.y": 20, "window.width": 540})",                           // no height
      R"({"window.x": 10, "window.y": 20, "window.width": 0, "window.height": 960})",       // no size
      R"({"window.x": 10, "window.y": 20, "window.width": "wide", "window.height": 960})",  // not a number
  };
  for (const char* text : files) {
    // Truncating replaces the previous case's text, and the temporary stream closes here, before
    // Settings opens the folder.
    std::ofstream(folder / Settings::FILE_NAME, std::ios::trunc) << text;
    Settings settings(folder);
    EXPECT_EQ(LoadWindowPlacement(settings), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace bq
