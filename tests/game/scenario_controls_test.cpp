// The game played without mouse or touch: a two-player match to its end by keyboard alone and by
// a game pad alone (one of SDL's virtual joysticks), Esc backing out of every dialog or asking to
// quit, and the volume sliders worked by keys, stored and applied to the mixer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Scenario.h"
#include "engine/platform/AudioSystem.h"
#include "engine/platform/Settings.h"
#include "presentation/SoundManager.h"

namespace bq {
namespace {

using nlohmann::json;
using test::Scenario;

// Timed input scripts drive the whole game, and the labelled dumps they leave are looked up and
// checked after the run. The keyboard and the pad match use the same labels, so one function
// checks both. The Esc tests follow the open screens, the quit question and the focus through the
// dumps, while the volume test reads the settings and the mixer directly. Its three blocks share a
// folder and depend on their order. Steps rely on the focus and screen left by earlier ones, so a
// moved or added input affects what follows.
const json* Find(const std::vector<json>& dumps, const std::string& label) { return test::FindDump(dumps, label); }

// The same match for both: Player1 lowers the piece and drops it into the bin; after the
// hand-over Player2 pushes the piece far to the right and drops it beside the bin, and loses;
// "play again" from the game-over screen starts the next game.
void ExpectTheMatchWentItsWay(const std::vector<json>& dumps) {
  const json* home = Find(dumps, "home");
  const json* ready = Find(dumps, "ready");
  const json* lowered = Find(dumps, "lowered");
  const json* turned = Find(dumps, "turned");
  const json* placed = Find(dumps, "placed");
  const json* second = Find(dumps, "second");
  const json* pushed = Find(dumps, "pushed");
  const json* lost = Find(dumps, "lost");
  const json* restarted = Find(dumps, "restarted");
  // A label without a dump gives a null pointer, and this stops before one is dereferenced. ASSERT
  // leaves only this function, which is enough because both callers end with the call.
  ASSERT_TRUE(home && ready && lowered && turned && placed && second && pushed && lost && restarted);

  EXPECT_EQ((*home)["focus"], "BtnTwoPlayers") << "one step down from the first button";
  EXPECT_EQ((*ready)["gameMode"], "TwoPlayer");
  EXPECT_EQ((*ready)["currentPlayer"], "Player1");
  // Lowered for 0.5 s at the steering speed (about 1.7 world units on this screen), straight down.
  const json& piece = (*lowered)["itemsInScene"][0];
  EXPECT_NEAR(piece["x"].get<double>(), 0.0, 0.01);
  // The drag in the pause test takes hold of the piece at y 2.9; 1.7 lower is 1.2, the middle of
  // the range allowed here.
  EXPECT_LT(piece["y"].get<double>(), 1.6);
  EXPECT_GT(piece["y"].get<double>(), 0.8);
  EXPECT_TRUE((*lowered)["isTochControlActive"].get<bool>()) << "held, not yet dropped";
  double angle = (*turned)["itemsInScene"][0]["angle"].get<double>();
  // Adding 360 before the remainder puts angles from -360 up on one scale: 40 stays 40 and -320
  // also becomes 40. A small turn the wrong way, say -5, becomes 355 and fails the upper bound.
  EXPECT_GT(std::fmod(angle + 360.0, 360.0), 20.0) << "turned counter-clockwise while held: " << angle;
  EXPECT_LT(std::fmod(angle + 360.0, 360.0), 60.0) << angle;

  EXPECT_TRUE((*placed)["screens"]["btnTapIfReady"].get<bool>());
  // The next confirm in both scripts goes to whatever has the focus, so the second turn starts
  // only if this button has it.
  EXPECT_EQ((*placed)["focus"], "btnTapIfReady") << "the hand-over takes the focus from the pause button";
  EXPECT_LT((*placed)["itemsInScene"][0]["y"].get<double>(), 0.0) << "the piece fell into the bin";

  EXPECT_FALSE((*second)["screens"]["btnTapIfReady"].get<bool>());
  EXPECT_EQ((*second)["currentPlayer"], "Player2");
  // Index 1 is the second player's piece; index 0 is still the one lying in the bin.
  EXPECT_GT((*pushed)["itemsInScene"][1]["x"].get<double>(), 1.8) << "pushed to the right";

  EXPECT_EQ((*lost)["gameState"], "GameOver");
  EXPECT_EQ((*lost)["player1Score"], 1);
  EXPECT_EQ((*lost)["player2Score"], 0);
  EXPECT_TRUE((*lost)["screens"]["twoPlayerGameOverScreen"].get<bool>());
  // Again the script's next confirm depends on this focus: it is what starts the new game.
  EXPECT_EQ((*lost)["focus"], "BtnRestartTwoPlayer");

  EXPECT_EQ((*restarted)["gameState"], "Playing");
  EXPECT_EQ((*restarted)["currentPlayer"], "Player1");
  EXPECT_EQ((*restarted)["player1Score"], 1);
  // The two pieces of the lost game are gone and only the new one is there, while the score
  // checked above is carried over.
  EXPECT_EQ((*restarted)["itemsInScene"].size(), 1u);
}

TEST(ControlsMatch, ATwoPlayerMatchPlayedByKeyboardAlone) {
  Scenario scenario;
  // A key's effect depends on the moment: Down moves the focus at 0.3 and lowers the piece at 1.4,
  // Return answers the hand-over at 5.1 and drops the piece at 7.1. The first drop uses the space
  // bar, so both drop keys are covered. The turn ends at 2.4 and is dumped at 2.45, just before
  // the drop at 2.5.
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "key": "Down"},
    {"t": 0.4, "dump": "home"},
    {"t": 0.5, "key": "Return"},
    {"t": 1.3, "dump": "ready"},
    {"t": 1.4, "key": "Down", "seconds": 0.5},
    {"t": 2.0, "dump": "lowered"},
    {"t": 2.1, "key": "Q", "seconds": 0.3},
    {"t": 2.45, "dump": "turned"},
    {"t": 2.5, "key": "space"},
    {"t": 5.0, "dump": "placed"},
    {"t": 5.1, "key": "Return"},
    {"t": 6.0, "dump": "second"},
    {"t": 6.1, "key": "Right", "seconds": 0.8},
    {"t": 7.0, "dump": "pushed"},
    {"t": 7.1, "key": "Return"},
    {"t": 10.0, "dump": "lost"},
    {"t": 10.1, "key": "Return"},
    {"t": 11.2, "dump": "restarted"},
    {"t": 11.3, "quit": true}
  ])");
  ExpectTheMatchWentItsWay(dumps);
}

