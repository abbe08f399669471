#include "TestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace roomservice::testing {

std::string RoomdPath() { return BINQUAKE_ROOMD_PATH; }

TestServer::TestServer(TestServerOptions options) : options(std::move(options)) {
    char pattern[] = "/tmp/roomd-test-XXXXXX";
    directory = mkdtemp(pattern);
    logPath = directory + "/roomd.log";
    port = this->options.port;
}

TestServer::~TestServer() {
    Stop();
    std::remove((directory + "/port").c_str());
    std::remove(logPath.c_str());
    rmdir(directory.c_str());
}

bool TestServer::Start() {
    const std::string portFile = directory + "/port";
    std::remove(portFile.c_str());
    std::string regions;
    for (const std::string& region : options.regions) regions += (regions.empty() ? "" : ",") + region;
    std::vector<std::string> arguments = {RoomdPath(),
                                          "--bind", "127.0.0.1",
                                          "--port", std::to_string(port),
                                          "--internal-port-base", "0",
                                          "--listeners", std::to_string(options.listeners),
                                          "--regions", regions,
                                          "--peer-timeout-ms", std::to_string(options.peerTimeoutMs),
                                          "--lobby-update-ms", "50",
                                          "--shutdown-grace-ms", "100",
                                          "--port-file", portFile};
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        pid = 0;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(portFile);
        unsigned value = 0;
        if (file >> value && value > 0) {
            port = static_cast<std::uint16_t>(value);
            return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return false;
}

void TestServer::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    Wait();
}

void TestServer::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    Wait();
}

bool TestServer::HasExited() {
    if (pid <= 0) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return false;
    pid = 0;
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

void TestServer::Signal(int signal) {
    if (pid > 0) kill(pid, signal);
}

int TestServer::Wait() {
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long TestServer::ResidentKiB() const {
    if (pid <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::string TestServer::ReadLog() const {
    std::ifstream file(logPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace roomservice::testing
