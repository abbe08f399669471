// Starting a helper program and waiting for its port: a program that serves is found on its
// port, one that ends first is reported with its exit status, one that never serves times out
// and is still there to be stopped; output lands in the named file, and a child asked to hold
// none of the parent's descriptors holds none. An owned child: its output read while it runs,
// its exit status, its environment, and no child left behind when the owner goes. A paused child
// has stopped by the time Pause returns, writes nothing until it is resumed, and then goes on.
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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

// Each test works in a folder of its own: Path, Read and Shell all reach into it, so port files
// and output of one test cannot be seen by another.
class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("binquake-child-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by a process that had the same id would bring stale port files and output, so
    // it goes first.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Path(const std::string& name) const { return (folder / name).string(); }
  // A file that cannot be opened reads as an empty string, so a missing file and an empty one look
  // alike here.
  static std::string Read(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Runs the command through the shell with out.txt as its output file. Commands that sleep use
  // exec, so the sleep takes over the shell's process id and a signal to that id ends it, leaving
  // no orphan.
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
    // Compared only for the programs that end; the -1 of the running ones is a filler.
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
    // All cases share one port file. Without the removal, "never serves" would find the 5124 of
    // the case before it and count as serving.
    std::remove(portFile.c_str());
    SpawnOptions options = Shell(test.command);
    Started started;
    if (test.outcome == WaitOutcome::Exited) {
      // Give the short programs time to end before the first look.
      const pid_t pid = Spawn(options);
      ASSERT_GT(pid, 0);
      // For "writes its port and ends" both signs are now there, a port file and an ended process.
      // The expected outcome is Exited with port 0, so the exit has to win over the port.
      std::this_thread::sleep_for(200ms);
      started = WaitForPort(
          pid, [&] { return ReadPortFile(portFile); }, 2s);
    } else {
      // One second leaves room for the port written after 0.1 s, and is what "never serves" waits
      // out in full.
      started = StartAndWaitForPort(
          options, [&] { return ReadPortFile(portFile); }, 1s);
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
  // The probe would answer 1 at once, so a port of 0 shows that it was never called.
  Started started = StartAndWaitForPort(
      options, [] { return std::uint16_t{1}; }, 5s);
  EXPECT_EQ(started.outcome, WaitOutcome::NotStarted);
  EXPECT_EQ(started.pid, 0);
  EXPECT_EQ(started.port, 0) << "the probe is not asked without a process";
  // Waiting out the limit would take 5 s; staying under 4 s shows that the failed start ended the
  // call.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
}

TEST_F(ChildProcessTest, OutputGoesToTheFileAppendedOrFresh) {
  for (bool truncate : {false, true}) {
    SCOPED_TRACE(truncate ? "fresh" : "appended");
    // Opening the stream empties the file, so the second round does not see the first one's
    // output. The temporary closes at the end of the statement, which puts the text on disk before
    // the child starts.
    std::ofstream(Path("out.txt")) << "before\n";
    SpawnOptions options = Shell("echo out; echo err >&2");
    options.truncateOutput = truncate;
    const pid_t pid = Spawn(options);
    ASSERT_GT(pid, 0);
    // The program ends by itself, so the result is its own exit status 0, where a child ended by
    // SIGTERM gives -1.
    EXPECT_EQ(StopAndWait(pid, 0), 0);
    EXPECT_EQ(Read(Path("out.txt")), std::string(truncate ? "" : "before\n") + "out\nerr\n");
  }
}

TEST_F(ChildProcessTest, AChildAskedToHoldNoneOfOurDescriptorsHoldsNone) {
  // Opened without close-on-exec, as a library might leave a file or socket.
  const int inherited = open(Path("held").c_str(), O_WRONLY | O_CREAT, 0644);
  // Descriptors 0 to 2 are the standard streams, which a child has anyway; the probe tells
  // something only for a higher number.
  ASSERT_GE(inherited, 3);
  const std::string probe =
      "if [ -e /proc/self/fd/" + std::to_string(inherited) + " ]; then echo held; else echo closed; fi";
  // The round that inherits proves that the probe can see the descriptor at all; without it,
  // "closed" would mean little.
  for (bool closeInherited : {false, true}) {
    SCOPED_TRACE(closeInherited ? "closed" : "inherited");
    SpawnOptions options = Shell(probe);
    // With appending, the second round would read "held" and "closed" together.
    options.truncateOutput = true;
    options.closeInheritedDescriptors = closeInherited;
    const pid_t pid = Spawn(options);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(StopAndWait(pid, 0), 0);
    EXPECT_EQ(Read(Path("out.txt")), closeInherited ? "closed\n" : "held\n");
  }
  close(inherited);
}

TEST_F(ChildProcessTest, AnOwnedChildsOutputIsReadWhileItRuns) {
  ChildProcess child;
  SpawnOptions options = Shell("echo first; echo oops >&2; echo ready; exec sleep 30");
  options.captureOutput = true;
  options.captureErrors = true;
  ASSERT_TRUE(child.Start(options));
  const std::optional<ChildProcess::Line> ready = child.WaitForLineContaining("ready", 10s);
  ASSERT_TRUE(ready) << child.Output();
  EXPECT_EQ(ready->text, "ready");
  EXPECT_TRUE(child.IsRunning()) << "the line came while the program still ran";
  std::vector<std::string> texts;
  for (const ChildProcess::Line& line : child.OutputLines()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "ready"}));
  EXPECT_EQ(child.Stop(SIGTERM), -1);
  EXPECT_EQ(child.Output(), "first\nready\n");
  EXPECT_EQ(child.Errors(), "oops\n") << "standard error apart";
  EXPECT_FALSE(fs::exists(Path("out.txt"))) << "captured output goes to no file";
}

