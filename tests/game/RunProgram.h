#pragma once
// Runs the game program as a separate process, as a test or a person would from the shell, and
// collects its exit status and standard output. Arguments are passed as a vector (no shell);
// `environment` entries (NAME=VALUE) are set for the child over this process's environment.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bq::test {

struct ProgramRun {
  int exitStatus = -1;
  std::string output;
  std::string errors;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& scratch,
                             const std::vector<std::string>& environment = {}) {
  ProgramRun run;
  std::string outPath = scratch + "/stdout.txt";
  std::string errPath = scratch + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** inherited = environ; *inherited; ++inherited) {
    std::string_view entry(*inherited);
    bool replaced = false;
    for (const std::string& own : environment) {
      if (entry.substr(0, entry.find('=') + 1) == std::string_view(own).substr(0, own.find('=') + 1)) replaced = true;
    }
    if (!replaced) envp.push_back(*inherited);
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return run;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.output = ReadFile(outPath);
  run.errors = ReadFile(errPath);
  return run;
}

}  // namespace bq::test
