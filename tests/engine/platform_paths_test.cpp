// The run's folders from the environment, and the cache folder made on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/platform/Paths.h"

namespace bq {
namespace {

namespace fs = std::filesystem;

// Stands in for getenv without touching the process environment. The map moves into the returned
// function, so the pointers it hands out are valid as long as that function lives.
EnvironmentLookup Fake(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

// Each folder is the XDG base plus "binquake". HOME is set as well, to show that it is not used
// when the XDG variables are.
TEST(Paths, XdgFoldersWhenSet) {
  Paths paths = Paths::FromEnvironment(Fake({{"HOME", "/home/p"},
                                             {"XDG_CONFIG_HOME", "/x/config"},
                                             {"XDG_DATA_HOME", "/x/data"},
                                             {"XDG_CACHE_HOME", "/x/cache"},
                                             {"XDG_STATE_HOME", "/x/state"}}));
  EXPECT_EQ(paths.settingsDir, fs::path("/x/config/binquake"));
  EXPECT_EQ(paths.userDataDir, fs::path("/x/data/binquake"));
  EXPECT_EQ(paths.cacheDir, fs::path("/x/cache/binquake"));
  EXPECT_EQ(paths.stateDir, fs::path("/x/state/binquake"));
}

// Covers the three ways an XDG variable is passed over: config is empty, data and state are
// relative, and cache is not set at all. Each folder then falls back to its usual place under
// HOME.
TEST(Paths, HomeFoldersWhenXdgIsUnsetEmptyOrRelative) {
  Paths paths = Paths::FromEnvironment(Fake(
      {{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_STATE_HOME", "state"}}));
  EXPECT_EQ(paths.settingsDir, fs::path("/home/p/.config/binquake"));
  EXPECT_EQ(paths.userDataDir, fs::path("/home/p/.local/share/binquake"));
  EXPECT_EQ(paths.cacheDir, fs::path("/home/p/.cache/binquake"));
  EXPECT_EQ(paths.stateDir, fs::path("/home/p/.local/state/binquake"));
}

TEST(Paths, GameDataBesideTheProgramUnlessOverridden) {
  struct Case {
    const char* program;
    const char* data;
  };
  // The data folder is share/binquake next to the folder that holds the program:
  // /tmp/root/usr/games/binquake drops its last two parts and gives /tmp/root/usr/share/binquake.
  // The name of the program's folder does not matter, bin or games.
  const Case cases[] = {{"/usr/bin/binquake", "/usr/share/binquake"},
                        {"/opt/games/binquake/bin/binquake", "/opt/games/binquake/share/binquake"},
                        {"/tmp/root/usr/games/binquake", "/tmp/root/usr/share/binquake"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Paths::FromEnvironment(Fake({}), c.program).gameDataDir, fs::path(c.data)) << c.program;
    // The override is taken as it stands, with no "binquake" added, and wins for every program
    // location.
    EXPECT_EQ(Paths::FromEnvironment(Fake({{"BINQUAKE_DATA_DIR", "/opt/bq/data"}}), c.program).gameDataDir,
              fs::path("/opt/bq/data"));
  }
  // This test program, like the game in the build tree, finds the source data through the
  // build's share/binquake link.
  EXPECT_TRUE(fs::equivalent(Paths::FromEnvironment(Fake({})).gameDataDir, fs::path(BINQUAKE_DATA_DIR)));
}

TEST(Paths, TemporaryCachePathIsCreatedOnDemand) {
  std::string pattern = (fs::temp_directory_path() / "bq-paths-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  Paths paths;
  // Two levels that do not exist yet, so the parent has to be created too.
  paths.cacheDir = fs::path(pattern) / "cache" / "binquake";
  EXPECT_FALSE(fs::exists(paths.cacheDir));
  PathSystem system(paths);
  // Asking for the path is what creates the folder.
  EXPECT_EQ(system.TemporaryCachePath(), paths.cacheDir);
  EXPECT_TRUE(fs::is_directory(paths.cacheDir));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace bq
