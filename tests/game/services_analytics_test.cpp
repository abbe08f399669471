// Analytics: the vocabulary of event names, the dependency check and its continuation on the main
// thread, events as JSON lines, and what is dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/platform/Paths.h"
#include "services/FBAManager.h"
#include "services_fixture.h"

namespace bq::test {
namespace {

// Drives the analytics from the fixed event names through to the lines that end up in the events
// file. The first test pins the vocabulary; the others attach a manager to a temporary folder,
// enable it and look at what was sent. Control crosses threads: the dependency check runs on the
// service's thread, while its continuation runs in a frame of the world and is what switches
// sending on. So the usual order is attach, enable, flush the service, run a frame, and only then
// log. Results are read back from the file after another flush, one JSON object per line.
TEST(AnalyticsVocabulary, EveryConstantHasItsValue) {
  struct Entry {
    const char* constant;
    const char* value;
    const char* expected;
  };
  // The expected texts are written out, not derived from the constants' names, because the two
  // differ in places: START_APP holds "start_binquake", and the DISCONNECT names shorten to
  // "discon" in their values.
  const std::vector<Entry> table{
      {"LOBBY_MANAGER_ON_ERROR_INFO", FBAManager::LOBBY_MANAGER_ON_ERROR_INFO, "lobby_manager_on_error_info"},
      {"LOBBY_MANAGER_ON_JOINROOM_FAILED", FBAManager::LOBBY_MANAGER_ON_JOINROOM_FAILED,
       "lobby_manager_on_joinroom_failed"},
      {"LOBBY_MANAGER_ON_CREATEROOM_FAILED", FBAManager::LOBBY_MANAGER_ON_CREATEROOM_FAILED,
       "lobby_manager_on_createroom_failed"},
      {"LOBBY_MANAGER_ON_AUTH_FAILED", FBAManager::LOBBY_MANAGER_ON_AUTH_FAILED, "lobby_manager_on_auth_failed"},
      {"LOBBY_MANAGER_DISCONNECT_RECOVERABLE", FBAManager::LOBBY_MANAGER_DISCONNECT_RECOVERABLE,
       "lobby_manager_discon_recoverable"},
      {"LOBBY_MANAGER_DISCONNECT_MAX_CCU", FBAManager::LOBBY_MANAGER_DISCONNECT_MAX_CCU,
       "lobby_manager_discon_max_ccu"},
      {"OGM_DISCONNECT_NONE", FBAManager::OGM_DISCONNECT_NONE, "omg_discon_none"},
      {"OGM_DISCONNECT_CONNECTION", FBAManager::OGM_DISCONNECT_CONNECTION, "omg_discon_connection"},
      {"OGM_DISCONNECT_SERVER_ADRESS", FBAManager::OGM_DISCONNECT_SERVER_ADRESS, "omg_discon_server_adress"},
      {"OGM_DISCONNECT_RECOVERABLE", FBAManager::OGM_DISCONNECT_RECOVERABLE, "omg_discon_recoverable"},
      {"OGM_DISCONNECT_AUTH", FBAManager::OGM_DISCONNECT_AUTH, "omg_discon_auth"},
      {"OGM_DISCONNECT_MAX_CCU", FBAManager::OGM_DISCONNECT_MAX_CCU, "omg_discon_max_ccu"},
      {"OGM_DISCONNECT_INVALID_REGION", FBAManager::OGM_DISCONNECT_INVALID_REGION, "omg_discon_invalid_region"},
      {"OGM_DISCONNECT_OP_NOT_ALLOWED", FBAManager::OGM_DISCONNECT_OP_NOT_ALLOWED, "omg_discon_op_not_allowed"},
      {"OGM_DISCONNECT_OTHER", FBAManager::OGM_DISCONNECT_OTHER, "omg_discon_other"},
      {"START_APP", FBAManager::START_APP, "start_binquake"},
      {"START_ONEPLAYER_GAME", FBAManager::START_ONEPLAYER_GAME, "start_oneplayer_game"},
      {"START_TWOPLAYER_GAME", FBAManager::START_TWOPLAYER_GAME, "start_twoplayer_game"},
      {"START_ONLINE_GAMEMODE", FBAManager::START_ONLINE_GAMEMODE, "start_online_gamemode"},
      {"START_ONLINE_GAME", FBAManager::START_ONLINE_GAME, "start_online_game"},
      {"ONLINEGAME_ITEM_READY", FBAManager::ONLINEGAME_ITEM_READY, "online_game_item_ready"},
      {"ONLINEGAME_ITEM_PLACED", FBAManager::ONLINEGAME_ITEM_PLACED, "online_game_item_placed"},
      {"ONLINEGAME_CONTINEU_NEXT_PLAYER", FBAManager::ONLINEGAME_CONTINEU_NEXT_PLAYER, "online_game_contineu_next"},
      {"ONLINEGAME_LOST_GAME", FBAManager::ONLINEGAME_LOST_GAME, "online_game_lost_game"},
  };
  for (const Entry& entry : table) {
    SCOPED_TRACE(entry.constant);
    // Compares characters. EXPECT_EQ on two const char* would compare addresses instead.
    EXPECT_STREQ(entry.value, entry.expected);
    // The online match's constants are spelled OGM_, their values omg_.
    if (std::string_view(entry.constant).starts_with("OGM_")) {
      EXPECT_TRUE(std::string_view(entry.value).starts_with("omg_"));
    }
    // The service takes every name of the vocabulary.
    EXPECT_TRUE(AnalyticsService::IsValidEventName(entry.value));
  }
}

// A world with its job queue and an analytics folder of its own.
class AnalyticsTest : public ::testing::Test {
 protected:
  // The process id keeps test programs running side by side apart, and the counter separates the
  // tests within one program, so the first fixture's folder ends in "-0". Only the path is chosen
  // here; nothing is created on disk, which lets a test put something else in the folder's place
  // before attaching.
  AnalyticsTest() {
    static int counter = 0;
    root = std::filesystem::temp_directory_path() /
           ("binquake-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    paths.userDataDir = root / "data";
  }
  void SetUp() override { Log::SetQuiet(true); }
  // The manager lets go of its service before the folder is removed, so that nothing still queued
  // is written into a folder that is going away. This also runs after a test that never attached,
  // so Detach has to accept that state.
  void TearDown() override {
    fba.Detach();
    std::filesystem::remove_all(root);
  }

  std::filesystem::path EventsFile() const { return paths.userDataDir / "analytics" / AnalyticsService::EVENTS_FILE; }
  // Flushes first, because events are written on the service's thread and may still be queued. A
  // missing file gives an empty list, as the stream fails on the first getline. A line that is not
  // valid JSON makes parse throw, which fails the test.
  std::vector<nlohmann::json> Events() {
    if (AnalyticsService* service = fba.Service()) service->Flush();
    std::vector<nlohmann::json> events;
    std::ifstream file(EventsFile());
    for (std::string line; std::getline(file, line);) events.push_back(nlohmann::json::parse(line));
    return events;
  }
  std::vector<std::string> EventNames() {
    std::vector<std::string> names;
    for (const auto& event : Events()) names.push_back(event.at("name").get<std::string>());
    return names;
  }
  // Waits for the check on the service's thread, then runs its continuation in a frame.
  void CompleteCheck() {
    // Needs an attached manager, since a fresh one has no service. The order matters: the flush
    // only finishes the check, and isAnalyticsOn stays false until the frame runs the
    // continuation.
    fba.Service()->Flush();
    world.Frame(STEP);
  }

  // Declared first and so destroyed last: lines logged while the world is torn down still reach a
  // living sink.
  LogCapture log;
  std::filesystem::path root;
  Paths paths;
  World world;
  // Refers to the manager held for `world`, so it must stay declared after it; members are
  // initialised in order of declaration.
  FBAManager& fba = FBAManager::Of(world);
};

// The test logs nothing itself: the one event in the file comes from the continuation.
TEST_F(AnalyticsTest, SuccessfulCheckSwitchesOnAndSendsTheStartEvent) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  EXPECT_TRUE(fba.isAnalyticsOn);
  EXPECT_EQ(fba.dependencyStatus, DependencyStatus::Available);
  EXPECT_TRUE(log.Has("analytics: dependency status Available"));
  EXPECT_EQ(EventNames(), std::vector<std::string>{"start_binquake"});
}

TEST_F(AnalyticsTest, EventsAreJsonLinesWithTimeNameAndTheOptionalParameter) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  fba.LogEvent(FBAManager::START_ONLINE_GAME, "RoomName", "room \"7\"");
  fba.LogEvent(FBAManager::LOBBY_MANAGER_ON_JOINROOM_FAILED, "joinRoomFailed: ", "full");
  fba.LogEvent(FBAManager::START_TWOPLAYER_GAME);
  auto events = Events();
  // The start event takes index 0, so the three events logged above are found at 1 to 3.
  ASSERT_EQ(events.size(), 4u);
  for (const auto& event : events) {
    ASSERT_TRUE(event.contains("time"));
    EXPECT_TRUE(event["time"].get<std::string>().ends_with("Z")) << event["time"];
  }
  EXPECT_FALSE(events[0].contains("parameter"));
  EXPECT_EQ(events[1]["name"], "start_online_game");
  // The quotes inside the value must be escaped in the file; otherwise the line would not parse.
  // Parsing gives back the text exactly as it was passed in.
  EXPECT_EQ(events[1]["parameter"], (nlohmann::json{{"name", "RoomName"}, {"value", "room \"7\""}}));
  EXPECT_EQ(events[2]["parameter"]["name"], "joinRoomFailed: ") << "sent as given, colon and blank included";
  EXPECT_EQ(events[3]["name"], "start_twoplayer_game");
  EXPECT_FALSE(events[3].contains("parameter"));
}

TEST_F(AnalyticsTest, InLockStepTheCheckContinuesInTheFrameOfTheStartUp) {
  fba.Attach(paths);
  // Repeated because a missing wait would show only when the service's thread happens to be slower
  // than the frame; a single start could pass by luck.
  for (int start = 0; start < 20; ++start) {
    fba.EnableAnalytics();
    // No waiting for the service's thread: the frame's job drain waits for the check.
    world.Frame(STEP);
    ASSERT_TRUE(fba.isAnalyticsOn) << "start " << start;
    fba.LogEvent(FBAManager::START_TWOPLAYER_GAME);
  }
  auto names = EventNames();
  // Each of the 20 starts sends the start event and then one logged event, 40 in all. Even
  // positions therefore hold the start event, and the order shows that no logged event overtook
  // it.
  ASSERT_EQ(names.size(), 40u);
  for (std::size_t index = 0; index < names.size(); ++index) {
    EXPECT_EQ(names[index], index % 2 == 0 ? "start_binquake" : "start_twoplayer_game") << index;
  }
}

// Here a frame alone need not wait for the check, so CompleteCheck flushes the service before
// running it.
TEST_F(AnalyticsTest, WithoutLockStepTheCheckContinuesWhenItIsDone) {
  BuildSettings::Of(world).Set("analytics.lockstep", "false");
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  EXPECT_TRUE(fba.isAnalyticsOn);
  EXPECT_EQ(EventNames(), std::vector<std::string>{"start_binquake"});
}

// What opens the gate is the continuation, not the end of the check. The three events logged
// before the frame are dropped, not held back for later: the file starts with the start event,
// followed only by "after".
TEST_F(AnalyticsTest, EventsBeforeTheCheckHasCompletedAreDropped) {
  fba.Attach(paths);
  fba.LogEvent("before_enable");
  fba.EnableAnalytics();
  fba.LogEvent("while_checking");
  // The check itself is done, but its continuation waits for the main thread.
  fba.Service()->Flush();
  fba.LogEvent("before_the_continuation");
  EXPECT_FALSE(fba.isAnalyticsOn);
  world.Frame(STEP);
  fba.LogEvent("after");
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"start_binquake", "after"}));
}

