#pragma once
// Starting a helper program (binquake-roomd, redis-server, the game in a test) and waiting until
// it serves on its port: the one way the game's local service start, the tests and the load
// program do it.
//
// The program runs from an argument vector (posix_spawn, never a shell), with standard input
// from /dev/null and standard output and error into files (or /dev/null). Waiting polls a
// probe (a port file the program writes, a connection attempt) until it names a port, the
// program exits, or the time is up; an exited child is reaped, so no zombie stays behind.
//
// The free functions leave the child to the caller (the game's local service outlives the
// game). ChildProcess owns one: it can read the child's output as it comes, and it kills and
// reaps the child when it goes out of scope.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace roomservice::process {

struct SpawnOptions {
  std::vector<std::string> arguments;  // the program's path first
  std::string outputFile;              // standard output (and error, unless errorFile); "" discards them
  std::string errorFile;               // standard error apart from the output; "" : with it
  bool truncateOutput = false;         // false: appended to what the files hold
  // NAME=VALUE entries over this process's environment (an entry replaces one of the same name).
  std::vector<std::string> environment;
  // A session of its own: the child outlives the terminal (and Ctrl-C) of its parent.
  bool newSession = false;
  // The child holds none of the parent's descriptors above standard error, whatever flags
  // they were opened with (for a child that outlives its parent).
  bool closeInheritedDescriptors = false;
  // ChildProcess only: standard output (and error) read into the object instead of the files.
  bool captureOutput = false;
  bool captureErrors = false;
};

// The started process, 0 when it could not be started.
pid_t Spawn(const SpawnOptions& options);

// Reaps the child if it has exited (without waiting); its exit status (or -1 after a signal)
// goes to `exitStatus`.
bool HasExited(pid_t pid, int* exitStatus = nullptr);

// Sends `signal` (0: none, only waits) and waits for the child to end; returns its exit
// status, -1 after a signal or for no child.
int StopAndWait(pid_t pid, int signal);

// Sends SIGSTOP and returns once every thread of the process has stopped; false when that did not
// happen within `timeout` (or there is no such process). kill() only asks for the stop: the
// thread that takes the signal stops the others when it next runs, and until then a thread that
// is running goes on (on a loaded machine for milliseconds, time enough for a server to answer).
bool PauseAndWaitStopped(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The port a program wrote into `path` (a decimal number), 0 while there is none.
std::uint16_t ReadPortFile(const std::string& path);

// A TCP or UDP port on loopback that nothing uses at the moment of asking (0 when none could
// be had). Another process may take it before the caller binds it.
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();

enum class WaitOutcome {
  Serving,   // the probe named a port
  Exited,    // the program ended first (reaped)
  TimedOut,  // still running, not serving: the caller decides whether to stop it
  NotStarted,
};

struct Started {
  WaitOutcome outcome = WaitOutcome::NotStarted;
  pid_t pid = 0;           // the process (0 once it exited or when it did not start)
  std::uint16_t port = 0;  // Serving: the port the probe named
  int exitStatus = -1;     // Exited: its status, -1 after a signal
};

// Asks `probe` (which returns the serving port, 0 for not yet) every `interval` until it names
// a port, the process exits, or `timeout` passes. A probe that blocks for a while itself may use
// an interval of 0.
Started WaitForPort(pid_t pid, const std::function<std::uint16_t()>& probe, std::chrono::milliseconds timeout,
                    std::chrono::milliseconds interval = std::chrono::milliseconds(10));

// Spawn, then WaitForPort.
Started StartAndWaitForPort(const SpawnOptions& options, const std::function<std::uint16_t()>& probe,
                            std::chrono::milliseconds timeout,
                            std::chrono::milliseconds interval = std::chrono::milliseconds(10));

// One child process, owned: killed (SIGKILL) and reaped when the object goes, so a failed test
// leaves nothing running. Captured output is read on a thread of the object's own, line by line
// with the time each line arrived, so a test can wait for a line while the program runs.
class ChildProcess {
 public:
  struct Line {
    std::chrono::steady_clock::time_point arrival;
    std::string text;  // without its newline
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program (a running one is killed first); false when it could not be started.
  bool Start(const SpawnOptions& options);
  // Start, then waits as WaitForPort does. A program still not serving at the time-out is left
  // running (Kill or the destructor ends it).
  Started StartAndWaitForPort(const SpawnOptions& options, const std::function<std::uint16_t()>& probe,
                              std::chrono::milliseconds timeout,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(10));

  // Whether the child runs; reaps it (and keeps its exit status) once it has ended.
  bool IsRunning();
  pid_t Pid() const { return pid; }
  // The exit status once the child has ended and was reaped (-1 after a signal).
  std::optional<int> ExitStatus() const { return exitStatus; }
  // When Start spawned the child (steady clock).
  std::chrono::steady_clock::time_point StartTime() const { return startTime; }

  // Waits up to `timeout` for the child to end by itself; kills it after that. The exit
  // status, -1 when it was killed (or ended by a signal, or never started).
  int Wait(std::chrono::milliseconds timeout);
  // Sends `signal` and waits for the end; the exit status, -1 after a signal.
  int Stop(int signal);
  void Kill();  // SIGKILL: no goodbye to anyone
  // A signal that does not end the child (SIGSTOP, SIGCONT), sent only while it runs.
  void Signal(int signal);
  // SIGSTOP, waiting until the child has stopped (PauseAndWaitStopped); SIGCONT goes on.
  bool Pause();
  void Resume();

  // The captured standard output, line by line (a last line without newline once it ends).
  std::vector<Line> OutputLines() const;
  std::string Output() const;  // all of it, as the child wrote it
  std::string Errors() const;  // the captured standard error
  // The first captured output line that `matches`, waiting up to `timeout` for it while the
  // output stays open; none when the output closed or the time ran out first.
  std::optional<Line> WaitForLine(const std::function<bool(const std::string&)>& matches,
                                  std::chrono::milliseconds timeout);
  std::optional<Line> WaitForLineContaining(const std::string& text, std::chrono::milliseconds timeout);

 private:
  void Read(int outputFd, int errorFd);
  void Reaped(int status);
  void FinishReading();

  pid_t pid = 0;
  std::optional<int> exitStatus;
  std::chrono::steady_clock::time_point startTime;
  std::thread reader;
  mutable std::mutex mutex;
  std::condition_variable arrived;
  std::string output;
  std::string errors;
  std::vector<Line> lines;
  std::size_t lineStart = 0;  // where in `output` the unfinished line begins
  bool outputClosed = true;
  bool stopReading = false;
};

}  // namespace roomservice::process
