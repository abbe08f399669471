// Every screen of local play in every language: the same walk through the real home scene (its
// screens and the credits opened by their button, the pause screen, a one-player match with the computer's turn, the
// praise texts, the game-over screen, the rewarded ad and the joke, a two-player match with its hand-over, the rating
// dialog and the share dialog) is played in English and in each other language, and every label on screen is compared
// with the English one at the same moment. A label that reads the same as in English is English left on screen, unless
// the text is the same in that language on purpose (a name, a word the language shares with English). No text cuts a
// word short before a number.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Scenario.h"
#include "ShownLabels.h"
#include "core/GameManager.h"
#include "core/ReleaseManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "services_fixture.h"

namespace bq {
namespace {

using test::HasLetters;
using test::Labels;
using test::SameAsEnglishOnPurpose;
using test::ShownLabels;

// One moment of the walk: when it is taken and what it is called.
struct Moment {
  double t;
  std::string name;
};

struct Walk {
  std::string script;
  std::vector<Moment> moments;
  std::function<void(World&)> prepare;           // before the home scene starts (stored settings)
  std::function<void(World&, double t)> during;  // before every frame
};

// The labels at each moment of the walk, played in `language`.
std::map<std::string, Labels> Play(const Walk& walk, const std::string& language) {
  test::Scenario scenario;
  World& world = scenario.world();
  ReleaseManager::Of(world).useFbAnalytics = false;
  EXPECT_TRUE(world.Get<Localization>().SelectLocale(language));
  if (walk.prepare) walk.prepare(world);
  std::map<std::string, Labels> seen;
  std::size_t next = 0;
  scenario.Run(walk.script, 120, 0, [&](World& w, double t) {
    if (walk.during) walk.during(w, t);
    while (next < walk.moments.size() && t >= walk.moments[next].t) {
      seen[walk.moments[next].name] = ShownLabels(w);
      ++next;
    }
  });
  EXPECT_EQ(next, walk.moments.size()) << "the walk ended before all its moments";
  return seen;
}

// A word cut short before a number ("Gioc. 1" for "Giocatore 1"): a name plate or score line
// that reads as a shorthand where the full word fits.
bool AbbreviatesBeforeANumber(const std::string& text) {
  static const std::regex shortened("[A-Za-z]\\. *[0-9]");
  return std::regex_search(text, shortened);
}

// Every text of the walk is in the language played, and written out in full.
void ExpectNoEnglishLeft(const Walk& walk) {
  std::map<std::string, Labels> english = Play(walk, "en");
  for (const std::string& language : Localization::SupportedLocales()) {
    if (language == Localization::DEFAULT_LOCALE) continue;
    SCOPED_TRACE(language);
    std::map<std::string, Labels> translated = Play(walk, language);
    for (const Moment& moment : walk.moments) {
      const Labels& expected = english[moment.name];
      const Labels& shown = translated[moment.name];
      EXPECT_FALSE(expected.empty()) << moment.name << ": nothing on screen";
      for (const auto& [path, text] : shown) {
        EXPECT_FALSE(AbbreviatesBeforeANumber(text))
            << language << ", " << moment.name << ": " << path << " shows \"" << text << "\"";
        auto inEnglish = expected.find(path);
        if (inEnglish == expected.end() || inEnglish->second != text) continue;
        if (!HasLetters(text) || SameAsEnglishOnPurpose(language, text)) continue;
        ADD_FAILURE() << language << ", " << moment.name << ": " << path << " shows \"" << text << "\" as in English";
      }
    }
  }
}

// Each walk plays in a world of its own, with a fresh program's switches and the analytics off.
class EveryScreenInEveryLanguage : public ::testing::Test {};

TEST_F(EveryScreenInEveryLanguage, HomeSettingsCreditsAndHelp) {
  Walk walk;
  walk.script = R"([
    {"t": 0.6, "press": "OpenCloseSettingsScreen"},
    {"t": 1.0, "press": "OpenCloseSettingsScreen"},
    {"t": 1.1, "press": "OpenCloseCreditsScreen"},
    {"t": 1.5, "press": "OpenCloseCreditsScreen"},
    {"t": 1.6, "press": "OpenHowToPlayScreen"},
    {"t": 2.0, "press": "OpenCloseHowToPlayPcScreen"},
    {"t": 2.4, "quit": true}
  ])";
  walk.moments = {{0.5, "home"}, {0.9, "settings"}, {1.4, "credits"}, {1.9, "help"}, {2.3, "mouse help"}};
  ExpectNoEnglishLeft(walk);
}

