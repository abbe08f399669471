// The settings that make the game easier to follow, in the real home scene: both switches are
// reached and pressed by keyboard and by game pad, stored, and shown again at the next start;
// large text reaches the UI toolkit from the first frame; reduce motion keeps the reward text
// where it appears and stills the decoration (clouds, butterfly, sparkle) but not the pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "Scenario.h"
#include "core/Accessibility.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UiSystem.h"
#include "pieces/Product.h"
#include "pieces/RewardText.h"
#include "presentation/DriftingCloud.h"
#include "presentation/FlutteringButterfly.h"
#include "presentation/ParticleEffect.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Parsing runs with exceptions off, so a missing or malformed settings file comes back as a
// discarded value instead of throwing. Callers have to test is_discarded() before they look up a
// key.
json StoredSettings(const Scenario& scenario) {
  std::ifstream file(scenario.folder() / "settings" / "settings.json");
  return json::parse(file, nullptr, false);
}

TEST(AccessibilitySettings, BothSwitchesAreReachedByKeysAndPadStoredAndShownAgain) {
  Scenario first;
  // The second scenario below is built on this scenario's folder, so the stored settings must
  // still be there after the first run ends.
  first.KeepFolder();
  // Keyboard and pad move one shared focus: three Downs lead from the freshly opened screen to
  // reduceMotion, and one d-pad step leads on from there to largeText. Each dump comes after the
  // input it checks, so a control added above the switches changes the number of Downs needed.
  auto dumps = first.Run(R"([
    {"t": 0.1, "pad": "attach"},
    {"t": 0.3, "press": "OpenCloseSettingsScreen"},
    {"t": 0.4, "dump": "opened"},
    {"t": 0.5, "key": "Down"}, {"t": 0.6, "key": "Down"}, {"t": 0.7, "key": "Down"},
    {"t": 0.8, "dump": "on-reduce-motion"},
    {"t": 0.9, "key": "Return"},
    {"t": 1.0, "pad": "dpdown"},
    {"t": 1.1, "dump": "on-large-text"},
    {"t": 1.2, "pad": "a"},
    {"t": 1.4, "dump": "switched"},
    {"t": 1.5, "quit": true}
  ])");
  const json* opened = test::FindDump(dumps, "opened");
  const json* onReduceMotion = test::FindDump(dumps, "on-reduce-motion");
  const json* onLargeText = test::FindDump(dumps, "on-large-text");
  const json* switched = test::FindDump(dumps, "switched");
  // The lookups give pointers, so this has to stop the test before the first dereference if a dump
  // is absent.
  ASSERT_TRUE(opened && onReduceMotion && onLargeText && switched);
  EXPECT_FALSE((*opened)["reduceMotion"].get<bool>());
  EXPECT_FALSE((*opened)["largeText"].get<bool>());
  EXPECT_EQ((*onReduceMotion)["focus"], "reduceMotion");
  EXPECT_EQ((*onLargeText)["focus"], "largeText");
  // Taken from the dump after the d-pad step, so it also shows that moving the focus on leaves the
  // pressed switch on.
  EXPECT_TRUE((*onLargeText)["reduceMotion"].get<bool>()) << "Return pressed the switch";
  EXPECT_TRUE((*switched)["largeText"].get<bool>()) << "the pad's A pressed the switch";
  EXPECT_EQ(first.world().Get<UiSystem>().TextScale(), LARGE_TEXT_SCALE) << "large text at once";
  json stored = StoredSettings(first);
  ASSERT_FALSE(stored.is_discarded());
  // The fallback of 0 turns a key that was never written into a failed comparison with 1. The
  // switches are stored as integers, not as JSON booleans.
  EXPECT_EQ(stored.value(REDUCE_MOTION_KEY, 0), 1);
  EXPECT_EQ(stored.value(LARGE_TEXT_KEY, 0), 1);

  // The next start reads them back: the switches show them, the text is large from the start.
  Scenario second(7, first.folder().string());
  // No input is scripted in this run, so switches that read true got their state from the folder
  // and not from a press.
  auto again = second.Run(R"([{"t": 0.1, "dump": "start"}, {"t": 0.2, "quit": true}])");
  const json* start = test::FindDump(again, "start");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE((*start)["reduceMotion"].get<bool>());
  EXPECT_TRUE((*start)["largeText"].get<bool>());
  EXPECT_EQ(second.world().Get<UiSystem>().TextScale(), LARGE_TEXT_SCALE);
}