TEST_F(ChildProcessTest, APausedChildHasStoppedWhenPauseReturnsAndGoesOnWhenResumed) {
  ChildProcess child;
  // Line n holds the number n, which lets the test work out below which text cannot have been
  // written yet.
  SpawnOptions options = Shell("i=0; while :; do i=$((i+1)); echo $i; done");
  options.captureOutput = true;
  ASSERT_TRUE(child.Start(options));
  ASSERT_TRUE(child.WaitForLineContaining("100", 10s));
  ASSERT_TRUE(child.Pause());
  std::ifstream stat("/proc/" + std::to_string(child.Pid()) + "/stat");
  std::string line;
  ASSERT_TRUE(std::getline(stat, line));
  // The state follows the program name, which stands in parentheses and may hold some itself,
  // hence the search from the end. In "123 (sh) T 1" the last parenthesis is at 7 and the state at
  // 9.
  const std::size_t end = line.rfind(')');
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(line.at(end + 2), 'T') << line;
  // What it wrote before the stop may still be on its way through the pipe; nothing after it.
  std::this_thread::sleep_for(100ms);
  const std::size_t pausedLines = child.OutputLines().size();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(child.OutputLines().size(), pausedLines) << "the child wrote while paused";
  child.Resume();
  // Paused after 5000 lines, this waits for "5100". No smaller number contains those digits, so
  // only a line written after the resume can match.
  const std::string next = std::to_string(pausedLines + 100);
  EXPECT_TRUE(child.WaitForLineContaining(next, 10s)) << "the child did not go on";
  EXPECT_EQ(child.Stop(SIGTERM), -1);
}

TEST_F(ChildProcessTest, WaitingForALineEndsWithTheOutput) {
  ChildProcess child;
  SpawnOptions options = Shell("echo one; printf 'no newline'");
  options.captureOutput = true;
  ASSERT_TRUE(child.Start(options));
  EXPECT_FALSE(child.WaitForLineContaining("never", 30s)) << "the output closed without the line";
  EXPECT_EQ(child.Wait(10s), 0);
  const std::vector<ChildProcess::Line> lines = child.OutputLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "no newline") << "a last line without newline counts too";
  // Lines already received are searched too, even after the child has ended.
  EXPECT_TRUE(child.WaitForLineContaining("no new", 1s));
}

