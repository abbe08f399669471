/*
 * Starts child processes, waits for them to serve, pauses them and reaps them, on top of
 * SpawnInto. The free functions work on a bare pid that the caller keeps. ChildProcess holds its
 * pid and, when output is captured, runs a reader thread that drains the pipes into buffers
 * guarded by the mutex and signals waiters through `arrived`. Whichever path reaps the child must
 * clear the pid, because the system may give the number to another process, and then join the
 * reader.
 */
#include "roomservice/process/ChildProcess.h"
#include "roomservice/process/ProcessSpawn.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

namespace roomservice::process {

namespace {

int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Binding to port 0 lets the kernel pick a free port, and getsockname tells which one. The socket
// is closed before returning so that the caller can bind the port itself.
std::uint16_t FreePort(int type) {
  const int socketFd = socket(AF_INET, type, 0);
  if (socketFd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  std::uint16_t port = 0;
  socklen_t length = sizeof(address);
  if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(socketFd);
  return port;
}

}  // namespace

// The two -1 values mean no pipes, so the capture options have no effect here.
pid_t Spawn(const SpawnOptions& options) { return SpawnInto(options, -1, -1); }

bool HasExited(pid_t pid, int* exitStatus) {
  // With no child the answer is true and `exitStatus` is left untouched.
  if (pid <= 0) return true;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs. Once it returns the pid, the child
  // is reaped and the pid must not be used again.
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  if (exitStatus) *exitStatus = ExitStatusOf(status);
  return true;
}

int StopAndWait(pid_t pid, int signal) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return ExitStatusOf(status);
}

namespace {
// Whether every thread of the process is in the stopped state ('T' in /proc's stat line, after
// the command name in parentheses); false too once the process is gone.
bool AllThreadsStopped(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::filesystem::directory_iterator entries(tasks, error);
  if (error) return false;
  bool any = false;
  for (const std::filesystem::directory_entry& entry : entries) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // the thread ended meanwhile
    // The command name may itself contain a parenthesis, so the last one counts: in "42 (a) b) T
    // 1" the state is two characters after the second ')'.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || end + 2 >= line.size()) return false;
    if (line[end + 2] != 'T') return false;
    any = true;
  }
  // If no thread could be read, nothing proves a stop, so the answer is false.
  return any;
}
}  // namespace

