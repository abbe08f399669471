// Every screen of every scene, in every language, with normal and with large text, on the
// logical 540 x 960 screen (the window only letterboxes it): no label is cut or keeps inside its
// box only by breaking a word, no two visible labels or controls cover each other, and nothing
// lies under the ad banner's strip.
//
// The walk is driven by the scenes as built: each object directly under a root canvas is a
// screen, shown alone; each object inside it that the scene builds hidden is shown with it in
// turn; a label with several localized entries is checked with each. Only the screens the game
// shows on top of another one (over a backdrop that lets it show through) are named below.
// Labels that code fills get the longest values the game puts there.
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Scenario.h"
#include "core/Accessibility.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Image.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedString.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutAudit.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextSprite.h"
#include "engine/ui/UiSystem.h"
#include "online/LobbyUIManager.h"
#include "online/OnlineUIManager.h"
#include "presentation/GameTexts.h"
#include "presentation/UiManager.h"
#include "services/AdsSdk.h"
#include "services/ReviewService.h"
#include "services/ShareSheet.h"

namespace bq {
namespace {

// The longest nicknames the lobby's field lets a player choose (20 characters): one of the widest
// letter, and one of two words, as the game writes them into a sentence (kept on one line).
const std::string WIDEST_NICKNAME(20, 'W');
const std::string TWO_WORD_NICKNAME = WithoutBreaks("Maximilian Oberhuber");
// The longest of the built-in player names the screens show, in any language.
constexpr const char* LONG_PLAYER_NAME = "Ordinateur";

// A replay row at its longest: the French computer's win, two-digit scores.
constexpr const char* LONGEST_REPLAY_ROW = "2026-12-25 23:59\n1\u00a0joueur · Victoire de l'ordinateur 88:88";

// Texts that code writes into labels (by the label's object name), at their longest; a label with
// localized entries is checked with these too.
const std::map<std::string, std::vector<std::string>>& CodeWrittenTexts() {
  auto result = [](const std::string& name) { return name + " wins!\n" + name + ": 88\nvs\n" + name + ": 88"; };
  auto forfeit = [](const std::string& name) {
    return "Du gewinnst kampflos!\n" + name + " hat dreimal in Folge die Zeit überschritten\n" + name + ": 88\nvs\n" +
           name + ": 88";
  };
  static const std::map<std::string, std::vector<std::string>> texts = {
      {"tmpPlayer1", {WIDEST_NICKNAME, TWO_WORD_NICKNAME}},
      {"tmpPlayer2", {WIDEST_NICKNAME, TWO_WORD_NICKNAME}},
      {"tmpScorePlayer1", {"88"}},
      {"tmpScorePlayer2", {"88"}},
      {"scorePlayer1", {"88"}},
      {"scorePlayer2", {"88"}},
      {"tmpTapIfReady", {"i am thinking hard:\nbrain: 100", "a really hard decision\nplease wait just a minute\n100"}},
      {"joinFailed", {"Joining room failed because the room service closed the connection"}},
      {"serverName", {"Server: South America"}},
      {"regionCaption", {"South America"}},
      {"computerLevelCaption", {"Difficile", "Normale"}},
      {"winnerInfo",
       {result(WIDEST_NICKNAME), result(TWO_WORD_NICKNAME), forfeit(WIDEST_NICKNAME), forfeit(TWO_WORD_NICKNAME)}},
      {"turnClockSeconds", {"20\u00a0s", "Zeit ist um!", "Temps écoulé\u202f!", "Tempo scaduto!"}},
      {"turnClockForfeit",
       {std::string(LONG_PLAYER_NAME) + " hat dreimal in Folge die Zeit überschritten",
        std::string(LONG_PLAYER_NAME) + " a dépassé le temps trois tours de suite",
        std::string(LONG_PLAYER_NAME) + " se quedó sin tiempo tres turnos seguidos"}},
      {"tmpRevenge", {"Rematch"}},
      // The replay screen's rows (presentation/ReplayList.h), each language's longest.
      {"BtnReplayRow0Caption", {LONGEST_REPLAY_ROW}},
      {"BtnReplayRow1Caption", {LONGEST_REPLAY_ROW}},
      {"BtnReplayRow2Caption", {LONGEST_REPLAY_ROW}},
      {"BtnReplayRow3Caption", {LONGEST_REPLAY_ROW}},
      {"BtnReplayRow4Caption", {LONGEST_REPLAY_ROW}},
      {"playerInRoomGameOverScreen",
       {"in Room:\n" + WIDEST_NICKNAME + "\n" + WIDEST_NICKNAME,
        "Dans la salle\u00a0:\n" + TWO_WORD_NICKNAME + "\n" + TWO_WORD_NICKNAME}},
      {"JokeText",
       {"Why did the banana go to the doctor? Because it was not peeling well, and the doctor said it "
        "should split before it went bad."}},
  };
  return texts;
}

// Entries that code switches a label's localized binding to (by the label's object name).
const std::map<std::string, std::vector<std::string>>& CodeChosenEntries() {
  static const std::map<std::string, std::vector<std::string>> entries = {
      {"tmpConnectionNotice", {"ONLINE_RECONNECTING", "ONLINE_OPPONENT_AWAY"}},
  };
  return entries;
}

// Screens the game shows over another screen of the same canvas, by object name, lowest first,
// with the parts of the lower one that show at that moment.
const std::vector<std::vector<std::string>>& ShownTogether() {
  static const std::vector<std::vector<std::string>> groups = {
      {"playScreen", "btnTapIfReady"},
      // A two-player match on the turn clock: its badge shows while the next player takes over.
      {"playScreen", "TurnClockBadge", "btnTapIfReady"},
  };
  return groups;
}

// The named values that localized entries show, at their longest.
void FillNamedValues(World& world) {
  if (UiManager* ui = world.TryGet<UiManager>()) {
    ui->winningPlayer = LONG_PLAYER_NAME;
    ui->currentPlayer = LONG_PLAYER_NAME;
    ui->player1Score = 88;
    ui->player2Score = 88;
  }
  if (OnlineUIManager* online = world.TryGet<OnlineUIManager>()) {
    online->playerNickname = WIDEST_NICKNAME;
    online->noticeNickname = WIDEST_NICKNAME;
  }
  if (LobbyUIManager* lobby = world.TryGet<LobbyUIManager>()) lobby->connectionStatusParamenter1 = "QWXMZK";
}

std::vector<GameObject*> Children(GameObject& object) {
  std::vector<GameObject*> children;
  for (Transform* child : object.transform().children()) children.push_back(&child->gameObject());
  return children;
}

GameObject* FindInside(GameObject& object, const std::string& name) {
  for (GameObject* child : Children(object)) {
    if (child->name() == name) return child;
    if (GameObject* found = FindInside(*child, name)) return found;
  }
  return nullptr;
}

// Objects under `screen` that the scene builds hidden while everything between is shown.
void HiddenInside(GameObject& object, std::vector<GameObject*>& out) {
  for (GameObject* child : Children(object)) {
    if (!child->activeSelf()) {
      out.push_back(child);
    } else {
      HiddenInside(*child, out);
    }
  }
}

std::vector<Text*> VisibleLabels(World& world) {
  std::vector<Text*> labels;
  for (Text* label : world.FindObjectsOfType<Text>()) {
    if (label->isActiveAndEnabled()) labels.push_back(label);
  }
  return labels;
}

class ScreenWalk {
 public:
  ScreenWalk(World& world, std::string sceneName) : world_(world), sceneName_(std::move(sceneName)) {}

