// Online play in every language: the lobby (its generated nickname, status line, server line and
// region), the room waiting for an opponent, the online match with the other device's nickname and
// its game-over screen, against a real binquake-roomd, in English and in each other language; a
// label that reads as in English at the same moment is English left on screen. And the lobby's
// fixed status lines, regions and refusals of the service, in every language.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ShownLabels.h"
#include "e2e/support/OnlineWorld.h"
#include "engine/platform/Localization.h"
#include "engine/platform/LocalizedString.h"
#include "engine/platform/Paths.h"
#include "online/LobbyManager.h"
#include "online/LobbyTexts.h"
#include "online/LobbyUIManager.h"

namespace bq::test {
namespace {

const char* const PLAYER = "Ann";
const char* const OTHER_PLAYER = "Bob";

class OnlineInEveryLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseManager::withAds = false;
    OnlineGameManager::firstTurnByMasterPlayer = true;
    ASSERT_TRUE(roomd.Start()) << roomd.ReadLog();
  }
  void TearDown() override {
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The labels of each screen of the walk, played in `language` by a fresh device.
  std::map<std::string, Labels> Play(const std::string& language) {
    OnlineGameManager::playerReadyHashtable.clear();
    std::map<std::string, Labels> seen;
    OnlineWorld game(roomd.Address(), 17);
    RoomPeer bob(OTHER_PLAYER);
    EXPECT_TRUE(game.world().Get<Localization>().SelectLocale(language));
    World& world = game.world();
    auto ready = [&] {
      LobbyUIManager* screen = LobbyUIManager::Instance.Get();
      return game.client().InLobby() && screen && screen->LS_tmpConnectionStatus_connectionReady &&
             screen->LS_tmpConnectionStatus_connectionReady->isActiveAndEnabled();
    };
    world.LoadSceneNow(1);
    if (!game.RunUntil(ready, {&bob})) {
      ADD_FAILURE() << language << ": the lobby never got ready";
      return seen;
    }
    game.RunFor(0.2, {&bob});
    seen["lobby"] = ShownLabels(world);

    // From here on the player has a name of their own, the same in every language, so that a
    // text around it reads as in English only when its words do.
    UiSystem& ui = world.Get<UiSystem>();
    EXPECT_TRUE(ui.TypeText(*LobbyUIManager::Instance->nickname, PLAYER));
    for (Button* button : ui.FindButtonsBoundTo("JoinOrCreateRoom")) ui.Press(*button);
    if (!game.RunUntil([&] { return game.client().InRoom() && LobbyManager::Instance->RoomName(); }, {&bob})) {
      ADD_FAILURE() << language << ": no room";
      return seen;
    }
    game.RunFor(0.2, {&bob});
    seen["waiting for an opponent"] = ShownLabels(world);

    std::string room = *LobbyManager::Instance->RoomName();
    names.insert(room);
    EXPECT_TRUE(bob.client.ConnectUsingSettings(game.session().Settings()));
    EXPECT_TRUE(game.RunUntil([&] { return bob.client.IsConnectedAndReady(); }, {&bob}));
    EXPECT_TRUE(bob.client.JoinRoom(room));
    if (!game.RunUntil([&] { return world.ActiveSceneIndex() == 2 && OnlineGameManager::Instance; }, {&bob})) {
      ADD_FAILURE() << language << ": the match never started";
      return seen;
    }
    bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
    EXPECT_TRUE(game.RunUntil([&] { return OnlineGameManager::Instance->myPlayerState == PlayerState::Player1; }, {&bob}));
    game.RunFor(0.5, {&bob});
    seen["match"] = ShownLabels(world);

    OnlineGameManager::Instance->LostGameOnline(PlayerState::Player2);
    game.RunFor(0.5, {&bob});
    seen["game over"] = ShownLabels(world);
    return seen;
  }

  LogCapture log;
  // The players' and rooms' names read the same in every language.
  std::set<std::string> names{PLAYER, OTHER_PLAYER};
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("binquake-online-languages-" + std::to_string(::getpid()));
  RoomdProcess roomd{BuiltRoomd(), folder};
};

TEST_F(OnlineInEveryLanguage, LobbyRoomMatchAndGameOverShowNoEnglish) {
  std::map<std::string, Labels> english = Play("en");
  for (const char* screen : {"lobby", "waiting for an opponent", "match", "game over"}) {
    EXPECT_FALSE(english[screen].empty()) << screen;
  }
  for (const std::string& language : Localization::SupportedLocales()) {
    if (language == Localization::DEFAULT_LOCALE) continue;
    std::map<std::string, Labels> translated = Play(language);
    for (const auto& [screen, labels] : translated) {
      for (const auto& [path, text] : labels) {
        auto inEnglish = english[screen].find(path);
        if (inEnglish == english[screen].end() || inEnglish->second != text) continue;
        if (!HasLetters(text) || names.count(text) || SameAsEnglishOnPurpose(language, text)) continue;
        ADD_FAILURE() << language << ", " << screen << ": " << path << " shows \"" << text << "\" as in English";
      }
    }
  }
}

// ---- the lobby's fixed texts ----------------------------------------------------------------------

class LobbyTexts : public ::testing::Test {
 protected:
  LobbyTexts() { world.AddSystem(std::make_unique<Localization>(GameDataFolder() / "locales", "en")); }
  std::string In(const std::string& language, const std::function<std::string()>& text) {
    EXPECT_TRUE(world.Get<Localization>().SelectLocale(language));
    return text();
  }

