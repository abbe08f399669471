#include "roomservice/process/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace roomservice::process {

namespace {

int ExitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

bool HasExited(pid_t pid, int* exitStatus) {
    if (pid <= 0) return true;
    int status = 0;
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

std::uint16_t ReadPortFile(const std::string& path) {
    std::ifstream file(path);
    unsigned value = 0;
    if (!(file >> value) || value == 0 || value > 65535) return 0;
    return static_cast<std::uint16_t>(value);
}

std::uint16_t FreeTcpPort() {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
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

Started WaitForPort(pid_t pid, const std::function<std::uint16_t()>& probe, std::chrono::milliseconds timeout,
                    std::chrono::milliseconds interval) {
    Started started;
    if (pid <= 0) return started;
    started.pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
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
    started.outcome = WaitOutcome::TimedOut;
    return started;
}

Started StartAndWaitForPort(const SpawnOptions& options, const std::function<std::uint16_t()>& probe,
                            std::chrono::milliseconds timeout, std::chrono::milliseconds interval) {
    return WaitForPort(Spawn(options), probe, timeout, interval);
}

}  // namespace roomservice::process
