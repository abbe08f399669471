// Starting a helper program and waiting for its port: a program that serves is found on its
// port, one that ends first is reported with its exit status, one that never serves times out
// and is still there to be stopped; output lands in the named file, and a child asked to hold
// none of the parent's descriptors holds none.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "roomservice/process/ChildProcess.h"

namespace roomservice::process {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("binquake-child-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const std::string& name) const { return (folder / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    SpawnOptions Shell(const std::string& command) const {
        SpawnOptions options;
        options.arguments = {"/bin/sh", "-c", command};
        options.outputFile = (folder / "out.txt").string();
        return options;
    }
    fs::path folder;
};

TEST_F(ChildProcessTest, TheOutcomeSaysWhetherTheProgramServesEndsOrKeepsUsWaiting) {
    struct Case {
        const char* name;
        std::string command;
        WaitOutcome outcome;
        std::uint16_t port;
        int exitStatus;
    };
    const std::string portFile = Path("port");
    for (const Case& test : {
             Case{"writes its port late", "sleep 0.1; echo 5123 > " + portFile + "; exec sleep 30", WaitOutcome::Serving,
                  5123, -1},
             Case{"ends before serving", "exit 3", WaitOutcome::Exited, 0, 3},
             Case{"writes its port and ends", "echo 5124 > " + portFile, WaitOutcome::Exited, 0, 0},
             Case{"never serves", "exec sleep 30", WaitOutcome::TimedOut, 0, -1},
         }) {
        SCOPED_TRACE(test.name);
        std::remove(portFile.c_str());
        SpawnOptions options = Shell(test.command);
        Started started;
        if (test.outcome == WaitOutcome::Exited) {
            // Give the short programs time to end before the first look.
            const pid_t pid = Spawn(options);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(200ms);
            started = WaitForPort(pid, [&] { return ReadPortFile(portFile); }, 2s);
        } else {
            started = StartAndWaitForPort(options, [&] { return ReadPortFile(portFile); }, 1s);
        }
        EXPECT_EQ(started.outcome, test.outcome);
        EXPECT_EQ(started.port, test.port);
        if (test.outcome == WaitOutcome::Exited) {
            EXPECT_EQ(started.pid, 0);
            EXPECT_EQ(started.exitStatus, test.exitStatus);
        } else {
            ASSERT_GT(started.pid, 0) << "a running program is handed back to be stopped";
            EXPECT_FALSE(HasExited(started.pid));
            EXPECT_EQ(StopAndWait(started.pid, SIGTERM), -1) << "ended by the signal";
        }
    }
}

TEST_F(ChildProcessTest, AProgramThatCannotBeStartedIsNotWaitedFor) {
    SpawnOptions options;
    options.arguments = {Path("no-such-program")};
    const auto before = std::chrono::steady_clock::now();
    Started started = StartAndWaitForPort(options, [] { return std::uint16_t{1}; }, 5s);
    EXPECT_EQ(started.outcome, WaitOutcome::NotStarted);
    EXPECT_EQ(started.pid, 0);
    EXPECT_EQ(started.port, 0) << "the probe is not asked without a process";
    EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
}

TEST_F(ChildProcessTest, OutputGoesToTheFileAppendedOrFresh) {
    for (bool truncate : {false, true}) {
        SCOPED_TRACE(truncate ? "fresh" : "appended");
        std::ofstream(Path("out.txt")) << "before\n";
        SpawnOptions options = Shell("echo out; echo err >&2");
        options.truncateOutput = truncate;
        const pid_t pid = Spawn(options);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(StopAndWait(pid, 0), 0);
        EXPECT_EQ(Read(Path("out.txt")), std::string(truncate ? "" : "before\n") + "out\nerr\n");
    }
}

TEST_F(ChildProcessTest, AChildAskedToHoldNoneOfOurDescriptorsHoldsNone) {
    // Opened without close-on-exec, as a library might leave a file or socket.
    const int inherited = open(Path("held").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(inherited, 3);
    const std::string probe = "if [ -e /proc/self/fd/" + std::to_string(inherited) + " ]; then echo held; else echo closed; fi";
    for (bool closeInherited : {false, true}) {
        SCOPED_TRACE(closeInherited ? "closed" : "inherited");
        SpawnOptions options = Shell(probe);
        options.truncateOutput = true;
        options.closeInheritedDescriptors = closeInherited;
        const pid_t pid = Spawn(options);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(StopAndWait(pid, 0), 0);
        EXPECT_EQ(Read(Path("out.txt")), closeInherited ? "closed\n" : "held\n");
    }
    close(inherited);
}

}  // namespace
}  // namespace roomservice::process