// One drop in a two-player match; the reward text's heights while it is shown.
std::vector<float> RewardTextHeights(bool reduceMotion) {
  Scenario scenario;
  // Set before Run, so the choice is already in force when the match starts and the text appears.
  scenario.world().Get<Settings>().SetInt(REDUCE_MOTION_KEY, reduceMotion ? 1 : 0);
  std::vector<float> heights;
  scenario.Run(R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
    {"t": 6.0, "quit": true}
  ])",
               120, 0, [&](World& world, double) {
                 for (RewardText* text : world.FindObjectsOfType<RewardText>()) {
                   // The template is left out because its own height would mix with those of the
                   // text on show. Heights are appended in frame order, which lets the caller read
                   // front() as the start and back() as the end.
                   if (!text->gameObject().IsTemplate()) heights.push_back(text->transform().position().y);
                 }
               });
  return heights;
}

TEST(AccessibilitySettings, ReducedMotionKeepsTheRewardTextWhereItAppears) {
  std::vector<float> flying = RewardTextHeights(false);
  std::vector<float> still = RewardTextHeights(true);
  // These two checks also guard the front() and back() calls below, which are undefined on an
  // empty vector.
  ASSERT_GT(flying.size(), 10u) << "the placed piece shows its reward text";
  ASSERT_GT(still.size(), 10u) << "reduced motion still shows the text";
  EXPECT_GT(flying.back() - flying.front(), 0.3f) << "normally it flies up";
  EXPECT_FLOAT_EQ(still.back(), still.front()) << "reduced motion: it stays";
}

// What the home scene's decoration did over a run that starts a two-player match (its first piece
// comes with the sparkle) and drops the piece: the sky and the butterfly frame by frame, the
// sparkle's frames, and how far the piece fell.
struct DecorationTrack {
  std::vector<std::vector<float>> cloudXs;  // per frame, each cloud's x
  std::vector<Vec3> butterfly;              // per frame: x, y, width
  std::vector<float> butterflyLean;
  // A set, so it holds the different frame numbers shown, however long each one stayed up.
  std::set<int> sparkleFrames;
  float pieceDrop = 0;
};

// A negative switchOffAt leaves the setting alone for the whole run; otherwise reduced motion is
// turned off from that time in the run on.
DecorationTrack TrackDecoration(bool reduceMotion, double switchOffAt = -1) {
  Scenario scenario;
  scenario.world().Get<Settings>().SetInt(REDUCE_MOTION_KEY, reduceMotion ? 1 : 0);
  DecorationTrack track;
  // Both start beyond the opposite end of the expected heights, so the first piece seen replaces
  // them. If no piece is ever seen the drop comes out as -100 - 100 = -200, which fails the
  // caller's check instead of passing as a fall.
  float pieceTop = -100, pieceLowest = 100;
  scenario.Run(R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.2], "seconds": 0.4}},
    {"t": 5.0, "quit": true}
  ])",
               120, 0, [&](World& world, double t) {
                 // Runs again on each later frame, which changes nothing more because it writes
                 // the same 0.
                 if (switchOffAt >= 0 && t >= switchOffAt) world.Get<Settings>().SetInt(REDUCE_MOTION_KEY, 0);
                 std::vector<float> xs;
                 for (DriftingCloud* cloud : world.FindObjectsOfType<DriftingCloud>()) {
                   xs.push_back(cloud->transform().position().x);
                 }
                 // Pushed even when no cloud was found, so the size of cloudXs counts the frames.
                 // The butterfly check compares against that count and therefore expects one
                 // butterfly per frame.
                 track.cloudXs.push_back(xs);
                 for (FlutteringButterfly* butterfly : world.FindObjectsOfType<FlutteringButterfly>()) {
                   Vec3 at = butterfly->transform().position();
                   // The third component carries the horizontal scale, not a depth: the wing beat
                   // shows as a change of width.
                   track.butterfly.push_back({at.x, at.y, butterfly->transform().localScale().x});
                   track.butterflyLean.push_back(butterfly->transform().rotation());
                 }
                 for (ParticleEffect* effect : world.FindObjectsOfType<ParticleEffect>()) {
                   // Other effects in the scene are filtered out by name, and an effect that is
                   // not playing adds no frame.
                   if (effect->gameObject().name() == "AppearEffect" && effect->IsPlaying())
                     track.sparkleFrames.insert(effect->ShownFrame());
                 }
                 for (GameObject* object : world.Objects()) {
                   if (object->IsTemplate() || object->GetComponent<Product>() == nullptr) continue;
                   // The two extremes are taken over all the pieces in the scene, not for one
                   // piece at a time.
                   pieceTop = std::max(pieceTop, object->transform().position().y);
                   pieceLowest = std::min(pieceLowest, object->transform().position().y);
                 }
               });
  track.pieceDrop = pieceTop - pieceLowest;
  return track;
}