TEST_F(AnalyticsTest, FolderThatCannotBeWrittenFailsTheCheckAndDropsEverything) {
  // A plain file where the data folder should be: no folder can be made under it.
  std::filesystem::create_directories(root);
  // The parent folder has to exist first, because opening a file does not create it. The temporary
  // stream closes at the end of the statement, so the file is complete before Attach.
  std::ofstream(root / "data") << "in the way";
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  EXPECT_FALSE(fba.isAnalyticsOn);
  // Only "not Available" is required; which failure is reported for a blocked folder is left open.
  EXPECT_NE(fba.dependencyStatus, DependencyStatus::Available);
  // The second argument restricts the count to error lines, so the failure must be logged as an
  // error, and just once.
  EXPECT_EQ(log.Count("Could not resolve all analytics dependencies: ", true), 1);
  fba.LogEvent(FBAManager::START_TWOPLAYER_GAME);
  fba.Service()->Flush();
  EXPECT_FALSE(std::filesystem::exists(EventsFile()));
}

TEST_F(AnalyticsTest, FailedCheckFollowedByASuccessfulOneTurnsSendingOn) {
  std::filesystem::create_directories(root);
  std::ofstream(root / "data") << "in the way";
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  ASSERT_FALSE(fba.isAnalyticsOn);
  fba.LogEvent("lost");

  // With the plain file gone, the second check can make the folder. No new Attach is needed, and
  // "lost" does not turn up afterwards, since it was dropped when logged.
  std::filesystem::remove(root / "data");
  // The scene started again: its start-up runs the check again.
  fba.EnableAnalytics();
  CompleteCheck();
  EXPECT_TRUE(fba.isAnalyticsOn);
  fba.LogEvent(FBAManager::START_ONEPLAYER_GAME);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"start_binquake", "start_oneplayer_game"}));
}

