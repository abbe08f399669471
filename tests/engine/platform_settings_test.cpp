// The settings store: values across a reload, has-key and types, the crash-safe save, and the
// handling of a corrupt file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/LogLines.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Settings.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

using test::LogLines;

// Each test gets a fresh root, removed afterwards with everything a store left in it.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bq-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // Only named here, not created, so a test begins like a first run, with no settings folder at
    // all.
    folder = root / "config" / "binquake";
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path File() const { return folder / Settings::FILE_NAME; }
  void WriteFile(const std::string& text) {
    // SetUp leaves the folder out, so a test that plants a file has to make it first.
    fs::create_directories(folder);
    std::ofstream(File(), std::ios::binary) << text;
  }
  // A failed read comes back as its error message in angle brackets, so a comparison fails with
  // the cause in view.
  std::string ReadFile(const fs::path& path) const {
    Result<std::string> text = ReadWholeFile(path);
    return text ? text.Value() : "<" + text.ErrorMessage() + ">";
  }
  // Files in the folder other than settings.json (temporary or kept-aside files).
  std::vector<std::string> OtherFiles() const {
    std::vector<std::string> names;
    // Iterating over a folder that does not exist would throw.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename() != Settings::FILE_NAME) names.push_back(entry.path().filename().string());
    }
    return names;
  }

  LogLines log;
  fs::path root;
  fs::path folder;
};

TEST_F(SettingsTest, IntsAndStringsSurviveAReload) {
  {
    // The scope ends this store before the next one opens, so the values checked below can only
    // come from the file.
    Settings settings(folder);
    settings.SetInt("app_open_counts", 3);
    settings.SetInt("MusicPreference", 0);
    settings.SetInt("lowest", std::numeric_limits<int>::min());
    settings.SetInt("highest", std::numeric_limits<int>::max());
    settings.SetString("language_setting_key", "fr");
    settings.SetString("PlayerNickname", "Zoë \"the bin\" O'Neil");
    settings.SetString("empty", "");
    // Both the key and the value need care: the key has a space and brackets, and the value is
    // itself JSON, which must come back as a string and not as an object.
    settings.SetString("Bin (1)", R"j({"name":"Bin (1)","x":0.5})j");
    ASSERT_TRUE(settings.Save());
  }
  Settings reloaded(folder);
  EXPECT_EQ(reloaded.GetInt("app_open_counts"), 3);
  // The default differs from the stored value, so a lost 0 would show up as 1.
  EXPECT_EQ(reloaded.GetInt("MusicPreference", 1), 0);
  EXPECT_EQ(reloaded.GetInt("lowest"), std::numeric_limits<int>::min());
  EXPECT_EQ(reloaded.GetInt("highest"), std::numeric_limits<int>::max());
  EXPECT_EQ(reloaded.GetString("language_setting_key"), "fr");
  EXPECT_EQ(reloaded.GetString("PlayerNickname"), "Zoë \"the bin\" O'Neil");
  EXPECT_TRUE(reloaded.HasKey("empty"));
  // An empty string is a stored value and not a missing key, so the default is not used.
  EXPECT_EQ(reloaded.GetString("empty", "default"), "");
  EXPECT_EQ(reloaded.GetString("Bin (1)"), R"j({"name":"Bin (1)","x":0.5})j");
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(SettingsTest, HasKeyDefaultsAndDeletion) {
  Settings settings(folder);
  EXPECT_FALSE(settings.HasKey("SfxPreference"));
  // An unknown key gives the caller's default and is no error.
  EXPECT_EQ(settings.GetInt("SfxPreference", 1), 1);
  EXPECT_EQ(settings.GetString("PlayerNickname", "none"), "none");

  settings.SetInt("SfxPreference", 0);
  EXPECT_TRUE(settings.HasKey("SfxPreference"));
  settings.DeleteKey("SfxPreference");
  EXPECT_FALSE(settings.HasKey("SfxPreference"));
  EXPECT_EQ(settings.GetInt("SfxPreference", 1), 1);

  // A key holds one type: setting the other type replaces it.
  settings.SetInt("key", 7);
  settings.SetString("key", "seven");
  EXPECT_EQ(settings.GetString("key"), "seven");
  EXPECT_TRUE(log.errors.empty());
  // Reading the wrong type is a caller's mistake: the default and an error line.
  EXPECT_EQ(settings.GetInt("key", -1), -1);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("key"), std::string::npos);
}

// Nothing is written unless Save or Flush is called: destroying the store drops its changes. Flush
// writes only when there is something new.
TEST_F(SettingsTest, UnsavedValuesAreLostAndFlushSavesOnlyChanges) {
  {
    Settings settings(folder);
    settings.SetInt("app_open_counts", 1);
    EXPECT_TRUE(settings.HasUnsavedChanges());
  }
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_FALSE(Settings(folder).HasKey("app_open_counts"));

  {
    Settings settings(folder);
    // Succeeds although there is nothing to write, so callers can flush at any time without
    // checking first.
    ASSERT_TRUE(settings.Flush());
    EXPECT_FALSE(fs::exists(File())) << "nothing changed, nothing written";
    settings.SetInt("app_open_counts", 2);
    ASSERT_TRUE(settings.Flush());
    // A successful write clears the mark, so another Flush would have nothing to do.
    EXPECT_FALSE(settings.HasUnsavedChanges());
  }
  EXPECT_EQ(Settings(folder).GetInt("app_open_counts"), 2);
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndLeavesNoTemporaryFile) {
  ASSERT_FALSE(fs::exists(folder));
  Settings settings(folder);
  settings.SetString("language_setting_key", "de");
  ASSERT_TRUE(settings.Save());
  EXPECT_TRUE(fs::exists(File()));
  // The folder holds the settings file and nothing else once the save is done.
  EXPECT_TRUE(OtherFiles().empty());
}

