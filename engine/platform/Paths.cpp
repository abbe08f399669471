/*
 * Works out the run's folders from an environment look-up and the program's own location.
 * FromEnvironment only computes paths and touches no folder; creation waits until EnsureFolder is
 * called, as TemporaryCachePath does. Because the look-up and the program path are parameters, the
 * same rules run on made-up values.
 */
#include "engine/platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "engine/Log.h"

namespace bq {
namespace {

constexpr const char* APP_FOLDER = "binquake";

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path XdgFolder(const EnvironmentLookup& lookup, const char* variable,
                                const std::filesystem::path& homeRelative) {
  const char* value = lookup(variable);
  // With XDG_CONFIG_HOME "/cfg" the result is /cfg/binquake; with the relative "cfg" it falls
  // through to HOME.
  if (value && *value && std::filesystem::path(value).is_absolute()) {
    return std::filesystem::path(value) / APP_FOLDER;
  }
  const char* home = lookup("HOME");
  // Without a home folder the current folder is the only sensible place left.
  std::filesystem::path base = (home && *home) ? std::filesystem::path(home) : std::filesystem::path(".");
  return base / homeRelative / APP_FOLDER;
}

}  // namespace

EnvironmentLookup ProcessEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::filesystem::path RunningProgram() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  // readlink adds no terminating null, so the string is built from the returned length.
  if (length <= 0) return {};
  return std::filesystem::path(std::string(self, static_cast<std::size_t>(length)));
}

std::filesystem::path DataFolderBeside(const std::filesystem::path& program) {
  // Two steps up drop the file name and its folder: /opt/game/bin/app gives
  // /opt/game/share/binquake. An empty program gives the relative share/binquake.
  return program.parent_path().parent_path() / "share" / APP_FOLDER;
}

Paths Paths::FromEnvironment(const EnvironmentLookup& lookup, const std::filesystem::path& program) {
  Paths paths;
  const char* dataOverride = lookup("BINQUAKE_DATA_DIR");
  // The override is used as it stands: no app folder is appended and a relative path is accepted.
  paths.gameDataDir = (dataOverride && *dataOverride) ? std::filesystem::path(dataOverride) : DataFolderBeside(program);
  paths.settingsDir = XdgFolder(lookup, "XDG_CONFIG_HOME", ".config");
  paths.userDataDir = XdgFolder(lookup, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
  paths.cacheDir = XdgFolder(lookup, "XDG_CACHE_HOME", ".cache");
  paths.stateDir = XdgFolder(lookup, "XDG_STATE_HOME", std::filesystem::path(".local") / "state");
  return paths;
}

std::filesystem::path Paths::TemporaryCachePath() const {
  Status made = EnsureFolder(cacheDir);
  if (!made) Log::ErrorF("paths: no cache folder: {}", made.ErrorMessage());
  // The path is returned even when creation failed, so callers must still handle a failing write.
  return cacheDir;
}

Status EnsureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return Success();
  // Replaces whatever is_directory left in `error`, so only a failed creation is reported.
  std::filesystem::create_directories(folder, error);
  if (error) return Error{fmt::format("cannot create {}: {}", folder.string(), error.message())};
  return Success();
}

std::filesystem::path GameDataFolder() { return Paths::FromEnvironment().gameDataDir; }

}  // namespace bq