TEST_F(ChildProcessTest, WaitGivesTheExitStatusOrKillsAProgramThatOutlivesIt) {
  struct Case {
    const char* name;
    std::string command;
    int exitStatus;
  };
  for (const Case& test : {Case{"ends well", "exit 0", 0}, Case{"ends with status 2", "exit 2", 2},
                           Case{"outlives the wait", "exec sleep 30", -1}}) {
    SCOPED_TRACE(test.name);
    ChildProcess child;
    ASSERT_TRUE(child.Start(Shell(test.command)));
    const pid_t pid = child.Pid();
    // Only the sleeping program gets the short wait; it is still running after 300 ms and is
    // killed, which gives -1.
    EXPECT_EQ(child.Wait(test.exitStatus == -1 ? 300ms : 10s), test.exitStatus);
    EXPECT_FALSE(child.IsRunning());
    // Signal 0 only asks whether the process exists. A zombie still does, so -1 means that its
    // status has been collected.
    EXPECT_EQ(kill(pid, 0), -1) << "reaped, not left a zombie";
    // -2 is no expected status, so a missing one fails and is not mistaken for the -1 of a killed
    // program.
    EXPECT_EQ(child.ExitStatus().value_or(-2), test.exitStatus);
  }
}

TEST_F(ChildProcessTest, AnOwnedChildEndsWithItsOwner) {
  // Kept outside the block, as the id is needed after the owner is gone.
  pid_t pid = 0;
  {
    ChildProcess child;
    SpawnOptions options = Shell("echo started; exec sleep 30");
    options.captureOutput = true;
    ASSERT_TRUE(child.Start(options));
    pid = child.Pid();
    ASSERT_TRUE(child.WaitForLineContaining("started", 10s));
    // Shows that the id is live before the block ends, so that its absence afterwards is the
    // destructor's doing.
    EXPECT_EQ(kill(pid, 0), 0);
  }
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH) << "killed and reaped with the object";
}

TEST_F(ChildProcessTest, TheChildsEnvironmentIsOursWithTheGivenEntriesOverIt) {
  setenv("BQ_CHILD_KEPT", "ours", 1);
  setenv("BQ_CHILD_REPLACED", "ours", 1);
  ChildProcess child;
  // The escaped quotes reach the child's shell, which expands the variables from its own
  // environment.
  SpawnOptions options = Shell("echo \"$BQ_CHILD_KEPT $BQ_CHILD_REPLACED $BQ_CHILD_ADDED\"");
  options.environment = {"BQ_CHILD_REPLACED=given", "BQ_CHILD_ADDED=new"};
  options.captureOutput = true;
  ASSERT_TRUE(child.Start(options));
  EXPECT_EQ(child.Wait(10s), 0);
  EXPECT_EQ(child.Output(), "ours given new\n");
  // The variables were set in the test process itself, and later tests' children would inherit
  // them.
  unsetenv("BQ_CHILD_KEPT");
  unsetenv("BQ_CHILD_REPLACED");
}

TEST_F(ChildProcessTest, AnOwnedChildThatNeverServesStaysToBeStoppedAndOneThatEndsIsReaped) {
  const std::string portFile = Path("port");
  ChildProcess serving;
  Started started = serving.StartAndWaitForPort(
      Shell("echo 5125 > " + portFile + "; exec sleep 30"), [&] { return ReadPortFile(portFile); }, 10s);
  EXPECT_EQ(started.outcome, WaitOutcome::Serving);
  EXPECT_EQ(started.port, 5125);
  EXPECT_TRUE(serving.IsRunning());

  ChildProcess ending;
  started = ending.StartAndWaitForPort(
      Shell("exit 4"), [] { return std::uint16_t{0}; }, 10s);
  EXPECT_EQ(started.outcome, WaitOutcome::Exited);
  EXPECT_FALSE(ending.IsRunning());
  EXPECT_EQ(ending.ExitStatus().value_or(-2), 4);
}

TEST_F(ChildProcessTest, AFreeUdpPortCanBeBound) {
  const std::uint16_t port = FreeUdpPort();
  // Binding to port 0 lets the system choose any free port, so the bind below would succeed and
  // prove nothing.
  ASSERT_NE(port, 0);
  const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(socketFd);
}

}  // namespace
}  // namespace roomservice::process
