// The help button of the real home scene opens the help for the way the player plays: the mouse
// text for a player who clicks, the touch text (which leads on to the mouse text) for a finger.
#include <gtest/gtest.h>

#include <SDL.h>

#include "Scenario.h"
#include "core/ReleaseManager.h"
#include "engine/graphics/Input.h"
#include "services/BuildSettings.h"

namespace bq {
namespace {

using nlohmann::json;

// A left click, as SDL reports it, in the top-left corner of the window.
void Click(Input& input) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 20;
    event.button.y = 20;
    input.HandleEvent(event);
  }
}

// A tap of a finger on a touch screen at the same place.
void Tap(Input& input) {
  for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 7;
    event.tfinger.fingerId = 1;
    event.tfinger.x = 0.04f;
    event.tfinger.y = 0.02f;
    input.HandleEvent(event);
  }
}

TEST(HelpScreen, OpensOnTheTextForTheWayThePlayerPlays) {
  struct Case {
    const char* player;
    void (*press)(Input&);
    bool mouseText;
    bool touchText;
  };
  const Case cases[] = {
      {"no press yet", nullptr, false, true},
      {"mouse", &Click, true, false},
      {"finger", &Tap, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    test::Scenario scenario;
    ReleaseManager::Of(scenario.world()).useFbAnalytics = false;
    // A press in an empty corner of the home screen before the help button is pressed.
    auto dumps = scenario.Run(R"([
      {"t": 0.7, "press": "OpenHowToPlayScreen"},
      {"t": 0.9, "dump": "help"},
      {"t": 1.0, "quit": true}
    ])",
                              120, 0, [&c, pressed = false](World& world, double t) mutable {
                                if (!c.press || pressed || t < 0.3) return;
                                c.press(world.Get<Input>());
                                pressed = true;
                              });
    const json* help = test::FindDump(dumps, "help");
    ASSERT_TRUE(help);
    EXPECT_EQ((*help)["screens"]["howToPlayPcScreen"], c.mouseText);
    EXPECT_EQ((*help)["screens"]["howToPlayMobileScreen"], c.touchText);
  }
}

}  // namespace
}  // namespace bq