TEST(ControlsMatch, ATwoPlayerMatchPlayedByAGamePadAloneWithThePadReplugged) {
  Scenario scenario;
  // The direction pad moves the focus and the stick steers, with -1 on its second axis meaning
  // down. The pad is pulled out at 4.8 and comes back at 4.9, after the first drop, so the confirm
  // at 5.1 and the whole second turn work only if the game picks it up again.
  auto dumps = scenario.Run(R"([
    {"t": 0.1, "pad": "attach"},
    {"t": 0.3, "pad": "dpdown"},
    {"t": 0.4, "dump": "home"},
    {"t": 0.5, "pad": "a"},
    {"t": 1.3, "dump": "ready"},
    {"t": 1.4, "pad": "stick", "stick": [0, -1], "seconds": 0.5},
    {"t": 2.0, "dump": "lowered"},
    {"t": 2.1, "pad": "leftshoulder", "seconds": 0.3},
    {"t": 2.45, "dump": "turned"},
    {"t": 2.5, "pad": "a"},
    {"t": 4.8, "pad": "detach"},
    {"t": 4.9, "pad": "attach"},
    {"t": 5.0, "dump": "placed"},
    {"t": 5.1, "pad": "a"},
    {"t": 6.0, "dump": "second"},
    {"t": 6.1, "pad": "stick", "stick": [1, 0], "seconds": 0.8},
    {"t": 7.0, "dump": "pushed"},
    {"t": 7.1, "pad": "a"},
    {"t": 10.0, "dump": "lost"},
    {"t": 10.1, "pad": "a"},
    {"t": 11.2, "dump": "restarted"},
    {"t": 11.3, "quit": true}
  ])");
  ExpectTheMatchWentItsWay(dumps);
}