// A one-player match: the first piece goes into the bin (its praise text, the panel of the
// computer's turn, the hand-back), the next beside it (the game-over screen), then the rewarded
// ad with its countdown (seconds, then one second) and the joke that rewards it.
TEST_F(EveryScreenInEveryLanguage, OnePlayerMatchAdAndJoke) {
  Walk walk;
  walk.script = R"([
    {"t": 0.5, "press": "PrepareGame1PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 2.0], "seconds": 0.4}},
    {"t": 8.5, "press": "ContineuNextPlayer"},
    {"t": 9.5, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 13.0, "press": "RestartGameOnePlayerWithSupport"},
    {"t": 20.0, "press": "CloseRewardedAd"},
    {"t": 30.0, "quit": true}
  ])";
  walk.moments = {{1.2, "play"},
                  {2.6, "praise, the computer's turn"},
                  {8.0, "hand-back"},
                  {11.0, "game over"},
                  {14.0, "ad, seconds left"},
                  {17.0, "ad, one second left"},
                  {19.0, "reward earned"},
                  {20.5, "joke"}};
  ExpectNoEnglishLeft(walk);
}

// A two-player match: the hand-over after the first piece, the game-over screen after the second
// falls beside the bin.
TEST_F(EveryScreenInEveryLanguage, TwoPlayerMatch) {
  Walk walk;
  walk.script = R"([
    {"t": 0.5, "press": "PrepareGame2PlayerMode"},
    {"t": 1.3, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 2.0], "seconds": 0.4}},
    {"t": 4.0, "press": "ContineuNextPlayer"},
    {"t": 5.0, "drag": {"id": 0, "from": [0, 2.9], "to": [2.2, 1.5], "seconds": 0.5}},
    {"t": 7.0, "quit": true}
  ])";
  walk.moments = {{1.0, "play"}, {2.6, "praise, hand-over"}, {6.5, "game over"}};
  ExpectNoEnglishLeft(walk);
}

// The pause screen of a match, in each mode that has one.
TEST_F(EveryScreenInEveryLanguage, PauseScreen) {
  for (const char* mode : {"PrepareGame1PlayerMode", "PrepareGame2PlayerMode"}) {
    SCOPED_TRACE(mode);
    Walk walk;
    walk.script = std::string(R"([
      {"t": 0.5, "press": ")") +
                  mode + R"("},
      {"t": 1.2, "press": "PauseGame"},
      {"t": 1.8, "quit": true}
    ])";
    walk.moments = {{1.0, "play"}, {1.6, "pause"}};
    ExpectNoEnglishLeft(walk);
  }
}

// The rating dialog of the third start, and the share dialog.
TEST_F(EveryScreenInEveryLanguage, RatingAndShareDialogs) {
  Walk walk;
  walk.prepare = [](World& world) { world.Get<Settings>().SetInt(GameManager::APP_OPEN_COUNTS, 2); };
  walk.script = R"([
    {"t": 1.0, "press": "ReviewNotNow"},
    {"t": 1.5, "press": "ShareTo"},
    {"t": 3.0, "quit": true}
  ])";
  walk.moments = {{0.5, "rating"}, {2.5, "share"}};
  ExpectNoEnglishLeft(walk);
}

// A language picked in the settings screen, after the home scene was built, reaches what the
// match writes later: the name plates, the praise text and the hand-over text.
TEST_F(EveryScreenInEveryLanguage, ALanguagePickedInTheSettingsReachesTheMatch) {
  test::Scenario scenario;
  World& world = scenario.world();
  ReleaseManager::Of(world).useFbAnalytics = false;
  Labels seen;
  std::string praiseShown;
  scenario.Run(R"([
    {"t": 0.4, "press": "OpenCloseSettingsScreen"},
    {"t": 0.6, "select": "language", "value": 1},
    {"t": 0.8, "press": "OpenCloseSettingsScreen"},
    {"t": 1.0, "press": "PrepareGame2PlayerMode"},
    {"t": 1.8, "drag": {"id": 0, "from": [0, 2.9], "to": [0, 2.0], "seconds": 0.4}},
    {"t": 4.2, "quit": true}
  ])",
               120, 0, [&seen, &praiseShown](World& w, double t) {
                 // The praise floats away after a moment; the hand-over stays up.
                 Labels now = ShownLabels(w);
                 if (auto found = now.find("RewardText (Clone)/RewardLabel"); found != now.end())
                   praiseShown = found->second;
                 if (t >= 4.1 && seen.empty()) seen = std::move(now);
               });
  ASSERT_EQ(world.Get<Localization>().SelectedLocale(), "de");
  EXPECT_EQ(seen["HomeCanvas/playScreen/Player1/tmpPlayer1"], "Spieler 1");
  EXPECT_EQ(seen["HomeCanvas/playScreen/Player2/tmpPlayer2"], "Spieler 2");
  EXPECT_EQ(seen["HomeCanvas/btnTapIfReady/TapIfReadyPanel/tmpTapIfReady"],
            "Spieler 2, du bist dran!\nBereit? Dann tippe!");
  const std::set<std::string> praise{"Schön!", "Klasse Wurf!", "Standfest!", "Wahnsinn!", "Sauber!"};
  ASSERT_FALSE(praiseShown.empty()) << "no praise text on screen";
  EXPECT_TRUE(praise.count(praiseShown)) << praiseShown;
}

}  // namespace
}  // namespace bq
