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

EnvironmentLookup Fake(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> const char* {
    auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

TEST(Paths, XdgFoldersWhenSet) {
  Paths paths = Paths::FromEnvironment(Fake({{"HOME", "/home/p"},
                                             {"XDG_CONFIG_HOME", "/x/config"},
                                             {"XDG_DATA_HOME", "/x/data"},
                                             {"XDG_CACHE_HOME", "/x/cache"}}));
  EXPECT_EQ(paths.settingsDir, fs::path("/x/config/binquake"));
  EXPECT_EQ(paths.userDataDir, fs::path("/x/data/binquake"));
  EXPECT_EQ(paths.cacheDir, fs::path("/x/cache/binquake"));
}

TEST(Paths, HomeFoldersWhenXdgIsUnsetEmptyOrRelative) {
  Paths paths = Paths::FromEnvironment(
      Fake({{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "relative/data"}}));
  EXPECT_EQ(paths.settingsDir, fs::path("/home/p/.config/binquake"));
  EXPECT_EQ(paths.userDataDir, fs::path("/home/p/.local/share/binquake"));
  EXPECT_EQ(paths.cacheDir, fs::path("/home/p/.cache/binquake"));
}

TEST(Paths, GameDataFromTheBuildUnlessOverridden) {
  EXPECT_EQ(Paths::FromEnvironment(Fake({})).gameDataDir, fs::path(BINQUAKE_DATA_DIR));
  EXPECT_EQ(Paths::FromEnvironment(Fake({{"BINQUAKE_DATA_DIR", "/opt/bq/data"}})).gameDataDir, fs::path("/opt/bq/data"));
}

TEST(Paths, TemporaryCachePathIsCreatedOnDemand) {
  std::string pattern = (fs::temp_directory_path() / "bq-paths-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  Paths paths;
  paths.cacheDir = fs::path(pattern) / "cache" / "binquake";
  EXPECT_FALSE(fs::exists(paths.cacheDir));
  PathSystem system(paths);
  EXPECT_EQ(system.TemporaryCachePath(), paths.cacheDir);
  EXPECT_TRUE(fs::is_directory(paths.cacheDir));
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace bq