// Each dialog of the home scene, opened, then Esc: the dialog is closed and the home screen is
// back. A player on the keyboard gets the desktop help (mouse, keys and pad). With nothing open,
// Esc asks to quit; Esc again keeps playing.
TEST(ControlsEsc, EscClosesEachDialogAndWithNoneOpenAsksToQuit) {
  // The first name is the action the script presses, the second the screen's key in the dump,
  // which also goes into the dump labels.
  struct Dialog {
    const char* open;
    const char* screen;
  };
  // The settings are opened a second time at the end; the suffix keeps those dump labels apart
  // from the first round's.
  const Dialog dialogs[] = {{"OpenCloseSettingsScreen", "settingsScreen"},
                            {"OpenCloseCreditsScreen", "creditsScreen"},
                            {"OpenHowToPlayScreen", "howToPlayPcScreen"},
                            {"OpenCloseSettingsScreen", "settingsScreen-again"}};
  // A key goes first so that the game has seen the keyboard before the help action chooses between
  // its desktop and mobile screens.
  std::string script = R"([{"t": 0.2, "key": "Down"},)";
  double t = 0.3;
  for (const Dialog& dialog : dialogs) {
    // Doubled braces come out as single ones in the JSON. The first round presses at 0.3, dumps at
    // 0.4, sends Esc at 0.5 and dumps at 0.6; the next begins at 0.8. The trailing comma is needed
    // because more steps always follow.
    script += fmt::format(R"({{"t": {}, "press": "{}"}}, {{"t": {}, "dump": "open-{}"}}, {{"t": {}, "key": "Escape"}},
                             {{"t": {}, "dump": "closed-{}"}},)",
                          t, dialog.open, t + 0.1, dialog.screen, t + 0.2, t + 0.3, dialog.screen);
    t += 0.5;
  }
  // After four rounds t is 2.3: Esc asks at 2.3 and withdraws the question at 2.5, the button asks
  // again at 2.7, then Up at 2.9 and Return at 3.0 confirm quitting.
  script += fmt::format(R"({{"t": {}, "key": "Escape"}}, {{"t": {}, "dump": "asked"}}, {{"t": {}, "key": "Escape"}},
                           {{"t": {}, "dump": "kept"}}, {{"t": {}, "press": "AskToQuit"}}, {{"t": {}, "dump": "asked-by-button"}},
                           {{"t": {}, "key": "Up"}}, {{"t": {}, "key": "Return"}}, {{"t": {}, "dump": "quit"}},
                           {{"t": {}, "quit": true}}])",
                        t, t + 0.1, t + 0.2, t + 0.3, t + 0.4, t + 0.5, t + 0.6, t + 0.7, t + 0.8, t + 0.9);
  Scenario scenario;
  auto dumps = scenario.Run(script);
  for (const Dialog& dialog : dialogs) {
    SCOPED_TRACE(dialog.screen);
    const json* open = Find(dumps, std::string("open-") + dialog.screen);
    const json* closed = Find(dumps, std::string("closed-") + dialog.screen);
    ASSERT_TRUE(open && closed);
    std::string screen = dialog.screen;
    // Cuts settingsScreen-again back to settingsScreen, the key in the dump. Without a hyphen find
    // gives npos and substr keeps the whole name.
    screen = screen.substr(0, screen.find('-'));
    EXPECT_TRUE((*open)["screens"][screen].get<bool>());
    EXPECT_FALSE((*closed)["screens"][screen].get<bool>());
    EXPECT_TRUE((*closed)["screens"]["homeScreen"].get<bool>());
    EXPECT_FALSE((*closed)["quitAsked"].get<bool>()) << "Esc closed the dialog only";
  }
  // The loop has already asserted that this dump exists, so the result is used without a check of
  // its own.
  EXPECT_FALSE((*Find(dumps, "open-howToPlayPcScreen"))["screens"]["howToPlayMobileScreen"].get<bool>());
  const json* asked = Find(dumps, "asked");
  const json* kept = Find(dumps, "kept");
  const json* byButton = Find(dumps, "asked-by-button");
  const json* quit = Find(dumps, "quit");
  ASSERT_TRUE(asked && kept && byButton && quit);
  EXPECT_TRUE((*asked)["quitAsked"].get<bool>());
  EXPECT_EQ((*asked)["focus"], "BtnKeepPlaying") << "the safe answer first";
  EXPECT_FALSE((*kept)["quitAsked"].get<bool>());
  EXPECT_FALSE((*kept)["quitRequested"].get<bool>());
  EXPECT_TRUE((*byButton)["quitAsked"].get<bool>());
  EXPECT_TRUE((*quit)["quitRequested"].get<bool>()) << "Up to Quit, then Return";
}

