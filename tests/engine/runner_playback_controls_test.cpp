// The window's controls of a replay: each key and pad button sets the speed, pauses, steps a
// frame or goes back; every input event of the player's is taken from the replayed world (and
// the window's focus too), other window events are not; the band says the speed in the player's
// language whatever the replay's own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/World.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Paths.h"
#include "engine/runner/PlaybackControls.h"

namespace bq {
namespace {

// SDL_Event is a union that starts out uninitialised, so it is zeroed before the type is set;
// doing it the other way round would wipe the type. The fields not set here, such as the repeat
// count, then read 0.
SDL_Event Key(SDL_Keycode key, bool down = true) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  return event;
}

SDL_Event PadButton(Uint8 button) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_CONTROLLERBUTTONDOWN;
  event.cbutton.button = button;
  return event;
}

// Focus and resize events share the type SDL_WINDOWEVENT and differ only in window.event, so the
// controls must look at both to tell them apart.
SDL_Event Window(Uint8 what) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  return event;
}

class PlaybackControlsTest : public ::testing::Test {
 protected:
  // The world's own language is fixed to English while two of the tests ask for a "de" band, so a
  // text taken from the wrong Localization shows up as a difference. Graphics runs headless, so no
  // window is needed.
  void SetUp() override {
    Paths paths;
    paths.gameDataDir = BINQUAKE_DATA_DIR;
    world.AddSystem(std::make_unique<PathSystem>(paths));
    world.AddSystem(std::make_unique<Localization>(paths.gameDataDir / "locales", "en"));
    world.AddSystem(std::make_unique<Graphics>(world, GraphicsOptions{.headless = true}));
  }
  World world;
};

TEST_F(PlaybackControlsTest, KeysAndPadButtonsSetTheSpeedPauseStepAndGoBack) {
  PlaybackControls controls(world, "de");
  EXPECT_EQ(controls.mode(), PlaybackControls::Mode::Normal);
  EXPECT_TRUE(controls.TakeFrame());
  EXPECT_DOUBLE_EQ(controls.PacedSeconds(0.02), 0.02);

  struct Press {
    SDL_Event event;
    PlaybackControls::Mode mode;
    int framesDue;  // frames TakeFrame gives before it says no (3: it does not stop)
  };
  // The rows are one continuous session, not separate cases: each starts in the mode the row
  // before left. Space after Double pauses, and the next Space gives Normal, not Double again;
  // Right pressed while running pauses and still lets one frame through. Moving or adding a row
  // can change what the later ones expect.
  const std::vector<Press> presses = {
      {Key(SDLK_2), PlaybackControls::Mode::Double, 3},
      {Key(SDLK_SPACE), PlaybackControls::Mode::Paused, 0},
      {Key(SDLK_RIGHT), PlaybackControls::Mode::Paused, 1},
      {Key(SDLK_PERIOD), PlaybackControls::Mode::Paused, 1},
      {Key(SDLK_SPACE), PlaybackControls::Mode::Normal, 3},
      {Key(SDLK_RIGHT), PlaybackControls::Mode::Paused, 1},
      {Key(SDLK_1), PlaybackControls::Mode::Normal, 3},
      {PadButton(SDL_CONTROLLER_BUTTON_X), PlaybackControls::Mode::Double, 3},
      {PadButton(SDL_CONTROLLER_BUTTON_A), PlaybackControls::Mode::Paused, 0},
      {PadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), PlaybackControls::Mode::Paused, 1},
      {PadButton(SDL_CONTROLLER_BUTTON_A), PlaybackControls::Mode::Normal, 3},
  };
  for (std::size_t index = 0; index < presses.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_TRUE(controls.HandleEvent(presses[index].event));
    EXPECT_EQ(controls.mode(), presses[index].mode);
    // While the replay runs TakeFrame keeps saying yes, so the count is cut off at 3. When paused,
    // the loop goes on until the refusal, which also uses up a pending step: a Right press gives
    // 1, then no, and leaves nothing over for the next row.
    int given = 0;
    while (given < 3 && controls.TakeFrame()) ++given;
    EXPECT_EQ(given, presses[index].framesDue);
  }
  // The last row left the mode at Normal, so the 0.02 s frame keeps its full length before the 2
  // key halves it to 0.01.
  EXPECT_DOUBLE_EQ(controls.PacedSeconds(0.02), 0.02);
  controls.HandleEvent(Key(SDLK_2));
  EXPECT_DOUBLE_EQ(controls.PacedSeconds(0.02), 0.01) << "2x: a frame takes half its time";
  EXPECT_TRUE(controls.TakePaceRestart()) << "a change of speed starts the pacing over";
  EXPECT_FALSE(controls.TakePaceRestart()) << "once";

  EXPECT_FALSE(controls.BackRequested());
  controls.HandleEvent(Key(SDLK_ESCAPE));
  EXPECT_TRUE(controls.BackRequested());
  // The first controls already have a back request, so the pad's B button is tried on fresh ones,
  // where only that press can set it.
  PlaybackControls padControls(world, "en");
  padControls.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_B));
  EXPECT_TRUE(padControls.BackRequested());
}

TEST_F(PlaybackControlsTest, ThePlayersInputAndTheWindowsFocusNeverReachTheReplayedWorld) {
  PlaybackControls controls(world, "en");
  SDL_Event mouse;
  SDL_zero(mouse);
  mouse.type = SDL_MOUSEBUTTONDOWN;
  SDL_Event finger;
  SDL_zero(finger);
  finger.type = SDL_FINGERMOTION;
  SDL_Event stick;
  SDL_zero(stick);
  stick.type = SDL_CONTROLLERAXISMOTION;
  // A return of true means the event was taken and the caller must not pass it on. Space let go is
  // in the list because it has to be taken without toggling the pause, which the mode check after
  // the loop confirms.
  for (const SDL_Event& taken : {mouse, finger, stick, Key(SDLK_q), Key(SDLK_SPACE, false),
                                 Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)}) {
    EXPECT_TRUE(controls.HandleEvent(taken)) << taken.type;
  }
  EXPECT_EQ(controls.mode(), PlaybackControls::Mode::Normal) << "a key let go is no press";
  EXPECT_FALSE(controls.HandleEvent(Window(SDL_WINDOWEVENT_RESIZED))) << "the window's own events stay the window's";
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  EXPECT_FALSE(controls.HandleEvent(quit));
}

TEST_F(PlaybackControlsTest, TheBandSpeaksThePlayersLanguage) {
  // The expected texts are looked up in the same locale files through a second Localization, so
  // rewording a translation does not break the test.
  const Localization german(std::filesystem::path(BINQUAKE_DATA_DIR) / "locales", "de");
  PlaybackControls controls(world, "de");
  EXPECT_EQ(controls.StatusText(), german.GetLocalizedString("UI", "PLAYBACK_SPEED_NORMAL"));
  // Right from Normal both pauses and makes a step due, and no TakeFrame call uses it up before
  // the text is read.
  controls.HandleEvent(Key(SDLK_RIGHT));
  EXPECT_EQ(controls.StatusText(), german.GetLocalizedString("UI", "PLAYBACK_STEP"));
  controls.SetEnded();
  EXPECT_EQ(controls.StatusText(), german.GetLocalizedString("UI", "PLAYBACK_ENDED"));
  EXPECT_NE(controls.StatusText(), world.Get<Localization>().GetLocalizedString("UI", "PLAYBACK_ENDED"))
      << "the replayed world's own language is English";
}

}  // namespace
}  // namespace bq