  World world;
};

TEST_F(LobbyTexts, StatusLinesAreTranslatedAndKeepTheirProgressMarks) {
  // Every line the lobby controller writes, with its progress marks.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"connect.", "."},           {"connect..", ".."},           {"connect.....", "....."},
      {"search player_", "_"},     {"search player", ""},         {"Joining to room.", "."},
      {"Joining to room...", "..."}, {"Disconnected, maybe no internet?", ""},
  };
  for (const auto& [line, marks] : lines) {
    EXPECT_EQ(In("en", [&] { return ShownStatusLine(world, line); }), line) << "English keeps the line";
    for (const std::string& language : {"de", "es", "fr", "it"}) {
      std::string shown = In(language, [&] { return ShownStatusLine(world, line); });
      EXPECT_NE(shown, line) << language << ": " << line;
      EXPECT_EQ(shown.substr(shown.size() - marks.size()), marks) << language << ": " << shown;
    }
  }
  // Lines the lobby has no words for are shown as they are.
  for (const std::string& unknown : {std::string("..."), std::string("Room KLMNOP"), std::string()}) {
    EXPECT_EQ(In("de", [&] { return ShownStatusLine(world, unknown); }), unknown);
  }
}

TEST_F(LobbyTexts, RegionsByNameAndTheServerLine) {
  struct Case {
    const char* language;
    const char* code;
    const char* name;
  };
  const Case cases[] = {
      {"en", "eu", "eu"},      {"de", "eu", "Europa"}, {"fr", "us", "États-Unis (est)"},
      {"it", "jp", "Giappone"}, {"es", "asia", "Asia"}, {"de", "xx", "xx"}, {"de", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(In(c.language, [&] { return RegionName(world, c.code); }), c.name) << c.language << " " << c.code;
  }
  EXPECT_EQ(In("en", [&] { return ServerLine(world, "eu"); }), "Server: eu");
  EXPECT_EQ(In("fr", [&] { return ServerLine(world, "eu"); }), "Serveur\u00a0: Europe");
  EXPECT_EQ(In("en", [&] { return DefaultNickname(world, 4711); }), "Player_4711");
  EXPECT_EQ(In("it", [&] { return DefaultNickname(world, 4711); }), "Giocatore_4711");
}

TEST_F(LobbyTexts, AFailedJoinNamesTheServicesReasonInThePlayersLanguage) {
  EXPECT_EQ(In("en", [&] { return JoinFailedLine(world, "Room is full"); }), "Joining room failed because Room is full");
  EXPECT_EQ(In("de", [&] { return JoinFailedLine(world, "Room is full"); }), "Beitritt fehlgeschlagen: Der Raum ist voll");
  EXPECT_EQ(In("es", [&] { return JoinFailedLine(world, "Room does not exist"); }),
            "No se pudo entrar en la sala: la sala no existe");
  // A reason the game has no words for is the service's own.
  EXPECT_EQ(In("it", [&] { return JoinFailedLine(world, "Ticket is not valid"); }),
            "Impossibile entrare nella stanza: Ticket is not valid");
  // The service's "no match found" stays at the end, where the lobby screen shows its own text.
  for (const std::string& language : Localization::SupportedLocales()) {
    std::string shown = In(language, [&] { return JoinFailedLine(world, "No match found"); });
    EXPECT_EQ(shown.substr(shown.size() - 14), "No match found") << language;
  }
}

}  // namespace
}  // namespace bq::test