TEST(ControlsEsc, EscInALocalMatchPausesItAndAsksAndTheGameOverScreenBacksOutHome) {
  Scenario scenario;
  // Each Esc takes away one layer: the first pauses and asks, the second removes only the
  // question, the third ends the pause. The drag then lets the piece go at x 2.2, beside the bin,
  // to reach a game-over screen.
  auto dumps = scenario.Run(R"([
    {"t": 0.3, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "key": "Escape"},
    {"t": 1.4, "dump": "asked"},
    {"t": 1.5, "key": "Escape"},
    {"t": 1.6, "dump": "paused"},
    {"t": 1.7, "key": "Escape"},
    {"t": 1.8, "dump": "resumed"},
    {"t": 1.9, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 5.0, "dump": "over"},
    {"t": 5.1, "key": "Escape"},
    {"t": 5.2, "dump": "home"},
    {"t": 5.3, "quit": true}
  ])");
  const json* asked = Find(dumps, "asked");
  const json* paused = Find(dumps, "paused");
  const json* resumed = Find(dumps, "resumed");
  const json* over = Find(dumps, "over");
  const json* home = Find(dumps, "home");
  ASSERT_TRUE(asked && paused && resumed && over && home);
  EXPECT_TRUE((*asked)["quitAsked"].get<bool>());
  EXPECT_TRUE((*asked)["screens"]["pauseScreen"].get<bool>()) << "the match waits under the question";
  EXPECT_FALSE((*asked)["isTochControlActive"].get<bool>());
  EXPECT_FALSE((*paused)["quitAsked"].get<bool>());
  EXPECT_TRUE((*paused)["screens"]["pauseScreen"].get<bool>());
  EXPECT_FALSE((*resumed)["screens"]["pauseScreen"].get<bool>());
  EXPECT_TRUE((*resumed)["isTochControlActive"].get<bool>());
  // Either screen will do, since the point is that Esc leads home from it.
  EXPECT_TRUE((*over)["screens"]["onePlayerGameOverScreen"].get<bool>() ||
              (*over)["screens"]["twoPlayerGameOverScreen"].get<bool>());
  EXPECT_TRUE((*home)["screens"]["homeScreen"].get<bool>());
  // The mode shows that the match was really left, not just covered by the home screen.
  EXPECT_EQ((*home)["gameMode"], "Idle");
}