// Largest minus smallest value: {1.0, 1.4, 1.2} gives 0.4, and a value that never changes gives
// exactly 0. For an empty vector both iterators are end(), so emptiness is tested before they are
// dereferenced.
float Spread(const std::vector<float>& values) {
  auto [low, high] = std::minmax_element(values.begin(), values.end());
  return values.empty() ? 0 : *high - *low;
}

TEST(AccessibilitySettings, ReducedMotionStillsTheDecorationButNotThePieces) {
  DecorationTrack moving = TrackDecoration(false);
  DecorationTrack still = TrackDecoration(true);
  // Both runs must have recorded something first, or a spread of 0 from an empty track would pass
  // for stillness.
  for (const DecorationTrack* track : {&moving, &still}) {
    ASSERT_GT(track->cloudXs.size(), 100u);
    ASSERT_FALSE(track->cloudXs.front().empty()) << "the home scene has its clouds";
    ASSERT_EQ(track->butterfly.size(), track->cloudXs.size()) << "and its butterfly";
    ASSERT_FALSE(track->sparkleFrames.empty()) << "the first piece comes with the sparkle either way";
    EXPECT_GT(track->pieceDrop, 1.5f) << "the piece was dragged down and fell into the bin either way";
  }
  // The index picks the same cloud in each frame of both runs, which relies on the clouds keeping
  // their number and order.
  for (std::size_t cloud = 0; cloud < moving.cloudXs.front().size(); ++cloud) {
    SCOPED_TRACE(cloud);
    std::vector<float> normal, reduced;
    for (const auto& frame : moving.cloudXs) normal.push_back(frame[cloud]);
    for (const auto& frame : still.cloudXs) reduced.push_back(frame[cloud]);
    EXPECT_GT(Spread(normal), 0.1f) << "normally the clouds drift";
    // Compared exactly, without a tolerance, so even a tiny drift per frame fails.
    EXPECT_EQ(Spread(reduced), 0.0f) << "reduced motion: they keep their place";
  }
  std::vector<float> xs, ys, widths, stillXs, stillYs, stillWidths;
  for (const Vec3& at : moving.butterfly) xs.push_back(at.x), ys.push_back(at.y), widths.push_back(at.z);
  for (const Vec3& at : still.butterfly) stillXs.push_back(at.x), stillYs.push_back(at.y), stillWidths.push_back(at.z);
  EXPECT_GT(Spread(xs) + Spread(ys), 0.1f) << "normally the butterfly wanders";
  EXPECT_GT(Spread(widths), 0.1f) << "and beats its wings";
  // Neither spread can be negative, so a sum of 0 means that both x and y stood still.
  EXPECT_EQ(Spread(stillXs) + Spread(stillYs), 0.0f) << "reduced motion: it rests";
  EXPECT_EQ(Spread(stillWidths), 0.0f) << "with its wings still";
  EXPECT_EQ(Spread(still.butterflyLean), 0.0f);
  EXPECT_GT(moving.sparkleFrames.size(), 3u) << "normally the sparkle plays its frames";
  // Exactly one: an empty set would mean the sparkle was not shown, two or more that it was
  // animating.
  EXPECT_EQ(still.sparkleFrames.size(), 1u) << "reduced motion: one still frame marks the place";
}

TEST(AccessibilitySettings, TheDecorationMovesOnFromWhereItRestedOnceReducedMotionIsOff) {
  // Reduced motion holds for the first two seconds, and the remaining three run with it off.
  DecorationTrack track = TrackDecoration(true, 2.0);
  ASSERT_GT(track.cloudXs.size(), 200u);
  const std::vector<float>& first = track.cloudXs.front();
  const std::vector<float>& last = track.cloudXs.back();
  float largestStep = 0;
  for (std::size_t frame = 1; frame < track.cloudXs.size(); ++frame) {
    // Follows the first cloud only. If it made up for the time it rested, that would show here as
    // one large step between neighbouring frames.
    largestStep = std::max(largestStep, std::abs(track.cloudXs[frame][0] - track.cloudXs[frame - 1][0]));
  }
  EXPECT_NE(first[0], last[0]) << "the clouds drift again";
  EXPECT_LT(largestStep, 0.01f) << "from where they stood, without a jump";
  EXPECT_NE(track.butterfly.front().x, track.butterfly.back().x) << "the butterfly wanders again";
}

}  // namespace
}  // namespace bq
