// Both programs as a player or an operator starts them: --version prints the build's version,
// usage errors end with status 2, and a game whose data is missing or damaged ends with status 1
// and a line naming the file instead of aborting half-way through a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "e2e/support/GameProcess.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

const char* QUIT = R"([{"t": 0.5, "dump": "home"}, {"t": 0.6, "quit": true}])";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ProgramRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("binquake-release-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The game run headless with a short script in its own folders, with environment entries.
  test::ProgramRun Game(const std::string& run, std::vector<std::string> environment = {}) {
    test::GameOptions options;
    options.seed = 7;
    options.realtime = false;
    options.withAds = true;
    options.environment = std::move(environment);
    return test::GameProcess(run, folder / run).Run(QUIT, options);
  }

  // A data folder that links every entry of the real one except `left out`, so a case can
  // remove or replace one file without copying the rest.
  fs::path DataWithout(const std::string& run, const std::vector<std::string>& leftOut) {
    fs::path data = folder / run / "game-data";
    fs::create_directories(data);
    for (const auto& entry : fs::directory_iterator(BINQUAKE_DATA_DIR)) {
      std::string name = entry.path().filename().string();
      if (std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end()) continue;
      fs::create_symlink(entry.path(), data / name);
    }
    return data;
  }

  fs::path folder;
};

TEST_F(ProgramRelease, BothProgramsPrintTheBuildsVersion) {
  const std::string version = BINQUAKE_VERSION;
  test::ProgramRun game = test::RunProgram({test::GameProgram(), "--version"});
  EXPECT_EQ(game.exitStatus, 0) << game.errors;
  EXPECT_EQ(game.output, "binquake " + version + "\n");
  test::ProgramRun roomd = test::RunProgram({test::RoomdProgram(), "--version"});
  EXPECT_EQ(roomd.exitStatus, 0) << roomd.errors;
  EXPECT_EQ(roomd.output, "binquake-roomd " + version + "\n");
}

TEST_F(ProgramRelease, UsageErrorsEndWithStatusTwoAndSayWhy) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;  // what the message names
  };
  const Case cases[] = {{{"--no-such-flag"}, "--no-such-flag"},
                        {{"--frame-step", "9"}, "--frame-step"},
                        {{"--scene", "7"}, "--scene"},
                        {{"--seed", "many"}, "--seed"},
                        {{"--script", "/no/such/script.json"}, "/no/such/script.json"},
                        {{"--log-level", "loud"}, "--log-level"}};
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {test::GameProgram(), "--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    test::ProgramRun result = test::RunProgram(arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.named << ": " << result.errors;
    EXPECT_NE(result.errors.find(c.named), std::string::npos) << result.errors;
  }
  test::ProgramRun help = test::RunProgram({test::GameProgram(), "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
}

TEST_F(ProgramRelease, MissingOrBrokenGameDataEndsWithStatusOneNamingTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> leftOut;  // top entries of the data folder not linked
    const char* file;                  // written into the folder in their place, with `text`
    const char* text;
    const char* named;  // what the message names
  };
  const Case cases[] = {
      {"no bin table", {"bin.json"}, nullptr, nullptr, "bin.json is missing"},
      {"pieces not JSON", {"pieces.json"}, "pieces.json", "[{\"name\": \"can\",", "pieces.json is not valid JSON"},
      {"a sprite the art names",
       {"art.json"},
       "art.json",
       R"({"background": {"sprite": "art/none.png"}})",
       "art/none.png is missing (named in"},
      {"no locales", {"locales"}, nullptr, nullptr, "locales/en.json is missing"},
      {"a table of the wrong shape", {"bin.json"}, "bin.json", "[1, 2, 3]", "broken game data"},
  };
  for (const Case& c : cases) {
    std::string run = c.name;
    std::replace(run.begin(), run.end(), ' ', '-');
    fs::path data = DataWithout(run, c.leftOut);
    if (c.file) std::ofstream(data / c.file) << c.text;
    test::ProgramRun result = Game(run, {"BINQUAKE_DATA_DIR=" + data.string()});
    EXPECT_EQ(result.exitStatus, 1) << c.name << ": " << result.errors;
    EXPECT_NE(result.errors.find(c.named), std::string::npos) << c.name << ": " << result.errors;
  }
  test::ProgramRun gone = Game("gone", {"BINQUAKE_DATA_DIR=" + (folder / "nowhere").string()});
  EXPECT_EQ(gone.exitStatus, 1) << gone.errors;
  EXPECT_NE(gone.errors.find((folder / "nowhere").string() + " is missing"), std::string::npos) << gone.errors;
}