  // Shows `shown` (each with its ancestors) and nothing else of the root canvases, then checks
  // the screen with each localized entry of its labels.
  void Check(const std::vector<GameObject*>& shown, GameObject& canvasObject) {
    std::vector<std::pair<GameObject*, bool>> restore;
    auto set = [&](GameObject& object, bool active) {
      restore.push_back({&object, object.activeSelf()});
      object.SetActive(active);
    };
    std::set<GameObject*> onPath;
    for (GameObject* object : shown) {
      for (Transform* at = &object->transform(); at != nullptr; at = at->parent()) onPath.insert(&at->gameObject());
    }
    std::vector<std::pair<Canvas*, bool>> canvasRestore;
    for (Canvas* canvas : RootCanvases()) {
      bool isThis = &canvas->gameObject() == &canvasObject;
      canvasRestore.push_back({canvas, canvas->enabled()});
      canvas->SetEnabled(isThis);
      if (isThis) set(canvas->gameObject(), true);
      for (GameObject* screen : Children(canvas->gameObject())) {
        if (!onPath.count(screen)) set(*screen, false);
      }
    }
    for (GameObject* object : shown) {
      for (Transform* at = &object->transform(); at != nullptr && &at->gameObject() != &canvasObject;
           at = at->parent()) {
        if (!at->gameObject().activeSelf()) set(at->gameObject(), true);
      }
    }

    std::string state = sceneName_ + " / " + world_.Get<Localization>().SelectedLocale() + " /";
    for (GameObject* object : shown) state += " " + object->name();
    CheckEveryEntry(state);

    for (auto at = restore.rbegin(); at != restore.rend(); ++at) at->first->SetActive(at->second);
    for (auto& [canvas, enabled] : canvasRestore) canvas->SetEnabled(enabled);
  }

