// The home scene's extras as a player meets them, through the real input path: the credits
// button, a decoration dragged over the bin that slides off it, sharing the pile from the pause
// screen in the player's language, the drifting clouds and the butterfly, and the music going on
// when the home scene starts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "Scenario.h"
#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/AudioSource.h"
#include "engine/platform/Image.h"
#include "engine/platform/Settings.h"
#include "engine/ui/UiImage.h"
#include "pieces/MObjectSave.h"
#include "presentation/DriftingCloud.h"
#include "presentation/FlutteringButterfly.h"
#include "presentation/Share.h"
#include "presentation/SoundManager.h"
#include "services_fixture.h"

namespace bq {
namespace {

using nlohmann::json;

class HomeExtrasTest : public ::testing::Test {};

// A scenario with a fresh program's switches, the ads and analytics layers out of the way.
class QuietScenario : public test::Scenario {
 public:
  QuietScenario() {
    ReleaseManager::Of(world()).useFbAnalytics = false;
    ReleaseManager::Of(world()).withAds = false;
  }
};

TEST_F(HomeExtrasTest, TheCreditsButtonOpensTheCreditsAndItsCloseButtonClosesThem) {
  QuietScenario scenario;
  // Fingers on the round credits button of the home screen, then on the dialog's close button.
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "touch": "began", "id": 0, "screen": [432, 150]},
    {"t": 0.35, "touch": "ended", "id": 0, "screen": [432, 150]},
    {"t": 0.4, "dump": "open"},
    {"t": 0.5, "touch": "began", "id": 0, "screen": [270, 152]},
    {"t": 0.55, "touch": "ended", "id": 0, "screen": [270, 152]},
    {"t": 0.6, "dump": "closed"},
    {"t": 0.7, "quit": true}
  ])");
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_TRUE(dumps[0]["screens"]["creditsScreen"].get<bool>());
  EXPECT_TRUE(dumps[0]["screens"]["homeScreen"].get<bool>());
  EXPECT_FALSE(dumps[1]["screens"]["creditsScreen"].get<bool>());
}

TEST_F(HomeExtrasTest, ADecorationLetGoOverTheBinIsStoredWhereItCameToRest) {
  QuietScenario scenario;
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "drag": {"id": 0, "from": [-1.9, -2.3], "to": [-0.5, -1.3], "seconds": 0.4}},
    {"t": 0.75, "dump": "let go"},
    {"t": 2.5, "dump": "at rest"},
    {"t": 2.6, "quit": true}
  ])");
  ASSERT_EQ(dumps.size(), 2u);
  const json& letGo = dumps[0]["draggables"]["Gnome"];
  const json& rest = dumps[1]["draggables"]["Gnome"];
  // It slid down off the bin's place.
  ASSERT_LT(rest["y"].get<double>(), letGo["y"].get<double>() - 0.3);
  MObjectSave stored = MObjectSave::FromJson(scenario.world().Get<Settings>().GetString("Gnome"));
  EXPECT_EQ(stored.name, "Gnome");
  EXPECT_NEAR(stored.x, rest["x"].get<double>(), 1e-4);
  EXPECT_NEAR(stored.y, rest["y"].get<double>(), 1e-4);
}

TEST_F(HomeExtrasTest, ThePauseScreenSharesThePileInThePlayersLanguageAndLeavesNothingBehind) {
  QuietScenario scenario;
  scenario.world().Get<Settings>().SetString(GameManager::LANGUAGE_SETTING_KEY, "de");
  const std::filesystem::path file = scenario.folder() / "cache" / Share::FILE_NAME;
  // The picture as the open sheet shows it (closing the sheet removes it).
  Result<std::string> bytes = Error{"the sheet never showed a picture"};
  auto whileOpen = [&](World&, double t) {
    if (t > 3.45 && t < 3.5 && !bytes) bytes = ReadWholeFile(file);
  };
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "press": "PrepareGame2PlayerMode"},
    {"t": 1.0, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 1.0], "seconds": 0.2}},
    {"t": 3.0, "touch": "began", "id": 0, "screen": [488, 140]},
    {"t": 3.05, "touch": "ended", "id": 0, "screen": [488, 140]},
    {"t": 3.2, "press": "ShareTo"},
    {"t": 3.4, "dump": "sheet"},
    {"t": 3.5, "press": "CloseShareSheet"},
    {"t": 3.6, "dump": "closed"},
    {"t": 3.7, "quit": true}
  ])",
                            10, 0, whileOpen);
  ASSERT_EQ(dumps.size(), 2u);
  const json& sheet = dumps[0]["shareSheet"];
  ASSERT_TRUE(sheet["open"].get<bool>());
  EXPECT_EQ(sheet["title"], "Ich habe Binquake gespielt");
  EXPECT_EQ(sheet["text"].get<std::string>().rfind("Schon Binquake gespielt heute?", 0), 0u);
  // The pause screen stepped aside for the picture only.
  EXPECT_TRUE(dumps[0]["screens"]["pauseScreen"].get<bool>());
  EXPECT_TRUE(dumps[0]["paused"].get<bool>());

  EXPECT_EQ(sheet["files"][0].get<std::string>(), file.string());
  ASSERT_TRUE(bytes.Ok()) << bytes.ErrorMessage();
  auto picture = DecodePng(std::vector<std::uint8_t>(bytes.Value().begin(), bytes.Value().end()));
  ASSERT_TRUE(picture.Ok());
  const Image& image = picture.Value();
  // The frame spans screen x 20..520 and y 180..940. At the pause panel's centre (screen
  // 270, 499) there is the game, not the cream panel; the sky above the pile (screen 270, 840) is
  // as bright as the sky, not darkened by the pause screen's shade.
  auto brightness = [&image](int screenX, int screenY) {
    const std::uint8_t* pixel = image.Pixel(screenX - 20, image.height - 1 - (screenY - 180));
    return (pixel[0] + pixel[1] + pixel[2]) / 3;
  };
  const std::uint8_t* centre = image.Pixel(250, image.height - 1 - (499 - 180));
  EXPECT_FALSE(centre[0] > 245 && centre[1] > 236 && centre[2] > 215 && centre[2] < 240)
      << "the pause panel is in the picture";
  EXPECT_GT(brightness(270, 840), 150);

  // Closed without sharing: no thumbnail on the home screen and no picture left in the cache.
  EXPECT_FALSE(dumps[1]["shareSheet"]["open"].get<bool>());
  EXPECT_FALSE(std::filesystem::exists(file));
  for (GameObject* object : scenario.world().Objects()) {
    if (object->name() != "SharePreview") continue;
    EXPECT_FALSE(object->activeSelf());
    EXPECT_EQ(object->GetComponent<UiImage>()->sprite, nullptr);
  }
}

