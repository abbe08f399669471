// Starting a child with posix_spawn: an argument vector, never a shell.
#include "roomservice/process/ProcessSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace roomservice::process {

namespace {

// The child's environment: this process's, with `own` entries (NAME=VALUE) over those of the
// same name. The pointers stay valid as long as `own` and this process's environment do.
std::vector<char*> EnvironmentWith(const std::vector<std::string>& own) {
  std::vector<char*> entries;
  // The cast only fits the char* type that posix_spawn asks for; the strings are not copied, so
  // `own` must outlive the result.
  for (const std::string& entry : own) entries.push_back(const_cast<char*>(entry.c_str()));
  for (char** inherited = environ; *inherited; ++inherited) {
    const std::string_view entry(*inherited);
    // The name is compared with its '=', so an own entry "PATH=/x" replaces "PATH=/bin" but leaves
    // "PATHS=/y" alone.
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& mine : own)
      if (std::string_view(mine).substr(0, mine.find('=') + 1) == name) replaced = true;
    if (!replaced) entries.push_back(*inherited);
  }
  entries.push_back(nullptr);
  return entries;
}

}  // namespace

pid_t SpawnInto(const SpawnOptions& options, int outputPipe, int errorPipe) {
  if (options.arguments.empty()) return 0;
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int mode = O_WRONLY | O_CREAT | (options.truncateOutput ? O_TRUNC : O_APPEND);
  if (outputPipe >= 0) {
    // The copy made by dup2 does not carry the close-on-exec flag, so it survives into the program
    // while the original pipe end closes.
    posix_spawn_file_actions_adddup2(&files, outputPipe, STDOUT_FILENO);
  } else {
    const char* output = options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str();
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output, mode, 0644);
  }
  // The actions run in the order they were added. Standard output must be in place first, because
  // without a pipe or file of its own standard error becomes a copy of it.
  if (errorPipe >= 0) posix_spawn_file_actions_adddup2(&files, errorPipe, STDERR_FILENO);
  else if (!options.errorFile.empty())
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, options.errorFile.c_str(), mode, 0644);
  else posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  // Added last, since the dup2 actions above still need the pipe ends, which can have numbers
  // above standard error.
  if (options.closeInheritedDescriptors) posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.newSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> environment = EnvironmentWith(options.environment);
  pid_t pid = 0;
  // The first argument is used as a path; posix_spawn does not search PATH.
  const int spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns an error number on failure, and `pid` then has no defined value, so 0 is
  // returned instead.
  return spawned == 0 ? pid : 0;
}

}  // namespace roomservice::process