  std::vector<Canvas*> RootCanvases() const {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : world_.FindObjectsOfType<Canvas>()) {
      if (canvas->IsRootCanvas()) roots.push_back(canvas);
    }
    return roots;
  }

 private:
  // Each visible label takes, round by round, each of its texts: those of its localized entries
  // and those code writes into it.
  void CheckEveryEntry(const std::string& state) {
    FillNamedValues(world_);
    std::vector<std::pair<Text*, std::vector<std::function<void()>>>> labels;
    std::size_t rounds = 1;
    for (Text* label : VisibleLabels(world_)) {
      std::vector<std::function<void()>> texts;
      for (LocalizedString* binding : label->gameObject().GetComponents<LocalizedString>()) {
        texts.push_back([binding] { binding->RefreshString(); });
        auto chosen = CodeChosenEntries().find(label->gameObject().name());
        if (chosen == CodeChosenEntries().end()) continue;
        for (const std::string& key : chosen->second) {
          texts.push_back([binding, key] {
            binding->SetEntry(binding->table, key);
            binding->RefreshString();
          });
        }
      }
      auto written = CodeWrittenTexts().find(label->gameObject().name());
      if (written != CodeWrittenTexts().end()) {
        for (const std::string& text : written->second) texts.push_back([label, text] { label->SetText(text); });
      }
      if (texts.empty() && label->text().empty() && !label->clipToRect) {
        ADD_FAILURE() << state << ": the label " << ObjectPath(label->gameObject())
                      << " is empty; give the test the longest text the game writes into it";
      }
      rounds = std::max(rounds, texts.size());
      labels.push_back({label, std::move(texts)});
    }
    for (std::size_t round = 0; round < rounds; ++round) {
      for (auto& [label, texts] : labels) {
        if (!texts.empty()) texts[round % texts.size()]();
      }
      const std::vector<KeptClearArea> banner = {{"ad banner strip", {0, 0, 540, ads::BANNER_HEIGHT_PIXELS}}};
      for (const LayoutFault& fault : AuditLayout(world_, banner)) {
        // The same fault in another round of texts is reported once.
        std::string description = fault.Describe();
        if (reported_.insert(state + description).second) ADD_FAILURE() << state << ": " << description;
      }
    }
  }

  World& world_;
  std::string sceneName_;
  std::set<std::string> reported_;
};

void WalkScene(World& world, int scene) {
  world.LoadSceneNow(scene);
  ScreenWalk walk(world, world.ActiveSceneName());
  for (Canvas* canvas : walk.RootCanvases()) {
    GameObject& canvasObject = canvas->gameObject();
    for (GameObject* screen : Children(canvasObject)) {
      walk.Check({screen}, canvasObject);
      std::vector<GameObject*> hidden;
      HiddenInside(*screen, hidden);
      for (GameObject* inner : hidden) walk.Check({screen, inner}, canvasObject);
    }
    for (const std::vector<std::string>& names : ShownTogether()) {
      std::vector<GameObject*> shown;
      for (const std::string& name : names) {
        if (GameObject* found = FindInside(canvasObject, name)) shown.push_back(found);
      }
      if (shown.size() == names.size()) walk.Check(shown, canvasObject);
    }
  }
}

class ScreensLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreensLayout, NoTextIsCutCoveredOrUnderTheBanner) {
  test::Scenario scenario;
  World& world = scenario.world();
  ASSERT_TRUE(world.Get<Localization>().SelectLocale(GetParam()));
  for (int scene = 0; scene < world.SceneCount(); ++scene) WalkScene(world, scene);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ScreensLayout, ::testing::ValuesIn(Localization::SupportedLocales()),
                         [](const auto& info) { return info.param; });

// The same with the player's large text on (stored, as the settings screen's switch leaves it).
class ScreensLayoutLargeText : public ::testing::TestWithParam<std::string> {};

TEST_P(ScreensLayoutLargeText, NoTextIsCutCoveredOrUnderTheBanner) {
  test::Scenario scenario;
  World& world = scenario.world();
  world.Get<Settings>().SetInt(LARGE_TEXT_KEY, 1);
  world.Get<UiSystem>().SetTextScale(LARGE_TEXT_SCALE);
  ASSERT_TRUE(world.Get<Localization>().SelectLocale(GetParam()));
  for (int scene = 0; scene < world.SceneCount(); ++scene) WalkScene(world, scene);
  EXPECT_EQ(world.Get<UiSystem>().TextScale(), LARGE_TEXT_SCALE);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ScreensLayoutLargeText, ::testing::ValuesIn(Localization::SupportedLocales()),
                         [](const auto& info) { return info.param; });