TEST(ControlsVolume, SlidersWorkedByKeysAreStoredAndAppliedAndTheSwitchMutesRegardless) {
  std::string folder = std::filesystem::temp_directory_path() / ("binquake-volume-" + std::to_string(::getpid()));
  // No volume is negative, so -1 marks that nothing has been read yet.
  float musicWhileOn = -1;
  {
    Scenario scenario(7, folder);
    // Settings: the focus starts on the language list; down to the music switch, left to its
    // slider, four steps down (80); up to the list, down to the switch and return: music off.
    auto dumps = scenario.Run(R"([
      {"t": 0.3, "press": "OpenCloseSettingsScreen"},
      {"t": 0.4, "key": "Down"},
      {"t": 0.5, "key": "Left"},
      {"t": 0.6, "dump": "slider"},
      {"t": 0.7, "key": "Left"}, {"t": 0.8, "key": "Left"}, {"t": 0.9, "key": "Left"}, {"t": 1.0, "key": "Left"},
      {"t": 1.2, "key": "Up"},
      {"t": 1.3, "key": "Down"},
      {"t": 1.35, "dump": "switch"},
      {"t": 1.4, "key": "Return"},
      {"t": 1.6, "quit": true}
    ])",
                              120, 0, [&musicWhileOn](World& world, double t) {
                                // The volume has to be caught between the last slider step at 1.0
                                // and the switch at 1.4. The first call after 1.1 takes it, and
                                // the test for a negative value keeps the later muted 0 from
                                // replacing it.
                                if (t > 1.1 && musicWhileOn < 0)
                                  musicWhileOn = world.Get<AudioSystem>().GroupVolume(AudioGroup::Music);
                              });
    const json* slider = Find(dumps, "slider");
    const json* toggle = Find(dumps, "switch");
    ASSERT_TRUE(slider && toggle);
    EXPECT_EQ((*slider)["focus"], "musicVolume");
    EXPECT_EQ((*toggle)["focus"], "backgroundMusic");
    EXPECT_NEAR(musicWhileOn, 0.8f, 1e-4);
    World& world = scenario.world();
    Settings& settings = world.Get<Settings>();
    // The fallback of -1 keeps a missing key from passing as 80.
    EXPECT_EQ(settings.GetInt(SoundManager::MUSIC_VOLUME_KEY, -1), 80);
    EXPECT_EQ(settings.GetInt(SoundManager::MUSIC_PREF_KEY, -1), SoundManager::MUSIC_OFF);
    EXPECT_EQ(world.Get<AudioSystem>().GroupVolume(AudioGroup::Music), 0.0f) << "the switch mutes whatever the slider";
    // The music's slider and switch must leave the other group alone.
    EXPECT_EQ(world.Get<AudioSystem>().GroupVolume(AudioGroup::Sounds), 1.0f);
    // The next block reads these values from disk, so the save has to succeed before this Scenario
    // ends.
    ASSERT_TRUE(settings.Save());
    scenario.KeepFolder();
  }
  {
    // The next start reads the stored volume and switch, and the sounds follow their own.
    Scenario scenario(7, folder);
    Settings& settings = scenario.world().Get<Settings>();
    // Both values are set before Run, so the start applies them. The music volume is deliberately
    // not set: the 0.8 expected below can only come from the stored 80.
    settings.SetInt(SoundManager::MUSIC_PREF_KEY, SoundManager::MUSIC_ON);
    settings.SetInt(SoundManager::SFX_VOLUME_KEY, 35);
    scenario.Run(R"([{"t": 0.2, "quit": true}])");
    AudioSystem& audio = scenario.world().Get<AudioSystem>();
    EXPECT_NEAR(audio.GroupVolume(AudioGroup::Music), 0.8f, 1e-4);
    EXPECT_NEAR(audio.GroupVolume(AudioGroup::Sounds), 0.35f, 1e-4);
    scenario.KeepFolder();
  }
  {
    // The sounds switched off mute the effects and the jokes' voices whatever their volume.
    Scenario scenario(7, folder);
    Settings& settings = scenario.world().Get<Settings>();
    // With a volume above zero stored, the silence expected below must come from the switch.
    settings.SetInt(SoundManager::SFX_VOLUME_KEY, 35);
    settings.SetInt(SoundManager::SFX_PREF_KEY, SoundManager::SFX_OFF);
    scenario.Run(R"([{"t": 0.2, "quit": true}])");
    EXPECT_EQ(scenario.world().Get<AudioSystem>().GroupVolume(AudioGroup::Sounds), 0.0f);
  }
}

}  // namespace
}  // namespace bq
