// Every screen and dialog of the game worked by the keyboard alone and by a game pad alone (SDL's
// virtual joystick: its presses reach the game as SDL_CONTROLLERBUTTONDOWN / UP events): the
// rating dialog, the home screen and its level choice, the settings with a slider and the switches, the help,
// the credits, the share sheet, the replay screen and its pages and rows, the quit question, a
// match's pause, the game-over screen, the ad and the online lobby. On each, the direction buttons
// bring the focus ring to every control a pointer could press there (none is left to the pointer
// but the pause button, which Esc and the pad's Start stand in for), and confirm and back do what
// the control says.
#include <gtest/gtest.h>

#include <memory>

#include "KeysAndPadPlayer.h"
#include "Scenario.h"
#include "core/Accessibility.h"
#include "core/GameManager.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Settings.h"
#include "engine/runner/Replay.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiNavigation.h"
#include "engine/ui/UiSystem.h"
#include "opponent/ComputerLevel.h"
#include "presentation/ReplayActions.h"
#include "presentation/SoundManager.h"

namespace bq {
namespace {

using test::Device;
using test::FRAME;
using test::Player;

// The program's part of the replay screen, as far as this test needs it: which replay a row asked
// for.
class RecordedReplayActions : public ReplayActions {
 public:
  std::vector<std::filesystem::path> played;
  void PlayReplay(const std::filesystem::path& replay) override { played.push_back(replay); }
  bool CanMakeFallClip() const override { return false; }
  void MakeFallClip(const std::filesystem::path&, const std::filesystem::path&, std::function<void(Status)>) override {}
};

// Seven kept matches: the replay screen has a second page.
void KeepReplays(World& world) {
  ReplayStore store(world.Get<PathSystem>().paths.userDataDir / "replays");
  for (int match = 0; match < 7; ++match) {
    Replay replay;
    replay.gameVersion = BINQUAKE_VERSION;
    replay.seed = 7;
    replay.language = "en";
    replay.mode = "TwoPlayer";
    replay.date = ReplayDateNow();
    replay.frames = {{FRAME, 60}};
    replay.result = {{"winner", "Player 2"}, {"player1Score", 0}, {"player2Score", match}};
    auto kept = store.Keep(replay);
    ASSERT_TRUE(kept.Ok());
    ASSERT_TRUE(LoadReplay(kept.Value()).Ok()) << LoadReplay(kept.Value()).ErrorMessage();
  }
}

void WalkEveryScreen(Device device) {
  test::Scenario scenario;
  World& world = scenario.world();
  auto recorded = std::make_unique<RecordedReplayActions>();
  RecordedReplayActions& actions = *recorded;
  world.AddSystem<ReplayActions>(std::move(recorded));
  KeepReplays(world);
  // The third start: the rating dialog comes up over the home screen.
  world.Get<Settings>().SetInt(GameManager::APP_OPEN_COUNTS, 2);
  world.LoadSceneNow(0);
  Player player(world, device);
  player.Start();
  if (::testing::Test::HasFatalFailure()) return;

  ASSERT_TRUE(player.FramesUntil([&] { return player.ObjectShown("ReviewDialog"); }, 2));
  player.ExpectEveryControlReached("rating", {"ReviewStar1", "ReviewStar5", "ReviewNotNow"});
  player.Tap(ControlButton::Back);
  EXPECT_TRUE(player.FramesUntil([&] { return !player.ObjectShown("ReviewDialog"); }, 1)) << "back: not now";

  player.Forget();
  player.ExpectEveryControlReached("home", {"BtnOnePlayer", "computerLevel", "BtnTwoPlayers", "BtnOnline", "BtnReplays",
                                            "BtnQuit", "BtnSettings", "BtnHowToPlay", "btnShare", "BtnCredits"});

  // The computer's level: confirm opens the list, down and confirm choose the next level.
  Dropdown* levels = world.Get<UiSystem>().FindDropdown("computerLevel");
  ASSERT_NE(levels, nullptr);
  int levelBefore = levels->value();
  player.Press("computerLevel");
  player.Tap(ControlButton::Down);
  player.Tap(ControlButton::Confirm);
  EXPECT_EQ(levels->value(), levelBefore + 1);
  EXPECT_EQ(world.Get<Settings>().GetString(COMPUTER_LEVEL_KEY), levelBefore == 0 ? "normal" : "hard");
  EXPECT_EQ(player.Focus(), "computerLevel") << "the list closed, the ring back on it";

  player.Press("BtnSettings");
  ASSERT_TRUE(player.ScreenShown("settingsScreen"));
  player.Forget();
  player.ExpectEveryControlReached("settings", {"language", "musicVolume", "sfxVolume", "reduceMotion", "largeText",
                                                "turnClock", "BtnCloseSettings"});
  // A slider: left and right step its value (the walk above may have moved it; it is read first).
  Slider* sounds = nullptr;
  for (Slider* slider : world.FindObjectsOfType<Slider>()) {
    if (slider->gameObject().name() == "sfxVolume") sounds = slider;
  }
  ASSERT_NE(sounds, nullptr);
  player.FocusOn("sfxVolume");
  sounds->SetValue(50);
  player.Tap(ControlButton::Left);
  EXPECT_EQ(sounds->value(), 50 - sounds->stepSize);
  player.Tap(ControlButton::Right);
  player.Tap(ControlButton::Right);
  EXPECT_EQ(sounds->value(), 50 + sounds->stepSize);
  EXPECT_EQ(world.Get<Settings>().GetInt(SoundManager::SFX_VOLUME_KEY, -1), 50 + sounds->stepSize) << "and stores it";
  EXPECT_EQ(player.Focus(), "sfxVolume") << "left and right stay on the slider";
  player.Press("reduceMotion");
  EXPECT_TRUE(ReducesMotion(world));
  player.Press("largeText");
  EXPECT_TRUE(UsesLargeText(world));
  player.Press("BtnCloseSettings");
  EXPECT_FALSE(player.ScreenShown("settingsScreen"));
  // The rest of the walk has large text: the controls move and grow with it.
  player.Forget();
  player.ExpectEveryControlReached("home, large text", {"BtnOnePlayer", "BtnSettings", "BtnHowToPlay", "BtnQuit"});

  player.Press("BtnHowToPlay");
  ASSERT_TRUE(player.ScreenShown("howToPlayPcScreen")) << "keys and pads get the desktop's help";
  player.Forget();
  player.ExpectEveryControlReached("help", {"BtnCloseHowToPlayPc"});
  player.Tap(ControlButton::Back);
  EXPECT_FALSE(player.ScreenShown("howToPlayPcScreen"));

  player.Forget();
  player.Press("BtnCredits");
  ASSERT_TRUE(player.ScreenShown("creditsScreen"));
  player.Forget();
  player.ExpectEveryControlReached("credits", {"BtnCloseCredits"});
  player.Press("BtnCloseCredits");
  EXPECT_FALSE(player.ScreenShown("creditsScreen"));

  player.Forget();
  player.Press("btnShare");
  ASSERT_TRUE(player.FramesUntil([&] { return player.ObjectShown("ShareSheetDialog"); }, 2));
  player.Forget();
  player.ExpectEveryControlReached("share", {"BtnShareSheetOpen", "BtnShareSheetClose"});
  player.Tap(ControlButton::Back);
  EXPECT_TRUE(player.FramesUntil([&] { return !player.ObjectShown("ShareSheetDialog"); }, 1));

  player.Forget();
  player.Press("BtnReplays");
  ASSERT_TRUE(player.ObjectShown("replaysScreen"));
  player.Forget();
  player.ExpectEveryControlReached("replays", {"BtnReplayRow0", "BtnReplayRow4", "BtnReplaysOlder", "BtnCloseReplays"});
  player.Press("BtnReplaysOlder");
  EXPECT_EQ(player.State()["replays"]["page"], 1);
  player.Forget();
  player.ExpectEveryControlReached("replays, second page", {"BtnReplayRow0", "BtnReplayRow1", "BtnReplaysNewer"});
  player.Press("BtnReplayRow1");
  ASSERT_EQ(actions.played.size(), 1u) << "the row asks for its replay";
  EXPECT_EQ(actions.played[0], ReplayStore(actions.played[0].parent_path()).Files().front())
      << "the second row of the second page: the oldest of seven";
  player.Tap(ControlButton::Back);
  EXPECT_FALSE(player.ObjectShown("replaysScreen"));

  player.Forget();
  player.Press("BtnQuit");
  ASSERT_TRUE(player.State()["quitAsked"].get<bool>());
  player.Forget();
  player.ExpectEveryControlReached("quit", {"BtnQuitGame", "BtnKeepPlaying"});
  player.Press("BtnKeepPlaying");
  EXPECT_FALSE(player.State()["quitAsked"].get<bool>());
  EXPECT_FALSE(player.State()["quitRequested"].get<bool>());

  // A match against the computer: back pauses it and asks; back again leaves the pause.
  player.Forget();
  player.Press("BtnOnePlayer");
  ASSERT_TRUE(player.FramesUntil([&] { return player.State()["isTochControlActive"].get<bool>(); }, 3));
  EXPECT_EQ(player.PointerOnly(), test::POINTER_ONLY) << "in play only the pause button is the pointer's";
  player.Tap(ControlButton::Back);
  ASSERT_TRUE(player.State()["quitAsked"].get<bool>());
  player.Forget();
  player.ExpectEveryControlReached("quit, from a match", {"BtnQuitGame", "BtnKeepPlaying"});
  player.Tap(ControlButton::Back);
  ASSERT_TRUE(player.ScreenShown("pauseScreen"));
  player.Forget();
  player.ExpectEveryControlReached("pause",
                                   {"BtnResume", "BtnRestartFromPause", "BtnShareFromPause", "BtnHomeFromPause"});
  player.Press("BtnResume");
  EXPECT_FALSE(player.ScreenShown("pauseScreen"));

  // The piece pushed far to the right and let go beside the bin: the game is lost.
  player.Hold(ControlButton::Right, 0.8);
  player.Tap(ControlButton::Confirm);
  ASSERT_TRUE(player.FramesUntil([&] { return player.ScreenShown("onePlayerGameOverScreen"); }, 5));
  // The ads are up and their video loaded a few seconds after the start.
  player.Frames(static_cast<int>(2.5 / FRAME));
  player.Forget();
  player.ExpectEveryControlReached("one-player game over", {"btnRetryWithSupport", "BtnRetry", "BtnHomeOnePlayer"});
  player.Press("btnRetryWithSupport");
  ASSERT_TRUE(player.FramesUntil([&] { return player.ObjectShown("RewardedAdOverlay"); }, 1));
  player.Forget();
  player.ExpectEveryControlReached("ad", {"CloseButton"});
  player.Tap(ControlButton::Back);
  EXPECT_TRUE(player.FramesUntil([&] { return !player.ObjectShown("RewardedAdOverlay"); }, 1)) << "back closes the ad";

  player.Forget();
  ASSERT_TRUE(player.FramesUntil([&] { return !world.Get<UiNavigation>().Reachable().empty(); }, 3));
  if (player.ScreenShown("onePlayerGameOverScreen")) {
    player.ExpectEveryControlReached("one-player game over, after the ad", {"BtnHomeOnePlayer"});
    player.Press("BtnHomeOnePlayer");
  }
  ASSERT_TRUE(player.FramesUntil([&] { return player.ScreenShown("homeScreen"); }, 3));

  // The online lobby: its fields start and end typing with confirm and back.
  player.Forget();
  player.Press("BtnOnline");
  ASSERT_TRUE(player.FramesUntil([&] { return world.ActiveSceneIndex() == 1; }, 3));
  player.Frames(10);
  player.ExpectEveryControlReached("lobby", {"nickname", "region", "BtnLobbyHome"});
  player.Press("nickname");
  EXPECT_NE(world.Get<UiSystem>().FocusedField(), nullptr) << "confirm starts typing";
  player.Tap(ControlButton::Back);
  EXPECT_EQ(world.Get<UiSystem>().FocusedField(), nullptr) << "back ends it";
  EXPECT_EQ(world.ActiveSceneIndex(), 1) << "and only that";
  player.Press("BtnLobbyHome");
  EXPECT_TRUE(player.FramesUntil([&] { return world.ActiveSceneIndex() == 0; }, 3));
}

TEST(KeysAndPadReach, EveryScreenAndDialogByTheKeyboardAlone) { WalkEveryScreen(Device::Keyboard); }

TEST(KeysAndPadReach, EveryScreenAndDialogByAGamePadAlone) { WalkEveryScreen(Device::Pad); }

}  // namespace
}  // namespace bq