// Enabling while already on is not skipped: it runs a new check, whose continuation sends the
// start event a second time.
TEST_F(AnalyticsTest, EachSuccessfulCheckSendsTheStartEventAgain) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  fba.EnableAnalytics();
  CompleteCheck();
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"start_binquake", "start_binquake"}));
}

TEST_F(AnalyticsTest, ServiceFailureWhileLoggingIsLoggedAndTheGameGoesOn) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  // The blanks and the exclamation mark make the name invalid. The refusal must stay inside
  // LogEvent and cost only this event; the next valid one is still written.
  EXPECT_NO_THROW(fba.LogEvent("not a valid name!"));
  EXPECT_EQ(log.Count("analytics: the event not a valid name! was not sent", true), 1);
  fba.LogEvent(FBAManager::START_ONEPLAYER_GAME);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"start_binquake", "start_oneplayer_game"}));
}

TEST_F(AnalyticsTest, ContinuationOfAnEarlierAttachmentIsIgnored) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  // After this flush the first check is done and its continuation waits for a frame. The second
  // Attach comes in between, so the frame below runs a continuation whose attachment has been
  // replaced, and it must not switch the new one on.
  fba.Service()->Flush();
  // Attached again (a new run of the program) before the old continuation ran.
  Paths other = paths;
  other.userDataDir = root / "other";
  fba.Attach(other);
  world.Frame(STEP);
  EXPECT_FALSE(fba.isAnalyticsOn);
  EXPECT_TRUE(Events().empty()) << "the old check's continuation sent nothing";
}

