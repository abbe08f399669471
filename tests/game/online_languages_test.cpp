// Online play in every language: the lobby (its generated nickname, status line, server line and
// region, its server field with an address it cannot use, and every cause of a failure its failure
// line can name), the room waiting for an opponent, the online match with the other device's
// nickname, its reconnecting notice, and the ways a game ends (lost, the other player away and then
// not back in time, the other player gone), against a real binquake-roomd, in English and in each
// other language; a label that reads as in English at the same moment is English left on screen.
// And the lobby's fixed status lines, regions and refusals of the service, in every language.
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
#include "online/LobbyNotices.h"
#include "online/LobbyTexts.h"
#include "online/LobbyUIManager.h"
#include "roomservice/protocol/ReturnCode.h"
#include "services/BuildSettings.h"

namespace bq::test {
namespace {

const char* const PLAYER = "Ann";
const char* const OTHER_PLAYER = "Bob";
// An address the server field cannot use (the port is out of range); it has no words to translate.
const char* const UNUSABLE_ADDRESS = "10.0.0.1:99999";
// A room name the failure lines quote.
const char* const QUOTED_ROOM = "KLMNOP";

// How the walk's match ends.
enum class Ending {
  Lost,         // the local player loses a game
  NotBack,      // the other device's connection drops and it does not come back in time
  OpponentLeft  // the other player leaves the match
};

// Every line the lobby's failure line can show: each disconnect cause and each refusal of the
// service that has words of its own, by name.
std::vector<std::pair<std::string, LobbyNotice>> EveryLobbyFailure() {
  std::vector<std::pair<std::string, LobbyNotice>> notices;
  using roomservice::DisconnectCause;
  for (int cause = static_cast<int>(DisconnectCause::None);
       cause <= static_cast<int>(DisconnectCause::DisconnectByDisconnectMessage); ++cause) {
    auto typed = static_cast<DisconnectCause>(cause);
    if (auto notice = NoticeForDisconnect(typed, "10.0.0.1:5070", "eu")) {
      notices.emplace_back(std::string("disconnect ") + roomservice::DisconnectCauseName(typed), *notice);
    }
  }
  using roomservice::protocol::ReturnCode;
  const std::string tooLong(40, 'n');
  const struct {
    const char* name;
    ReturnCode code;
    std::string message;
    std::string nickname;
  } refusals[] = {
      {"name taken", ReturnCode::GameIdAlreadyExists, "", PLAYER},
      {"room missing", ReturnCode::GameDoesNotExist, "", PLAYER},
      {"room full", ReturnCode::GameFull, "", PLAYER},
      {"room closed", ReturnCode::GameClosed, "", PLAYER},
      {"no match", ReturnCode::NoMatchFound, "", PLAYER},
      {"server full", ReturnCode::ServerFull, "", PLAYER},
      {"server error", ReturnCode::InternalError, "", PLAYER},
      {"nickname refused", ReturnCode::InvalidArgument, "", tooLong},
      {"room name refused", ReturnCode::InvalidArgument, "Room name is too long", PLAYER},
      {"other refusal", ReturnCode::NotAllowed, "", PLAYER},
  };
  for (const auto& refusal : refusals) {
    notices.emplace_back(
        std::string("refusal ") + refusal.name,
        NoticeForRefusal(static_cast<short>(refusal.code), refusal.message, QUOTED_ROOM, refusal.nickname));
  }
  return notices;
}

class OnlineInEveryLanguage : public ::testing::Test {
 protected:
  // The walk drops nobody by silence (its ways of ending leave the room outright or with the seat
  // kept), so the service waits five seconds for a silent player: a device of this process that
  // waits for a CPU on a loaded machine is not dropped, and its seat lost, in the middle of a step.
  void SetUp() override { ASSERT_TRUE(roomd.Start(5000)) << roomd.ReadLog(); }
  void TearDown() override {
    roomd.Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The labels of each screen of the walk, played in `language` by a fresh device.
  std::map<std::string, Labels> Play(const std::string& language, Ending ending) {
    SCOPED_TRACE(language);
    std::map<std::string, Labels> seen;
    {
      // The first load of the match scene in a language reads and prepares its art and texts, which
      // on a loaded machine takes longer than the other device is served (this thread serves it):
      // it is done here, in a world of its own that connects to nothing, so that the load in the
      // room is a quick one.
      OnlineWorld warmUp(roomd.Address());
      EXPECT_TRUE(warmUp.world().Get<Localization>().SelectLocale(language));
      warmUp.world().LoadSceneNow(2);
    }
    // The rooms of the walk keep a dropped player's seat only briefly.
    OnlineWorld game(roomd.Address(), 17, false, {{"roomService.playerTtlMs", "600"}});
    RoomPeer bob(OTHER_PLAYER);
    EXPECT_TRUE(game.world().Get<Localization>().SelectLocale(language));
    World& world = game.world();
    auto ready = [&] {
      LobbyUIManager* screen = game.world().TryGet<LobbyUIManager>();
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

    // An address the server field cannot use, typed as a player would.
    UiSystem& ui = world.Get<UiSystem>();
    LobbyUIManager& lobby = world.Get<LobbyUIManager>();
    EXPECT_TRUE(ui.TypeText(*lobby.serverAddress, UNUSABLE_ADDRESS));
    game.RunFor(0.1, {&bob});
    seen["lobby, unusable server address"] = ShownLabels(world);
    // Every other cause the failure line names, shown through the lobby's screens controller.
    for (const auto& [name, notice] : EveryLobbyFailure()) {
      lobby.SetJoinFailedReason(notice.key, notice.values);
      game.Frame({&bob});
      seen["lobby, " + name] = ShownLabels(world);
    }
    lobby.SetJoinFailedText("");
    lobby.SetInputServerAddressText("");

    // From here on the player has a name of their own, the same in every language, so that a
    // text around it reads as in English only when its words do.
    EXPECT_TRUE(ui.TypeText(*lobby.nickname, PLAYER));
    for (Button* button : ui.FindButtonsBoundTo("JoinOrCreateRoom")) ui.Press(*button);
    if (!game.RunUntil([&] { return game.client().InRoom() && world.Get<LobbyManager>().RoomName(); }, {&bob})) {
      ADD_FAILURE() << language << ": no room";
      return seen;
    }
    game.RunFor(0.2, {&bob});
    seen["waiting for an opponent"] = ShownLabels(world);

    std::string room = *world.Get<LobbyManager>().RoomName();
    names.insert(room);
    EXPECT_TRUE(bob.client.ConnectUsingSettings(game.session().Settings()));
    EXPECT_TRUE(game.RunUntil([&] { return bob.client.IsConnectedAndReady(); }, {&bob}));
    EXPECT_TRUE(bob.client.JoinRoom(room));
    if (!game.RunUntil([&] { return world.ActiveSceneIndex() == 2 && world.TryGet<OnlineGameManager>(); }, {&bob})) {
      ADD_FAILURE() << language << ": the match never started";
      return seen;
    }
    bob.client.SetLocalPlayerProperties({{OnlineGameManager::PLAYER_READY_CUSTOM_PROPERTY_KEY, true}});
    EXPECT_TRUE(
        game.RunUntil([&] { return world.Get<OnlineGameManager>().myPlayerState == PlayerState::Player1; }, {&bob}));
    game.RunFor(0.5, {&bob});
    seen["match"] = ShownLabels(world);
    OnlineGameManager& match = world.Get<OnlineGameManager>();
    OnlineUIManager& screens = world.Get<OnlineUIManager>();

    // This device's own dropped connection: its notice, shown through the screens controller.
    screens.ShowConnectionNotice("ONLINE_RECONNECTING", "");
    game.Frame({&bob});
    seen["match, reconnecting"] = ShownLabels(world);
    screens.HideConnectionNotice();

    switch (ending) {
      case Ending::Lost:
        match.LostGameOnline(PlayerState::Player2);
        game.RunFor(0.5, {&bob});
        seen["game over"] = ShownLabels(world);
        break;
      case Ending::NotBack:
        EXPECT_TRUE(bob.client.LeaveRoom(true));
        EXPECT_TRUE(game.RunUntil([&] { return match.isOpponentAway; }, {&bob}));
        game.RunFor(0.1, {&bob});
        seen["opponent away"] = ShownLabels(world);
        EXPECT_TRUE(game.RunUntil([&] { return match.hasOpponentLeft; }, {&bob}));
        game.RunFor(0.5, {&bob});
        seen["won by forfeit, not back"] = ShownLabels(world);
        break;
      case Ending::OpponentLeft:
        EXPECT_TRUE(bob.client.LeaveRoom(false));
        EXPECT_TRUE(game.RunUntil([&] { return match.hasOpponentLeft; }, {&bob}));
        game.RunFor(0.5, {&bob});
        seen["won by forfeit, left"] = ShownLabels(world);
        break;
    }
    return seen;
  }

  LogCapture log;
  // The players' and rooms' names read the same in every language.
  std::set<std::string> names{PLAYER, OTHER_PLAYER, QUOTED_ROOM};
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("binquake-online-languages-" + std::to_string(::getpid()));
  RoomdProcess roomd{BuiltRoomd(), folder};
};

class OnlineEndingInEveryLanguage : public OnlineInEveryLanguage, public ::testing::WithParamInterface<Ending> {};

TEST_P(OnlineEndingInEveryLanguage, LobbyRoomMatchAndItsEndShowNoEnglish) {
  std::map<std::string, Labels> english = Play("en", GetParam());
  EXPECT_GE(english.size(), 6u + EveryLobbyFailure().size());
  for (const auto& [screen, labels] : english) EXPECT_FALSE(labels.empty()) << screen;
  for (const std::string& language : Localization::SupportedLocales()) {
    if (language == Localization::DEFAULT_LOCALE) continue;
    std::map<std::string, Labels> translated = Play(language, GetParam());
    EXPECT_EQ(translated.size(), english.size()) << language << ": the walk ended early";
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

INSTANTIATE_TEST_SUITE_P(Endings, OnlineEndingInEveryLanguage,
                         ::testing::Values(Ending::Lost, Ending::NotBack, Ending::OpponentLeft),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           switch (info.param) {
                             case Ending::Lost: return std::string("Lost");
                             case Ending::NotBack: return std::string("OpponentNotBack");
                             case Ending::OpponentLeft: return std::string("OpponentLeft");
                           }
                           return std::string();
                         });

TEST_F(OnlineInEveryLanguage, ARegionTheServiceDoesNotServeIsNamedInThePlayersLanguage) {
  struct Case {
    const char* language;
    const char* line;
  };
  const Case cases[] = {
      {"en", "This server does not serve the region jp."},
      {"de", "Dieser Server bedient die Region Japan nicht."},
      {"it", "Questo server non serve la regione Giappone."},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.language);
    OnlineWorld game(roomd.Address(), 17, false, {{"roomService.region", "jp"}});
    ASSERT_TRUE(game.world().Get<Localization>().SelectLocale(testCase.language));
    game.world().LoadSceneNow(1);
    Text* line = nullptr;
    EXPECT_TRUE(game.RunUntil([&] {
      LobbyUIManager* lobby = game.world().TryGet<LobbyUIManager>();
      line = lobby ? lobby->joinFailed.Get() : nullptr;
      return line && line->isActiveAndEnabled() && !line->text().empty();
    })) << "the lobby gave no cause";
    if (line) {
      EXPECT_EQ(line->text(), testCase.line);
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
      {"connect.", "."},
      {"connect..", ".."},
      {"connect.....", "....."},
      {"search player_", "_"},
      {"search player", ""},
      {"Joining to room.", "."},
      {"Joining to room...", "..."},
      {"Disconnected, maybe no internet?", ""},
  };
  for (const auto& [line, marks] : lines) {
    EXPECT_EQ(In("en", [&] { return ShownStatusLine(world, line); }), line) << "English keeps the line";
    for (const char* language : {"de", "es", "fr", "it"}) {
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
      {"en", "eu", "eu"},       {"de", "eu", "Europa"}, {"fr", "us", "États-Unis (est)"},
      {"it", "jp", "Giappone"}, {"es", "asia", "Asia"}, {"de", "xx", "xx"},
      {"de", "", ""},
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
  EXPECT_EQ(In("en", [&] { return JoinFailedLine(world, "Room is full"); }),
            "Joining room failed because Room is full");
  EXPECT_EQ(In("de", [&] { return JoinFailedLine(world, "Room is full"); }),
            "Beitritt fehlgeschlagen: Der Raum ist voll");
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
