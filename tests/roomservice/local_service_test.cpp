// The embedded default: EnsureLocalRoomService finds a running service, or starts
// binquake-roomd itself, and two clients then meet through it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>
#include <string>

#include "roomservice/client/LocalRoomService.h"
#include "roomservice/process/ChildProcess.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

// This build's binquake-roomd at a free port of this machine, logging warnings only; no address
// when no port could be had.
LocalRoomServiceOptions QuietServiceOnAFreePort() {
  LocalRoomServiceOptions local;
  const std::uint16_t port = process::FreeUdpPort();
  if (port == 0) return local;
  local.address = "127.0.0.1:" + std::to_string(port);
  local.serverPath = RoomdPath();
  local.extraArguments = {"--log-level", "warn"};
  return local;
}

TEST(LocalRoomService, FindsARunningService) {
  TestServerOptions options;
  options.listeners = 1;
  TestServer server(options);
  ASSERT_TRUE(server.Start());
  LocalRoomServiceOptions local;
  local.address = server.Address();
  local.serverPath = "/nonexistent/binquake-roomd";  // must not be needed
  const LocalRoomServiceResult result = EnsureLocalRoomService(local);
  EXPECT_EQ(result.status, LocalRoomServiceStatus::AlreadyRunning) << result.message;
  EXPECT_EQ(result.pid, 0);
}

TEST(LocalRoomService, StartsTheServiceWhenNothingAnswersAndTwoPlayersMeet) {
  const LocalRoomServiceOptions local = QuietServiceOnAFreePort();
  ASSERT_FALSE(local.address.empty()) << "no free port";
  const LocalRoomServiceResult result = EnsureLocalRoomService(local);
  ASSERT_EQ(result.status, LocalRoomServiceStatus::Started) << result.message;
  ASSERT_GT(result.pid, 0);

  TestClient ann("Ann");
  TestClient bob("Bob");
  ASSERT_TRUE(ConnectToMaster(ann, local.address));
  ASSERT_TRUE(ConnectToMaster(bob, local.address));
  EXPECT_TRUE(MeetInRoom(ann, bob, "LOCAL"));

  // A second window finds the first one's service instead of starting another.
  EXPECT_EQ(EnsureLocalRoomService(local).status, LocalRoomServiceStatus::AlreadyRunning);

  EXPECT_EQ(process::StopAndWait(result.pid, SIGTERM), 0) << "the service ends cleanly on SIGTERM";
}

// What the process's descriptors refer to, as /proc shows them (paths, "socket:[inode]", ...).
std::set<std::string> OpenTargets(pid_t pid) {
  std::set<std::string> targets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    auto target = std::filesystem::read_symlink(entry.path(), unreadable);
    if (!unreadable) targets.insert(target.string());
  }
  return targets;
}

TEST(LocalRoomService, TheStartedServiceHoldsNoneOfTheGamesFilesOrSockets) {
  // A file and a socket of the game, opened without close-on-exec (as libraries do).
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("binquake-inherited-" + std::to_string(getpid()) + ".txt");
  const int fileFd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fileFd, 0);
  const int socketFd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(socketFd, 0);
  struct stat socketStat {};
  ASSERT_EQ(fstat(socketFd, &socketStat), 0);
  const std::string socketTarget = "socket:[" + std::to_string(socketStat.st_ino) + "]";
  ASSERT_TRUE(OpenTargets(getpid()).count(socketTarget));

  const LocalRoomServiceOptions local = QuietServiceOnAFreePort();
  ASSERT_FALSE(local.address.empty()) << "no free port";
  const LocalRoomServiceResult result = EnsureLocalRoomService(local);
  ASSERT_EQ(result.status, LocalRoomServiceStatus::Started) << result.message;
  ASSERT_GT(result.pid, 0);

  const std::set<std::string> inChild = OpenTargets(result.pid);
  EXPECT_FALSE(inChild.empty());  // /proc was readable: the service has its own sockets
  EXPECT_FALSE(inChild.count(std::filesystem::canonical(file).string())) << "the game's file is open in the service";
  EXPECT_FALSE(inChild.count(socketTarget)) << "the game's socket is open in the service";

  EXPECT_EQ(process::StopAndWait(result.pid, SIGTERM), 0) << "the service ends cleanly on SIGTERM";
  close(socketFd);
  close(fileFd);
  std::filesystem::remove(file);
}

TEST(LocalRoomService, StartsNothingForAddressesOffThisMachineOrWithoutAProgram) {
  // The address is checked before any probe, so nothing is sent off this machine.
  LocalRoomServiceOptions remote;
  remote.address = "192.0.2.1:5070";
  EXPECT_EQ(EnsureLocalRoomService(remote).status, LocalRoomServiceStatus::NotLocal);
  remote.address = "not-an-ip:5070";
  EXPECT_EQ(EnsureLocalRoomService(remote).status, LocalRoomServiceStatus::BadAddress);

  const std::uint16_t port = process::FreeUdpPort();
  LocalRoomServiceOptions missing;
  missing.address = "127.0.0.1:" + std::to_string(port);
  missing.serverPath = "/nonexistent/binquake-roomd";
  EXPECT_EQ(EnsureLocalRoomService(missing).status, LocalRoomServiceStatus::NotFound);
}

// Where the game looks for the service, from where the game itself is: beside it when
// installed, in the build tree's apps/<program>/ folders otherwise; a file that cannot run is
// not taken.
TEST(LocalRoomService, FindsTheProgramFromTheGamesOwnFolder) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("bq-find-roomd-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  const auto place = [&](const std::string& relative, bool executable) {
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, executable ? 0755 : 0644);
    ASSERT_GE(fd, 0) << file;
    close(fd);
  };
  place("installed/bin/binquake-roomd", true);
  place("build/apps/binquake-roomd/binquake-roomd", true);
  place("both/apps/binquake/binquake-roomd", true);
  place("both/apps/binquake-roomd/binquake-roomd", true);
  place("plain/bin/binquake-roomd", false);

  struct Case {
    const char* game;
    const char* expected;  // "" : not found
  };
  const Case cases[] = {
      {"installed/bin/binquake", "installed/bin/binquake-roomd"},
      {"build/apps/binquake/binquake", "build/apps/binquake/../binquake-roomd/binquake-roomd"},
      {"both/apps/binquake/binquake", "both/apps/binquake/binquake-roomd"},  // beside wins
      {"plain/bin/binquake", ""},
      {"nowhere/binquake", ""},
  };
  for (const Case& c : cases) {
    if (std::string(c.game) != "nowhere/binquake") place(c.game, true);
    const std::string expected = *c.expected ? (root / c.expected).string() : "";
    EXPECT_EQ(FindRoomServiceBinary((root / c.game).string()), expected) << c.game;
  }
  EXPECT_EQ(FindRoomServiceBinary("binquake"), "");  // no folder at all
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace roomservice::testing