// The dialogs the game builds only when it shows them (the rating request, the rewarded ad, the
// share sheet), each open over the home screen, in every language, with normal and large text.
class RunTimeDialogsLayout : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
 protected:
  void SetUp() override {
    World& world = scenario_.world();
    if (std::get<1>(GetParam())) {
      world.Get<Settings>().SetInt(LARGE_TEXT_KEY, 1);
      world.Get<UiSystem>().SetTextScale(LARGE_TEXT_SCALE);
    }
    ASSERT_TRUE(world.Get<Localization>().SelectLocale(std::get<0>(GetParam())));
    world.LoadSceneNow(0);
  }

  void RunFrames(int frames) {
    for (int frame = 0; frame < frames; ++frame) scenario_.world().Frame(1.0f / 60.0f);
  }

  void ExpectClean(const std::string& what) {
    const std::vector<KeptClearArea> banner = {{"ad banner strip", {0, 0, 540, ads::BANNER_HEIGHT_PIXELS}}};
    for (const LayoutFault& fault : AuditLayout(scenario_.world(), banner)) {
      ADD_FAILURE() << what << " / " << std::get<0>(GetParam()) << ": " << fault.Describe();
    }
  }

  test::Scenario scenario_;
};

TEST_P(RunTimeDialogsLayout, RatingRequest) {
  ReviewManager reviews(scenario_.world());
  auto request = reviews.RequestReviewFlow();
  for (int frame = 0; frame < 120 && !request->IsDone(); ++frame) RunFrames(1);
  ASSERT_TRUE(request->IsDone());
  ASSERT_EQ(request->Error(), ReviewErrorCode::NoError);
  auto launch = reviews.LaunchReviewFlow(request->GetResult());
  RunFrames(1);
  ASSERT_NE(reviews.Dialog(), nullptr);
  ExpectClean("rating dialog");
}

TEST_P(RunTimeDialogsLayout, RewardedAd) {
  World& world = scenario_.world();
  for (const char* unit : {"ca-app-pub-3940256099942544/5224354917", "ca-app-pub-1234567890123456/1234567890"}) {
    auto ad = std::make_shared<ads::RewardedAd>(ads::AdsSdk::Of(world), unit);
    ad->LoadAd(ads::AdRequest{});
    for (int frame = 0; frame < 600 && !ad->IsLoaded(); ++frame) RunFrames(1);
    ASSERT_TRUE(ad->IsLoaded()) << unit;
    ad->Show();
    RunFrames(1);
    ASSERT_TRUE(ads::AdsSdk::Of(world).IsShowingAd()) << unit;
    ExpectClean(std::string("rewarded ad, counting down, ") + unit);
    for (int frame = 0; frame < 1200 && !ads::AdsSdk::Of(world).IsRewardEarned(); ++frame) RunFrames(1);
    RunFrames(1);
    ASSERT_TRUE(ads::AdsSdk::Of(world).IsRewardEarned()) << unit;
    ExpectClean(std::string("rewarded ad, reward earned, ") + unit);
    ads::AdsSdk::Of(world).CloseShownAd();
    RunFrames(1);
  }
}

TEST_P(RunTimeDialogsLayout, ShareSheet) {
  World& world = scenario_.world();
  ShareSheet::In(world).opener = [](const std::filesystem::path&) -> Status { return Success(); };
  // A picture of the screen's shape, as the game shares: it fills the picture's box.
  const std::filesystem::path picture = scenario_.folder() / "shared-screen.png";
  std::filesystem::create_directories(scenario_.folder());
  auto png = EncodePng(Image(270, 480, 4));
  ASSERT_TRUE(png.Ok());
  {
    std::ofstream out(picture, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
  }
  const std::vector<std::pair<const char*, const char*>> shares = {{"SHARE_TITLE", "SHARE_TEXT"},
                                                                   {"SHARE_FALL_TITLE", "SHARE_FALL_TEXT"}};
  for (const auto& [title, text] : shares) {
    ShareRequest(world).AddFile(picture).SetTitle(GameText(world, title)).SetText(GameText(world, text)).Share();
    RunFrames(1);
    ASSERT_TRUE(ShareSheet::In(world).IsOpen()) << title;
    ExpectClean(std::string("share sheet, ") + title);
    ShareSheet::In(world).CloseShareSheet();
    RunFrames(1);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, RunTimeDialogsLayout,
                         ::testing::Combine(::testing::ValuesIn(Localization::SupportedLocales()), ::testing::Bool()),
                         [](const auto& info) {
                           return std::get<0>(info.param) + (std::get<1>(info.param) ? "_LargeText" : "_NormalText");
                         });

}  // namespace
}  // namespace bq
