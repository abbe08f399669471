// Starting a child with posix_spawn: an argument vector, never a shell.

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "roomservice/process/ChildProcess.h"

extern char** environ;

namespace roomservice::process {

pid_t Spawn(const SpawnOptions& options) {
    if (options.arguments.empty()) return 0;
    std::vector<std::string> arguments = options.arguments;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const char* output = options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str();
    const int mode = O_WRONLY | O_CREAT | (options.truncateOutput ? O_TRUNC : O_APPEND);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output, mode, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    if (options.closeInheritedDescriptors) posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.newSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : 0;
}

}  // namespace roomservice::process