bool PauseAndWaitStopped(pid_t pid, std::chrono::milliseconds timeout) {
  if (pid <= 0 || kill(pid, SIGSTOP) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!AllThreadsStopped(pid)) {
    // The SIGSTOP stays in force after a time-out; the process may still stop later.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::uint16_t ReadPortFile(const std::string& path) {
  std::ifstream file(path);
  unsigned value = 0;
  if (!(file >> value) || value == 0 || value > 65535) return 0;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t FreeTcpPort() { return FreePort(SOCK_STREAM); }
std::uint16_t FreeUdpPort() { return FreePort(SOCK_DGRAM); }

Started WaitForPort(pid_t pid, const std::function<std::uint16_t()>& probe, std::chrono::milliseconds timeout,
                    std::chrono::milliseconds interval) {
  Started started;
  if (pid <= 0) return started;
  started.pid = pid;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The exit check comes before the probe, so a port file left by a program that has already
    // ended does not count as serving.
    if (HasExited(pid, &started.exitStatus)) {
      started.outcome = WaitOutcome::Exited;
      started.pid = 0;
      return started;
    }
    if (const std::uint16_t port = probe()) {
      started.outcome = WaitOutcome::Serving;
      started.port = port;
      return started;
    }
    if (interval.count() > 0) std::this_thread::sleep_for(interval);
  }
  // The pid stays set here, because the child is still the caller's to stop.
  started.outcome = WaitOutcome::TimedOut;
  return started;
}

Started StartAndWaitForPort(const SpawnOptions& options, const std::function<std::uint16_t()>& probe,
                            std::chrono::milliseconds timeout, std::chrono::milliseconds interval) {
  return WaitForPort(Spawn(options), probe, timeout, interval);
}

// ---- ChildProcess ---------------------------------------------------------------------------------

ChildProcess::~ChildProcess() {
  Kill();
  FinishReading();
}

bool ChildProcess::Start(const SpawnOptions& options) {
  // The old child and its reader must be gone before the buffers are reset, or the old reader
  // could add its output to the new run.
  Kill();
  FinishReading();
  {
    std::lock_guard lock(mutex);
    output.clear();
    errors.clear();
    lines.clear();
    lineStart = 0;
    stopReading = false;
    // Stays true when nothing is captured, so WaitForLine returns at once instead of sitting out
    // its time-out.
    outputClosed = true;
  }
  exitStatus.reset();

  int outputPipe[2] = {-1, -1};
  int errorPipe[2] = {-1, -1};
  const auto closeAll = [&] {
    for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
      if (fd >= 0) close(fd);
  };
  // Both ends close on exec: the child gets its copy through dup2 only, and no other child
  // spawned meanwhile holds the pipe open.
  if ((options.captureOutput && pipe2(outputPipe, O_CLOEXEC) != 0) ||
      (options.captureErrors && pipe2(errorPipe, O_CLOEXEC) != 0)) {
    closeAll();
    return false;
  }
  startTime = std::chrono::steady_clock::now();
  pid = SpawnInto(options, outputPipe[1], errorPipe[1]);
  // The child holds its own copies of the write ends; ours would keep the pipes open.
  if (outputPipe[1] >= 0) close(outputPipe[1]);
  if (errorPipe[1] >= 0) close(errorPipe[1]);
  // Marks the write ends as closed, so that closeAll below closes only the read ends and no
  // descriptor twice.
  outputPipe[1] = errorPipe[1] = -1;
  if (pid == 0) {
    closeAll();
    return false;
  }
  if (outputPipe[0] >= 0 || errorPipe[0] >= 0) {
    // Set before the thread starts; afterwards it could overwrite the reader's final true.
    outputClosed = false;
    // The reader takes over both read ends and closes them itself.
    reader = std::thread([this, outputFd = outputPipe[0], errorFd = errorPipe[0]] { Read(outputFd, errorFd); });
  }
  return true;
}

Started ChildProcess::StartAndWaitForPort(const SpawnOptions& options, const std::function<std::uint16_t()>& probe,
                                          std::chrono::milliseconds timeout, std::chrono::milliseconds interval) {
  if (!Start(options)) return {};
  Started started = process::WaitForPort(pid, probe, timeout, interval);
  if (started.outcome == WaitOutcome::Exited) {
    // WaitForPort reaped it.
    pid = 0;
    // This status is already decoded, so it is stored directly and not passed through Reaped,
    // which expects the raw waitpid value.
    exitStatus = started.exitStatus;
    FinishReading();
  }
  return started;
}

void ChildProcess::Read(int outputFd, int errorFd) {
  char buffer[4096];
  while (outputFd >= 0 || errorFd >= 0) {
    pollfd watched[2];
    nfds_t count = 0;
    if (outputFd >= 0) watched[count++] = {outputFd, POLLIN, 0};
    if (errorFd >= 0) watched[count++] = {errorFd, POLLIN, 0};
    // A short time-out, so that the object can stop reading when a grandchild of the
    // program keeps the pipe open after the program itself has ended.
    const int ready = poll(watched, count, 100);
    {
      std::lock_guard lock(mutex);
      if (stopReading) break;
    }
    if (ready <= 0) continue;
    for (nfds_t index = 0; index < count; ++index) {
      if (watched[index].revents == 0) continue;
      // A reference, so that setting it to -1 below drops the pipe from the next poll and, once
      // both are -1, ends the loop.
      int& fd = watched[index].fd == outputFd ? outputFd : errorFd;
      const ssize_t got = read(fd, buffer, sizeof buffer);
      // A read of 0 means that every write end is closed.
      if (got <= 0) {
        close(fd);
        fd = -1;
        continue;
      }
      std::lock_guard lock(mutex);
      // Standard error is kept as plain text: it is not split into lines and wakes no waiter.
      if (&fd == &errorFd) {
        errors.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      output.append(buffer, static_cast<std::size_t>(got));
      const auto now = std::chrono::steady_clock::now();
      // With "ab\ncd" in `output`, "ab" becomes a line and `lineStart` moves to 3; "cd" waits for
      // its newline. Lines found in the same read share one arrival time.
      for (std::size_t end; (end = output.find('\n', lineStart)) != std::string::npos; lineStart = end + 1)
        lines.push_back({now, output.substr(lineStart, end - lineStart)});
      arrived.notify_all();
    }
  }
  for (int fd : {outputFd, errorFd})
    if (fd >= 0) close(fd);
  std::lock_guard lock(mutex);
  if (lineStart < output.size()) {
    lines.push_back({std::chrono::steady_clock::now(), output.substr(lineStart)});
    lineStart = output.size();
  }
  outputClosed = true;
  arrived.notify_all();
}

void ChildProcess::Reaped(int status) {
  pid = 0;
  exitStatus = ExitStatusOf(status);
}

void ChildProcess::FinishReading() {
  if (!reader.joinable()) return;
  {
    // The program has ended: what it wrote is in the pipe; a grandchild that still holds
    // the pipe gets two seconds, then the object stops listening.
    std::unique_lock lock(mutex);
    // The wait releases the mutex, which the reader needs to store the remaining output.
    arrived.wait_for(lock, std::chrono::seconds(2), [&] { return outputClosed; });
    stopReading = true;
  }
  // Joined after the lock's scope has ended, since the reader takes the mutex once more before it
  // finishes. It notices `stopReading` within one poll time-out, 100 ms.
  reader.join();
}

bool ChildProcess::IsRunning() {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return true;
  Reaped(status);
  // Once the reader is joined, the captured output no longer changes. This call can therefore take
  // about two seconds when a grandchild holds the pipe.
  FinishReading();
  return false;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid <= 0) return exitStatus.value_or(-1);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (IsRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Kill();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exitStatus.value_or(-1);
}

// The wait has no time limit, so `signal` must be one that ends the child. Without a child it
// returns the stored status, which makes repeated calls harmless, including the Kill in Start and
// in the destructor.
int ChildProcess::Stop(int signal) {
  if (pid <= 0) return exitStatus.value_or(-1);
  kill(pid, signal);
  int status = 0;
  // If waitpid fails there is no child left to reap; the pid is dropped so that later calls do not
  // signal it.
  if (waitpid(pid, &status, 0) == pid) Reaped(status);
  else pid = 0;
  FinishReading();
  return exitStatus.value_or(-1);
}

void ChildProcess::Kill() { Stop(SIGKILL); }

void ChildProcess::Signal(int signal) {
  if (pid > 0) kill(pid, signal);
}

bool ChildProcess::Pause() { return pid > 0 && PauseAndWaitStopped(pid); }

void ChildProcess::Resume() { Signal(SIGCONT); }

std::vector<ChildProcess::Line> ChildProcess::OutputLines() const {
  // The reader may be appending at this moment, so callers get a copy made under the lock.
  std::lock_guard lock(mutex);
  return lines;
}

std::string ChildProcess::Output() const {
  std::lock_guard lock(mutex);
  return output;
}

std::string ChildProcess::Errors() const {
  std::lock_guard lock(mutex);
  return errors;
}

std::optional<ChildProcess::Line> ChildProcess::WaitForLine(const std::function<bool(const std::string&)>& matches,
                                                            std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  // Kept across wake-ups, so each line is tested once. `matches` runs with the mutex held and must
  // not call this object's output methods, which lock it again.
  std::size_t checked = 0;
  std::optional<Line> found;
  arrived.wait_for(lock, timeout, [&] {
    for (; checked < lines.size() && !found; ++checked)
      if (matches(lines[checked].text)) found = lines[checked];
    return found.has_value() || outputClosed;
  });
  return found;
}

std::optional<ChildProcess::Line> ChildProcess::WaitForLineContaining(const std::string& text,
                                                                      std::chrono::milliseconds timeout) {
  return WaitForLine([&](const std::string& line) { return line.find(text) != std::string::npos; }, timeout);
}

}  // namespace roomservice::process
