// roomd-load: a load program for binquake-roomd (built with the benchmarks, run by hand).
//
// R rooms with two clients each; every client raises E small reliable events per second
// for the other player of its room, and the room relays them. Prints the relay latency
// (p50, p99, max), messages per second, and the server's CPU use and peak memory.
//
//   roomd-load --rooms 5000 --events-per-second 10 --seconds 10
//
// By default it starts binquake-roomd itself on a free loopback port; --port attaches to a
// running one (give --server-pid for its CPU and memory figures). Loopback only.

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "LoadWorker.h"
#include "ProcessStats.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t StartServer(const std::string& program, int listeners, int peersPerListener, const std::string& logLevel,
                  const std::string& logFile, const std::string& portFile) {
    std::vector<std::string> arguments = {program, "--bind", "127.0.0.1", "--port", "0", "--internal-port-base", "0",
                                          "--listeners", std::to_string(listeners), "--peers-per-listener", std::to_string(peersPerListener),
                                          "--max-clients", "40000", "--max-rooms", "40000",
                                          "--log-level", logLevel, "--port-file", portFile};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : 0;
}

std::uint16_t WaitForPortFile(const std::string& path, pid_t pid) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ifstream file(path);
        unsigned port = 0;
        if (file >> port && port > 0) return static_cast<std::uint16_t>(port);
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 5000;
    int eventsPerSecond = 10;
    double seconds = 10;
    double warmupSeconds = 2;
    int threads = 16;
    // The server's own defaults (ServerConfig.h).
    int listeners = 16;
    int peersPerListener = 1000;
    int port = 0;
    int serverPid = 0;
    std::string logLevel = "info";
    std::string serverLog = "/dev/null";
    std::string server = BINQUAKE_ROOMD_PATH;

    CLI::App app{"roomd-load: relay latency and throughput of binquake-roomd"};
    app.add_option("--rooms", rooms, "rooms, two clients each")->capture_default_str();
    app.add_option("--events-per-second", eventsPerSecond, "events each client sends per second")->capture_default_str();
    app.add_option("--seconds", seconds, "length of the measurement")->capture_default_str();
    app.add_option("--warmup-seconds", warmupSeconds, "sending before measuring")->capture_default_str();
    app.add_option("--threads", threads, "load threads (each holds at most 700 clients)")->capture_default_str();
    app.add_option("--listeners", listeners, "listeners of the started server")->capture_default_str();
    app.add_option("--peers-per-listener", peersPerListener, "connections per listener of the started server")
        ->capture_default_str();
    app.add_option("--server", server, "binquake-roomd to start")->capture_default_str();
    app.add_option("--server-log-level", logLevel, "log level of the started server")->capture_default_str();
    app.add_option("--server-log", serverLog, "where the started server's log goes")->capture_default_str();
    app.add_option("--port", port, "use a running server on 127.0.0.1:PORT instead of starting one");
    app.add_option("--server-pid", serverPid, "pid of that running server, for CPU and memory");
    CLI11_PARSE(app, argc, argv);

    // Every client is a UDP connection of this process: make room for them.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    const int clients = rooms * 2;
    // ENet walks every peer of a host on each call: keep the load hosts small too.
    threads = std::max(threads, (clients + 699) / 700);
    pid_t pid = serverPid;
    std::string portFile;
    if (port == 0) {
        portFile = "/tmp/roomd-load-" + std::to_string(getpid()) + ".port";
        pid = StartServer(server, listeners, peersPerListener, logLevel, serverLog, portFile);
        if (pid == 0) {
            std::fprintf(stderr, "cannot start %s\n", server.c_str());
            return 1;
        }
        port = WaitForPortFile(portFile, pid);
        if (port == 0) {
            std::fprintf(stderr, "the server did not come up\n");
            return 1;
        }
    }
    std::printf("roomd-load: %d rooms, %d clients, %d events/s each, %d load threads, server on 127.0.0.1:%d\n",
                rooms, clients, eventsPerSecond, threads, port);

    roomd_load::LoadConfig config;
    config.port = static_cast<std::uint16_t>(port);
    config.eventsPerSecond = eventsPerSecond;
    std::vector<std::unique_ptr<roomd_load::LoadWorker>> workers;
    int firstRoom = 0;
    for (int worker = 0; worker < threads; ++worker) {
        const int count = rooms / threads + (worker < rooms % threads ? 1 : 0);
        workers.push_back(std::make_unique<roomd_load::LoadWorker>(worker, firstRoom, count, config));
        firstRoom += count;
    }
    const auto rampStart = Clock::now();
    for (auto& worker : workers) worker->Start();

    auto sum = [&](auto member) {
        std::uint64_t total = 0;
        for (auto& worker : workers) total += static_cast<std::uint64_t>((worker.get()->*member).load());
        return total;
    };
    while (sum(&roomd_load::LoadWorker::joined) + sum(&roomd_load::LoadWorker::failed) < static_cast<std::uint64_t>(clients) &&
           Clock::now() - rampStart < std::chrono::seconds(180))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double rampSeconds = std::chrono::duration<double>(Clock::now() - rampStart).count();
    std::printf("joined: %llu of %d clients in %.1f s (%llu failed)\n",
                static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::joined)), clients, rampSeconds,
                static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::failed)));

    if (sum(&roomd_load::LoadWorker::failed) > 0) {
        static const char* STEPS[] = {"idle", "name connect", "name auth", "name close", "master connect", "master auth",
                                      "waiting", "matchmaking", "master close", "game connect", "game join", "in room"};
        std::printf("failed in:");
        for (int step = 0; step < 12; ++step) {
            int count = 0;
            for (auto& worker : workers) count += worker->failedAt[step].load();
            if (count > 0) std::printf(" %s %d;", STEPS[step], count);
        }
        std::printf("\n");
    }
    for (auto& worker : workers) worker->sending = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(warmupSeconds));
    const double cpuBefore = pid ? roomd_load::CpuSeconds(pid) : -1;
    const auto measureStart = Clock::now();
    for (auto& worker : workers) worker->measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (auto& worker : workers) worker->measuring = false;
    const double measured = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const double cpuAfter = pid ? roomd_load::CpuSeconds(pid) : -1;
    for (auto& worker : workers) worker->sending = false;
    const double peakMiB = pid ? roomd_load::PeakResidentMiB(pid) : -1;
    const double residentMiB = pid ? roomd_load::ResidentMiB(pid) : -1;
    for (auto& worker : workers) worker->Stop();

    roomd_load::LatencyHistogram latency;
    for (auto& worker : workers) latency.Merge(worker->histogram);
    const double sentRate = static_cast<double>(sum(&roomd_load::LoadWorker::sent)) / measured;
    const double relayedRate = static_cast<double>(latency.Total()) / measured;
    std::printf("relay latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%llu events)\n", latency.PercentileMs(0.50),
                latency.PercentileMs(0.99), latency.MaxMs(), static_cast<unsigned long long>(latency.Total()));
    std::printf("messages: %.0f sent/s, %.0f relayed/s over %.1f s; %llu error replies\n", sentRate, relayedRate, measured,
                static_cast<unsigned long long>(sum(&roomd_load::LoadWorker::errors)));
    if (pid) {
        std::printf("server: CPU %.0f%% of one core, peak memory %.1f MiB (resident now %.1f MiB)\n",
                    100.0 * (cpuAfter - cpuBefore) / measured, peakMiB, residentMiB);
    }
    if (!portFile.empty()) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        std::remove(portFile.c_str());
    }
    return 0;
}