TEST_F(AnalyticsTest, EnableWithoutAttachmentFailsTheCheck) {
  // CompleteCheck cannot be used here, as it goes through the service, and there is none without
  // Attach. The frame alone has to deliver the failure.
  fba.EnableAnalytics();
  world.Frame(STEP);
  EXPECT_FALSE(fba.isAnalyticsOn);
  EXPECT_EQ(log.Count("Could not resolve all analytics dependencies: UnavailableOther", true), 1);
  EXPECT_NO_THROW(fba.LogEvent(FBAManager::START_APP));
}

// The analytics are the world's: another world (another run, another test) starts from "off",
// sends nothing to the first one's file, and the world's end writes what was queued.
TEST_F(AnalyticsTest, EachWorldHasItsOwnAnalyticsWrittenOutAtItsEnd) {
  fba.Attach(paths);
  fba.EnableAnalytics();
  CompleteCheck();
  ASSERT_TRUE(fba.isAnalyticsOn);
  {
    World other;
    FBAManager& otherAnalytics = FBAManager::Of(other);
    EXPECT_FALSE(otherAnalytics.isAnalyticsOn);
    EXPECT_EQ(otherAnalytics.Service(), nullptr);
    otherAnalytics.LogEvent(FBAManager::START_TWOPLAYER_GAME);
  }
  EXPECT_EQ(EventNames(), std::vector<std::string>{"start_binquake"});

  Paths ended = paths;
  ended.userDataDir = root / "ended";
  {
    World short_lived;
    FBAManager& analytics = FBAManager::Of(short_lived);
    analytics.Attach(ended);
    analytics.EnableAnalytics();
    // Done by hand because CompleteCheck works on the fixture's own world and manager.
    analytics.Service()->Flush();
    short_lived.Frame(STEP);
    ASSERT_TRUE(analytics.isAnalyticsOn);
    // No flush follows: leaving the scope ends the world, and that alone must bring this event
    // into the file.
    analytics.LogEvent(FBAManager::START_ONEPLAYER_GAME);
  }
  // Read directly, since Events() looks in the fixture's folder. The file is opened only after the
  // world has ended.
  std::ifstream file(ended.userDataDir / "analytics" / AnalyticsService::EVENTS_FILE);
  std::vector<std::string> names;
  for (std::string line; std::getline(file, line);) names.push_back(nlohmann::json::parse(line).at("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"start_binquake", "start_oneplayer_game"}));
}

}  // namespace
}  // namespace bq::test