TEST_F(HomeExtrasTest, TheCloudsDriftAndTheButterflyWandersBesideTheBinNeverOverIt) {
  QuietScenario scenario;
  struct Track {
    Vec3 first, last;
    bool seen = false;
  };
  std::map<const GameObject*, Track> clouds;
  Track butterfly;
  float butterflyNearestTheBin = 1e9f, butterflyLowest = 1e9f, butterflyHalfWidth = 0, butterflyHalfHeight = 0;
  auto record = [](Track& track, Vec3 at) {
    if (!track.seen) track.first = at;
    track.seen = true;
    track.last = at;
  };
  scenario.Run(R"([{"t": 8.0, "quit": true}])", 120, 0, [&](World& world, double) {
    for (DriftingCloud* cloud : world.FindObjectsOfType<DriftingCloud>()) {
      record(clouds[&cloud->gameObject()], cloud->transform().position());
    }
    if (auto* flutter = world.FindObjectOfType<FlutteringButterfly>()) {
      Vec3 at = flutter->transform().position();
      record(butterfly, at);
      // The sprite's extent at its widest (wings open): 0.4 x 0.34 world units at scale 1.
      butterflyHalfWidth = 0.2f * flutter->transform().localScale().x;
      butterflyHalfHeight = 0.17f * flutter->transform().localScale().y;
      butterflyNearestTheBin = std::min(butterflyNearestTheBin, std::abs(at.x) - butterflyHalfWidth);
      butterflyLowest = std::min(butterflyLowest, at.y - butterflyHalfHeight);
    }
  });
  ASSERT_GE(clouds.size(), 3u) << "the sky has its clouds as objects of their own";
  for (const auto& [object, track] : clouds) {
    SCOPED_TRACE(object->name());
    EXPECT_GT(track.last.x - track.first.x, 0.2f) << "drifted with the wind in eight seconds";
    EXPECT_FLOAT_EQ(track.last.y, track.first.y);
  }
  ASSERT_TRUE(butterfly.seen);
  EXPECT_GT(std::hypot(butterfly.last.x - butterfly.first.x, butterfly.last.y - butterfly.first.y), 0.05f);
  // The bin's outer face with its rim is at |x| 1.01; the lawn starts at y -1.56.
  EXPECT_GT(butterflyNearestTheBin, 1.01f) << "never over the bin";
  EXPECT_GT(butterflyLowest, -1.56f) << "above the lawn the decorations stand on";
}

TEST_F(HomeExtrasTest, TheMusicGoesOnWhenTheHomeSceneStartsAgain) {
  QuietScenario scenario;
  scenario.Run(R"([{"t": 3.0, "quit": true}])");
  SoundManager* sound = scenario.world().TryGet<SoundManager>();
  ASSERT_NE(sound, nullptr);
  ASSERT_GT(sound->audioSources.size(), 1u);
  AudioSource* music = sound->audioSources[1].Get();
  ASSERT_NE(music, nullptr);
  ASSERT_TRUE(music->isPlaying());
  float before = music->time();
  ASSERT_GT(before, 2.5f);
  // The home scene again, as after the lobby: the kept player goes on with the piece.
  scenario.Run(R"([{"t": 4.0, "quit": true}])");
  ASSERT_EQ(scenario.world().TryGet<SoundManager>(), sound) << "the same kept player";
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), before + 1.0f, 0.1f) << "not started over from the top";
}

}  // namespace
}  // namespace bq