// A save that fails in the middle of writing (here: the file size limit is hit after a few bytes)
// must leave the previous file exactly as it was and no partial file behind.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFileWhole) {
  {
    Settings settings(folder);
    settings.SetString("language_setting_key", "it");
    ASSERT_TRUE(settings.Save());
  }
  std::string before = ReadFile(File());

  Settings settings(folder);
  // 64 KiB against a limit of 100 bytes, so the write is sure to fail part of the way through.
  settings.SetString("big", std::string(64 * 1024, 'x'));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write returns an error instead, which is the case under test.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. An ordinary process could not raise a lowered hard limit
  // again, and every later write would be limited.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status result = settings.Save();
  // The limit holds for every file the process writes, so it is lifted before the checks produce
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result);
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_TRUE(OtherFiles().empty()) << "a temporary file was left behind";
  ASSERT_FALSE(log.errors.empty());
  EXPECT_NE(log.errors.back().find("save failed"), std::string::npos);

  // The values stay in memory; the next save writes them.
  EXPECT_TRUE(settings.HasUnsavedChanges());
  ASSERT_TRUE(settings.Save());
  // The retry needs no new SetString: the failed save left the value in memory.
  EXPECT_EQ(Settings(folder).GetString("big").size(), 64u * 1024u);
}

// Whatever is wrong with the file, the store opens empty, logs one error and renames the file
// instead of deleting it, so a player's data can still be recovered by hand.
TEST_F(SettingsTest, CorruptFileIsKeptAsideAndDefaultsAreUsed) {
  // The texts fail at different depths: some are not JSON, one is JSON but no object, and the rest
  // hold a value that is neither a string nor a 32-bit integer. One such value is enough to refuse
  // the whole file.
  const std::vector<std::string> corrupt = {
      "",                         // empty
      "{\"MusicPreference\": 1",  // cut off
      "not json at all",
      "[1, 2, 3]",                   // not an object
      "{\"MusicPreference\": 1.5}",  // not an integer
      "{\"MusicPreference\": [1]}",
      "{\"MusicPreference\": null}",
      "{\"app_open_counts\": 4294967296}",  // beyond 32 bits
  };
  for (const std::string& text : corrupt) {
    SCOPED_TRACE(text);
    // Starts over for each text, so the counts of one error and one kept file below belong to this
    // text alone.
    fs::remove_all(folder);
    log.errors.clear();
    WriteFile(text);

    Settings settings(folder);
    EXPECT_FALSE(settings.HasKey("MusicPreference"));
    EXPECT_FALSE(settings.HasKey("app_open_counts"));
    EXPECT_EQ(settings.GetInt("MusicPreference", 1), 1);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("corrupt"), std::string::npos);

    // The file was moved and not copied, so the next start finds no file and does not report it
    // again.
    EXPECT_FALSE(fs::exists(File()));
    std::vector<std::string> aside = OtherFiles();
    ASSERT_EQ(aside.size(), 1u);
    // rfind at position 0 tests for a prefix; the rest of the name is left open.
    EXPECT_EQ(aside[0].rfind("settings.json.corrupt-", 0), 0u) << aside[0];
    EXPECT_EQ(ReadFile(folder / aside[0]), text) << "the kept file is the original";

    // The game goes on and its next save makes a good store.
    settings.SetInt("MusicPreference", 0);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(Settings(folder).GetInt("MusicPreference", 1), 0);
  }
}

TEST_F(SettingsTest, SecondCorruptFileDoesNotOverwriteTheFirst) {
  // Building a store is enough to move a bad file aside, so each block below handles the garbage
  // written just before it.
  WriteFile("garbage one");
  { Settings settings(folder); }
  WriteFile("garbage two");
  { Settings settings(folder); }
  std::vector<std::string> aside = OtherFiles();
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents{ReadFile(folder / aside[0]), ReadFile(folder / aside[1])};
  // Directory order is not specified, so the contents are sorted before they are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"garbage one", "garbage two"}));
}

TEST_F(SettingsTest, InvalidUtf8StringStillSaves) {
  Settings settings(folder);
  // The bytes ff and fe never occur in valid UTF-8, and JSON text must be UTF-8. One bad nickname
  // must not keep the other settings from being saved.
  settings.SetString("PlayerNickname", std::string("bad\xff\xfe", 5));
  settings.SetInt("app_open_counts", 5);
  ASSERT_TRUE(settings.Save());
  Settings reloaded(folder);
  EXPECT_EQ(reloaded.GetInt("app_open_counts"), 5);
  EXPECT_TRUE(reloaded.HasKey("PlayerNickname"));
  // Only the readable start is fixed; what becomes of the two bad bytes is left open.
  EXPECT_EQ(reloaded.GetString("PlayerNickname").rfind("bad", 0), 0u);
}

}  // namespace
}  // namespace bq
