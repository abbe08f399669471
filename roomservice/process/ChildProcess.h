#pragma once
// Starting a helper program (binquake-roomd, redis-server) and waiting until it serves on its
// port: the one way the game's local service start, the tests and the load program do it.
//
// The program runs from an argument vector (posix_spawn, never a shell), with standard input
// from /dev/null and standard output and error into one file (or /dev/null). Waiting polls a
// probe (a port file the program writes, a connection attempt) until it names a port, the
// program exits, or the time is up; an exited child is reaped, so no zombie stays behind.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace roomservice::process {

struct SpawnOptions {
    std::vector<std::string> arguments;  // the program's path first
    std::string outputFile;              // standard output and error; "" discards them
    bool truncateOutput = false;         // false: appended to what the file holds
    // A session of its own: the child outlives the terminal (and Ctrl-C) of its parent.
    bool newSession = false;
    // The child holds none of the parent's descriptors above standard error, whatever flags
    // they were opened with (for a child that outlives its parent).
    bool closeInheritedDescriptors = false;
};

// The started process, 0 when it could not be started.
pid_t Spawn(const SpawnOptions& options);

// Reaps the child if it has exited (without waiting); its exit status (or -1 after a signal)
// goes to `exitStatus`.
bool HasExited(pid_t pid, int* exitStatus = nullptr);

// Sends `signal` (0: none, only waits) and waits for the child to end; returns its exit
// status, -1 after a signal or for no child.
int StopAndWait(pid_t pid, int signal);

// The port a program wrote into `path` (a decimal number), 0 while there is none.
std::uint16_t ReadPortFile(const std::string& path);

// A TCP port on loopback that nothing listens on at the moment of asking (0 when none could
// be had). Another process may take it before the caller binds it.
std::uint16_t FreeTcpPort();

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

}  // namespace roomservice::process