TEST_F(ProgramRelease, WithoutALogFileThePlayersLogIsWrittenInTheStateFolder) {
  fs::create_directories(folder / "player");
  std::ofstream(folder / "quit.json") << QUIT;
  const fs::path state = folder / "player" / "state";
  std::vector<std::string> arguments = {test::GameProgram(),
                                        "--headless",
                                        "--seed",
                                        "7",
                                        "--script",
                                        (folder / "quit.json").string(),
                                        "--settings-dir",
                                        (folder / "player" / "settings").string(),
                                        "--data-dir",
                                        (folder / "player" / "data").string(),
                                        "--cache-dir",
                                        (folder / "player" / "cache").string()};
  test::ProgramRun quiet = test::RunProgram(arguments, {"XDG_STATE_HOME=" + state.string()});
  ASSERT_EQ(quiet.exitStatus, 0) << quiet.errors;
  const std::string log = ReadFile((state / "binquake" / "binquake.log").string());
  // Timestamped lines, the same on standard error.
  const std::regex started(
      R"((^|\n)\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] binquake: starting \(seed 7, headless\))");
  EXPECT_TRUE(std::regex_search(log, started)) << log;
  EXPECT_TRUE(std::regex_search(quiet.errors, started)) << quiet.errors;
  EXPECT_NE(log.find("[info] binquake: stopped"), std::string::npos) << log;

  // A second run appends; with --log-level error the info lines are left out.
  arguments.insert(arguments.end(), {"--log-level", "error"});
  test::ProgramRun errorsOnly = test::RunProgram(arguments, {"XDG_STATE_HOME=" + state.string()});
  ASSERT_EQ(errorsOnly.exitStatus, 0) << errorsOnly.errors;
  const std::string after = ReadFile((state / "binquake" / "binquake.log").string());
  ASSERT_GE(after.size(), log.size());
  EXPECT_EQ(after.substr(0, log.size()), log);
  EXPECT_EQ(after.find("[info]", log.size()), std::string::npos) << after.substr(log.size());
  EXPECT_EQ(errorsOnly.errors.find("[info]"), std::string::npos) << errorsOnly.errors;
}

TEST_F(ProgramRelease, AWindowLeftOffEveryDisplayOpensInSightAndIsRememberedThere) {
  // SDL's dummy video driver gives a window without a desktop; its one display is where the
  // window must come back to.
  const fs::path settings = folder / "window" / "settings";
  fs::create_directories(settings);
  std::ofstream(settings / "settings.json")
      << R"({"window.x": 40000, "window.y": -30000, "window.width": 360, "window.height": 640, "window.fullscreen": 0})";
  fs::create_directories(folder / "window");
  test::ProgramRun run =
      test::RunProgram({test::GameProgram(), "--run-seconds", "0.3", "--settings-dir", settings.string(), "--data-dir",
                        (folder / "window" / "data").string(), "--cache-dir", (folder / "window" / "cache").string(),
                        "--log-file", (folder / "window" / "log.txt").string()},
                       {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  const std::string log = ReadFile((folder / "window" / "log.txt").string());
  if (log.find("graphics: no window") != std::string::npos) GTEST_SKIP() << "no video driver for a window";
  nlohmann::json saved = nlohmann::json::parse(ReadFile((settings / "settings.json").string()));
  EXPECT_EQ(saved["window.width"], 360) << saved.dump();
  EXPECT_EQ(saved["window.height"], 640) << saved.dump();
  EXPECT_EQ(saved["window.fullscreen"], 0);
  // Back on the display (the dummy driver's starts at the origin), not where it was written.
  EXPECT_GE(saved["window.x"].get<int>(), 0) << saved.dump();
  EXPECT_LT(saved["window.x"].get<int>(), 4000) << saved.dump();
  EXPECT_GE(saved["window.y"].get<int>(), 0) << saved.dump();
  EXPECT_LT(saved["window.y"].get<int>(), 4000) << saved.dump();
}

TEST_F(ProgramRelease, TheWholeLinkedDataFolderRuns) {
  // The fixture's folder of links is a working installation, so the cases above fail for the
  // file they change and nothing else.
  test::ProgramRun result = Game("whole", {"BINQUAKE_DATA_DIR=" + DataWithout("whole", {}).string()});
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(result.output.find("\"dump\":\"home\""), std::string::npos) << result.output;
}

}  // namespace
}  // namespace bq
