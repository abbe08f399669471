#include "engine/platform/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "engine/Log.h"

extern char** environ;

namespace bq {

Status SpawnDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Error{"nothing to start"};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The opened program may outlive the game: it gets none of the game's files and sockets.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t child = 0;
  int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return Error{fmt::format("cannot start {}: {}", arguments[0], std::strerror(failed))};
  // The opener may run as long as the program it opened; reap it off the main thread so it
  // leaves no zombie behind.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return Success();
}

Status OpenUrl(std::string_view url) {
  Result<std::vector<std::string>> arguments = OpenUrlArguments(url);
  if (!arguments) {
    Log::ErrorF("opener: {}", arguments.ErrorMessage());
    return Error{arguments.ErrorMessage()};
  }
  Status started = SpawnDetached(arguments.Value());
  if (!started) Log::ErrorF("opener: {}", started.ErrorMessage());
  return started;
}

Status OpenPath(const std::filesystem::path& path) {
  Result<std::vector<std::string>> arguments = OpenPathArguments(path);
  if (!arguments) {
    Log::ErrorF("opener: {}", arguments.ErrorMessage());
    return Error{arguments.ErrorMessage()};
  }
  Status started = SpawnDetached(arguments.Value());
  if (!started) Log::ErrorF("opener: {}", started.ErrorMessage());
  return started;
}

}  // namespace bq
