#include "Processes.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "CpuSets.h"
#include "roomservice/server/RedisClient.h"

extern char** environ;

namespace roomd_load {

namespace {

pid_t Spawn(std::vector<std::string> arguments, const std::string& logFile, const cpu_set_t* cpus) {
    // The child inherits the affinity of the thread that spawns it.
    ScopedAffinity affinity(cpus);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : 0;
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

std::uint16_t FreeTcpPort() {
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    std::uint16_t port = 0;
    if (bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(socketFd);
    return port;
}

}  // namespace

Started StartWithPortFile(std::vector<std::string> arguments, const std::string& logFile, const std::string& portFile,
                          const cpu_set_t* cpus) {
    std::remove(portFile.c_str());
    Started started;
    started.pid = Spawn(std::move(arguments), logFile, cpus);
    if (started.pid == 0) return started;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ifstream file(portFile);
        unsigned port = 0;
        if (file >> port && port > 0) {
            started.port = static_cast<std::uint16_t>(port);
            return started;
        }
        if (Exited(started.pid)) {
            started.pid = 0;
            return started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return started;
}

std::string FindRedisServer() {
    for (const char* candidate : {"/usr/bin/redis-server", "/usr/sbin/redis-server", "/usr/local/bin/redis-server"})
        if (access(candidate, X_OK) == 0) return candidate;
    return "";
}

Started StartRedis(const std::string& program, const std::string& folder, const cpu_set_t* cpus) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        Started started;
        started.port = FreeTcpPort();
        started.pid = Spawn({program, "--port", std::to_string(started.port), "--bind", "127.0.0.1", "--save", "",
                             "--appendonly", "no", "--dir", folder, "--daemonize", "no", "--protected-mode", "yes"},
                            folder + "/redis.log", cpus);
        if (started.pid == 0) return {};
        roomservice::server::RedisClient probe("127.0.0.1", started.port, "", 200);
        bool exited = false;
        for (int wait = 0; wait < 500 && !exited; ++wait) {
            if (probe.CommandAnyway({"PING"}).Text() == "PONG") return started;
            exited = Exited(started.pid);  // most likely the port was taken meanwhile
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited) StopProcess(started.pid);
    }
    return {};
}

void StopProcess(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace roomd_load
