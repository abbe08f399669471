// A room client's tape: a client that records its run with a real binquake-roomd, played back
// by a fresh client with no server, gives the same states, callbacks and smoothed poses at the
// same Service() calls, as long as it is asked the same things; and a playback asked for what it
// never recorded says it went another way.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "roomservice/client/RoomTape.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

// What Ann does, decided from what her client shows (so a playback does the same at the same
// call), and what she sees after each Service(): one line a call.
struct Ann {
  bool created = false;
  std::size_t callsSeen = 0;

  void Act(TestClient& ann, const std::string& address) {
    if (ann.client.State() == ClientState::PeerCreated) ann.client.ConnectUsingSettings(TestSettings(address));
    if (ann.client.State() == ClientState::ConnectedToMasterServer && !created) {
      created = true;
      ann.client.CreateRoom("TAPE", RoomOptions{2});
    }
  }

  std::string Seen(TestClient& ann) {
    std::string line = ClientStateName(ann.client.State());
    for (; callsSeen < ann.listener.calls.size(); ++callsSeen) line += " | " + ann.listener.calls[callsSeen];
    if (const Room* room = ann.client.CurrentRoom()) line += fmt::format(" | players {}", room->PlayerCount());
    for (const NetworkObject& object : ann.listener.instantiated) {
      if (auto pose = ann.client.ObjectPose(object.viewId))
        line += fmt::format(" | pose {:.4f} {:.4f} {:.3f}", pose->position.x, pose->position.y, pose->rotation);
    }
    return line;
  }
};

TEST(RoomTapeTest, APlaybackOfARecordedRunSeesWhatTheRunSawWithNoServer) {
  TestServer server;
  ASSERT_TRUE(server.Start()) << server.ReadLog();
  RoomTape tape(RoomTape::Mode::Record);
  std::vector<std::string> recorded;
  {
    TestClient ann("Ann");
    TestClient bob("Bob");
    ann.client.UseTape(&tape);
    Ann plan;
    int bobObject = 0;
    int bobMoves = 0;
    bool bobJoining = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Bob joins Ann's room, says something, and moves a piece of his for a while, then takes it away.
    while (!ann.listener.Saw("OnDestroy " + std::to_string(bobObject)) || bobObject == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not get to its end";
      plan.Act(ann, server.Address());
      ann.client.Service();
      recorded.push_back(plan.Seen(ann));
      if (bob.client.State() == ClientState::PeerCreated)
        bob.client.ConnectUsingSettings(TestSettings(server.Address()));
      if (!bobJoining && bob.client.State() == ClientState::ConnectedToMasterServer && ann.client.InRoom()) {
        bobJoining = bob.client.JoinRoom("TAPE");
      }
      if (bob.client.InRoom() && bobObject == 0 && ann.listener.Saw("OnPlayerEnteredRoom 2")) {
        bob.client.RaiseEvent(7, Value(std::string("hello")));
        bobObject = bob.client.Instantiate("Bottle", Vec3{0, 4, 0});
      }
      if (bobObject != 0 && bobMoves < 400) {
        ++bobMoves;
        bob.client.SetObjectPose(bobObject, Pose{Vec3{0.01f * bobMoves, 4 - 0.005f * bobMoves, 0}, 0.5f * bobMoves});
        if (bobMoves == 400) bob.client.Destroy(bobObject);
      }
      bob.client.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(ann.listener.Saw("OnJoinedRoom"));
    ASSERT_FALSE(ann.listener.events.empty()) << "Bob's event reached Ann";
  }
  server.Stop();
  ASSERT_FALSE(tape.Diverged());
  ASSERT_FALSE(tape.Events().empty());

  auto played = RoomTape::ForPlaying(tape.ClockSteps(), tape.Events(), tape.Connects(), tape.ResolvedHosts(),
                                     tape.LocalServices());
  ASSERT_TRUE(played);
  TestClient again("Ann");
  again.client.UseTape(&*played);
  Ann plan;
  std::vector<std::string> seen;
  for (std::size_t call = 0; call < recorded.size(); ++call) {
    plan.Act(again, "127.0.0.1:1");  // the address goes nowhere: nothing is sent
    again.client.Service();
    seen.push_back(plan.Seen(again));
  }
  EXPECT_FALSE(played->Diverged());
  ASSERT_EQ(seen.size(), recorded.size());
  for (std::size_t call = 0; call < recorded.size(); ++call) ASSERT_EQ(seen[call], recorded[call]) << "call " << call;
  const bool sawPoses = std::any_of(seen.begin(), seen.end(),
                                    [](const std::string& line) { return line.find("| pose") != std::string::npos; });
  EXPECT_TRUE(sawPoses) << "Bob's piece was followed";

  // One call more than was recorded: the playback has gone past its tape, and says so.
  again.client.Service();
  EXPECT_TRUE(played->Diverged());
}

}  // namespace
}  // namespace roomservice::testing
