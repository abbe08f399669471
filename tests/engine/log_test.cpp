// The engine log: levels, the run's plain file, the player's timestamped rotating file and the
// capture hook tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// Writes through the static Log into files of a temporary folder and reads them back with Lines,
// which gives an empty list when a file cannot be opened. The log's settings belong to the process
// and not to a test, so the fixture puts file, rotating file, level and sink back after each one.
// The level tests at the end need no folder, as parsing a name touches no file.
std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so two tests of this fixture do not write into
    // each other's files.
    folder = fs::path(::testing::TempDir()) /
             ("binquake-log-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Log::SetQuiet(true);
  }
  void TearDown() override {
    Log::SetFile("");
    Log::SetRotatingFile("", 0, 0);
    Log::SetLevel(Log::Level::Info);
    // A sink left in place would keep a pointer to a local of the finished test, and the next log
    // line would write through it.
    Log::SetSink(nullptr, nullptr);
    fs::remove_all(folder);
  }
  fs::path folder;
};

// The level is applied as each line is logged: a change affects later lines and neither brings
// back nor removes earlier ones. The first debug line is lost at Info, the second is kept at
// Debug, and the info line after it is lost at Error.
TEST_F(LogTest, TheRunsFileHoldsTheLinesAtOrAboveTheLevelWithoutTimestamps) {
  ASSERT_TRUE(Log::SetFile((folder / "run.log").string()));
  Log::Debug("(0.10, 0.20, -10.00)");
  Log::Info("awake gamemanager");
  Log::ErrorF("settings: save failed: {}", "disk full");
  Log::SetLevel(Log::Level::Debug);
  Log::Debug("(0.30, 0.40, -10.00)");
  Log::SetLevel(Log::Level::Error);
  Log::Info("left out");
  Log::Error("kept");
  EXPECT_EQ(Lines(folder / "run.log"),
            (std::vector<std::string>{"[info] awake gamemanager", "[error] settings: save failed: disk full",
                                      "[debug] (0.30, 0.40, -10.00)", "[error] kept"}));
}

TEST_F(LogTest, TheCaptureHookSeesEveryLineWhateverTheLevel) {
  struct Seen {
    std::vector<std::pair<bool, std::string>> lines;
  } seen;
  // The lambda captures nothing, so that it can be passed as a plain function pointer; the list it
  // fills comes in through the context pointer.
  Log::SetSink(
      [](void* context, bool isError, std::string_view text) {
        static_cast<Seen*>(context)->lines.emplace_back(isError, std::string(text));
      },
      &seen);
  Log::SetLevel(Log::Level::Error);
  Log::Debug("step");
  Log::Info("note");
  Log::Error("failure");
  EXPECT_EQ(seen.lines,
            (std::vector<std::pair<bool, std::string>>{{false, "step"}, {false, "note"}, {true, "failure"}}));
}

TEST_F(LogTest, ThePlayersLogIsTimestampedAndRotatedAtItsSize) {
  // The folder does not exist yet: the log makes it, as a first start on a fresh account needs.
  const fs::path path = folder / "state" / "binquake" / "binquake.log";
  // A stamped line takes 38 characters and its line end, so at most 10 fit into 400 bytes. Three
  // files hold at most 30 of the 60 lines, which forces several rotations and the loss of the
  // oldest lines.
  constexpr std::size_t MAX_BYTES = 400;
  ASSERT_TRUE(Log::SetRotatingFile(path.string(), MAX_BYTES, 2));
  for (int index = 0; index < 60; ++index) Log::InfoF("line {:02}", index);
  Log::SetRotatingFile("", 0, 0);

  const fs::path first = folder / "state" / "binquake" / "binquake.1.log";
  const fs::path second = folder / "state" / "binquake" / "binquake.2.log";
  ASSERT_TRUE(fs::exists(path));
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(fs::exists(second));
  EXPECT_FALSE(fs::exists(folder / "state" / "binquake" / "binquake.3.log"));
  for (const fs::path& file : {path, first, second}) EXPECT_LE(fs::file_size(file), MAX_BYTES) << file;

  const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[info\] line \d{2})");
  std::vector<std::string> current = Lines(path);
  ASSERT_FALSE(current.empty());
  for (const std::string& line : current) EXPECT_TRUE(std::regex_match(line, stamped)) << line;
  // The newest lines are in the current file, the oldest were rotated away.
  EXPECT_NE(current.back().find("line 59"), std::string::npos) << current.back();
  EXPECT_EQ(Lines(second).front().find("line 00"), std::string::npos);
}

TEST_F(LogTest, AFileThatCannotBeOpenedIsReported) {
  // A plain file where a folder is needed makes opening fail whatever rights the user has.
  std::ofstream(folder / "plain") << "a file, not a folder";
  EXPECT_FALSE(Log::SetFile((folder / "plain" / "run.log").string()));
  EXPECT_FALSE(Log::SetRotatingFile((folder / "plain" / "binquake.log").string(), 1000, 2));
}

TEST(LogLevel, NamesParseAsTheOptionTakesThem) {
  EXPECT_EQ(Log::ParseLevel("debug"), Log::Level::Debug);
  EXPECT_EQ(Log::ParseLevel("info"), Log::Level::Info);
  EXPECT_EQ(Log::ParseLevel("error"), Log::Level::Error);
  for (const char* unknown : {"", "Info", "warn", "verbose"})
    EXPECT_EQ(Log::ParseLevel(unknown), std::nullopt) << unknown;
}

}  // namespace
}  // namespace bq
