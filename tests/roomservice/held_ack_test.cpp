// Held acknowledgements in the listeners' batched socket layer: an acknowledgement-only
// datagram waits for the next datagram to the same ENet peer and rides in front of its
// commands under its header, or goes out alone by its deadline; nothing else is held, and
// what cannot be merged goes out unchanged. The datagrams are built by hand as ENet lays
// them out, and the merged ones are read back command by command as ENet reads them.

#include <gtest/gtest.h>

#include <enet/enet.h>
#include <poll.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "roomservice/server/DatagramBatch.h"
#include "support/LoopbackSocket.h"

namespace roomservice::server {
namespace {

namespace batch = datagram_batch;

using Bytes = std::vector<unsigned char>;

std::uint64_t fakeNowUs = 0;
std::uint64_t FakeNowUs() { return fakeNowUs; }

void Put16(Bytes& bytes, std::uint16_t value) {
  const std::uint16_t network = ENET_HOST_TO_NET_16(value);
  const auto* raw = reinterpret_cast<const unsigned char*>(&network);
  bytes.insert(bytes.end(), raw, raw + 2);
}

std::uint16_t Get16(const Bytes& bytes, std::size_t at) {
  std::uint16_t network = 0;
  std::memcpy(&network, bytes.data() + at, 2);
  return ENET_NET_TO_HOST_16(network);
}

constexpr std::uint16_t SESSION = 2 << ENET_PROTOCOL_HEADER_SESSION_SHIFT;

// Acknowledgements only: ENet's short header (no sent time), then one command per sequence.
Bytes AckDatagram(std::uint16_t peerId, const std::vector<std::uint16_t>& sequences) {
  Bytes bytes;
  Put16(bytes, peerId | SESSION);
  for (std::uint16_t sequence : sequences) {
    bytes.push_back(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE);
    bytes.push_back(0);             // channel
    Put16(bytes, 0);                // the acknowledgement's own sequence number
    Put16(bytes, sequence);         // the command it acknowledges
    Put16(bytes, 1000 + sequence);  // that command's sent time
  }
  return bytes;
}

// A reliable message: the header with its sent time, one send command and its payload.
Bytes ReliableDatagram(std::uint16_t peerId, std::uint16_t sentTime, const std::string& payload) {
  Bytes bytes;
  Put16(bytes, peerId | SESSION | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
  Put16(bytes, sentTime);
  bytes.push_back(static_cast<unsigned char>(ENET_PROTOCOL_COMMAND_SEND_RELIABLE) |
                  ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
  bytes.push_back(1);  // channel
  Put16(bytes, 7);     // reliable sequence number
  Put16(bytes, static_cast<std::uint16_t>(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

struct Command {
  std::uint8_t type = 0;
  Bytes bytes;  // the whole command, with a send's payload
};

// Reads a datagram as ENet's receive does: the header (its length by the sent-time flag),
// then commands by their sizes, a send command followed by its payload.
std::vector<Command> Commands(const Bytes& datagram) {
  std::vector<Command> commands;
  std::size_t at = Get16(datagram, 0) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
  while (at < datagram.size()) {
    const std::uint8_t type = datagram[at] & ENET_PROTOCOL_COMMAND_MASK;
    std::size_t size = enet_protocol_command_size(datagram[at]);
    EXPECT_GT(size, 0u) << "unknown command at " << at;
    if (size == 0) break;
    if (type == ENET_PROTOCOL_COMMAND_SEND_RELIABLE) size += Get16(datagram, at + 4);
    EXPECT_LE(at + size, datagram.size()) << "command runs past the datagram";
    if (at + size > datagram.size()) break;
    commands.push_back({type, Bytes(datagram.begin() + at, datagram.begin() + at + size)});
    at += size;
  }
  return commands;
}

class HeldAckTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t HOLD_MS = 20;
  // Round trip 10 ms, variance 20 ms: it resends after 90 ms, so a hold may take 20 ms.
  static constexpr std::uint16_t STEADY_PEER = 5;
  static constexpr std::uint16_t STILL_PEER = 6;  // variance 0: it resends after the round trip, no hold

  void SetUp() override {
    ASSERT_EQ(enet_initialize(), 0);
    for (ENetSocket* socket : {&batched, &plain}) ASSERT_NO_FATAL_FAILURE(testing::OpenLoopbackSocket(socket));
    enet_socket_get_address(plain, &plainAddress);
    // A host as the layer sees it: its peer slots. Two peers of one remote host (one
    // address), told apart by the peer id in the header.
    host = std::make_unique<ENetHost>();
    std::memset(host.get(), 0, sizeof(ENetHost));
    peers = std::make_unique<ENetPeer[]>(3);
    std::memset(peers.get(), 0, 3 * sizeof(ENetPeer));
    const std::uint16_t ids[3] = {99, STEADY_PEER, STILL_PEER};
    const std::uint32_t variances[3] = {20, 20, 0};
    for (int slot = 0; slot < 3; ++slot) {
      peers[slot].address = plainAddress;
      peers[slot].outgoingPeerID = ids[slot];
      peers[slot].roundTripTime = 10;
      peers[slot].roundTripTimeVariance = variances[slot];
      peers[slot].connectID = 77;
      peers[slot].mtu = 1400;
      peers[slot].state = ENET_PEER_STATE_CONNECTED;
      peers[slot].lastReceiveTime = 1;  // its round trip measured
    }
    host->peers = peers.get();
    host->peerCount = 3;
    fakeNowUs = 1'000'000;
    batch::Options options;
    options.host = host.get();
    options.ackHoldMs = HOLD_MS;
    options.nowUs = &FakeNowUs;
    batch::Register(batched, options);
  }
  void TearDown() override {
    batch::Release(batched);
    enet_socket_destroy(batched);
    enet_socket_destroy(plain);
    enet_deinitialize();
  }

  void SendFromServer(const Bytes& datagram) {
    // ENet hands a datagram over as its header and its commands.
    const std::size_t split = std::min<std::size_t>(2, datagram.size());
    ENetBuffer parts[2] = {{const_cast<unsigned char*>(datagram.data()), split},
                           {const_cast<unsigned char*>(datagram.data()) + split, datagram.size() - split}};
    ASSERT_EQ(enet_socket_send(batched, &plainAddress, parts, 2), static_cast<int>(datagram.size()));
  }
  // What reached the client's socket, datagram by datagram.
  std::vector<Bytes> Arrived() {
    std::vector<Bytes> arrived;
    while (true) {
      pollfd readable{plain, POLLIN, 0};
      if (poll(&readable, 1, 50) <= 0) return arrived;
      unsigned char data[ENET_PROTOCOL_MAXIMUM_MTU];
      ENetBuffer buffer{data, sizeof(data)};
      const int length = enet_socket_receive(plain, nullptr, &buffer, 1);
      if (length <= 0) return arrived;
      arrived.emplace_back(data, data + length);
    }
  }

  ENetSocket batched = ENET_SOCKET_NULL;
  ENetSocket plain = ENET_SOCKET_NULL;
  ENetAddress plainAddress{};
  std::unique_ptr<ENetHost> host;
  std::unique_ptr<ENetPeer[]> peers;
};

TEST_F(HeldAckTest, AcknowledgementsRideInFrontOfTheNextDatagramToTheirPeer) {
  const Bytes first = AckDatagram(STEADY_PEER, {11});
  const Bytes second = AckDatagram(STEADY_PEER, {12, 13});
  const Bytes message = ReliableDatagram(STEADY_PEER, 4321, "the relay");
  SendFromServer(first);
  batch::EndRound(batched);
  SendFromServer(second);  // the next round's: waits with the first
  batch::EndRound(batched);
  EXPECT_TRUE(Arrived().empty()) << "an acknowledgement went out before its deadline";
  EXPECT_GT(batch::MsUntilAckDue(batched), 0);

  fakeNowUs += 5'000;
  SendFromServer(message);
  batch::EndRound(batched);
  const std::vector<Bytes> arrived = Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  const Bytes& merged = arrived[0];
  EXPECT_EQ(merged.size(), message.size() + 3 * sizeof(ENetProtocolAcknowledge));
  // The message's own header: its peer, session, flags and sent time.
  EXPECT_EQ(Get16(merged, 0), Get16(message, 0));
  EXPECT_EQ(Get16(merged, 2), 4321);
  const std::vector<Command> commands = Commands(merged);
  ASSERT_EQ(commands.size(), 4u);
  EXPECT_EQ(commands[0].bytes, Bytes(first.begin() + 2, first.end()));
  EXPECT_EQ(commands[1].bytes, Bytes(second.begin() + 2, second.begin() + 10));
  EXPECT_EQ(commands[2].bytes, Bytes(second.begin() + 10, second.end()));
  EXPECT_EQ(commands[3].type, ENET_PROTOCOL_COMMAND_SEND_RELIABLE);
  EXPECT_EQ(commands[3].bytes, Bytes(message.begin() + 4, message.end()));

  EXPECT_EQ(batch::MsUntilAckDue(batched), -1);
  const batch::AckStats stats = batch::AckStatsOf(batched);
  EXPECT_EQ(stats.merged, 1u);
  EXPECT_EQ(stats.deadline, 0u);
}

TEST_F(HeldAckTest, AHeldAcknowledgementGoesOutAloneByItsDeadline) {
  const Bytes ack = AckDatagram(STEADY_PEER, {21});
  SendFromServer(ack);
  batch::EndRound(batched);
  EXPECT_EQ(batch::MsUntilAckDue(batched), static_cast<int>(HOLD_MS));
  // Rounds before the deadline keep it; the round that the next wait of whole
  // milliseconds would carry past the deadline sends it, unchanged.
  fakeNowUs += (HOLD_MS - 2) * 1000;
  EXPECT_EQ(batch::MsUntilAckDue(batched), 2);
  batch::EndRound(batched);
  EXPECT_TRUE(Arrived().empty());
  fakeNowUs += 1500;
  batch::EndRound(batched);
  EXPECT_EQ(Arrived(), std::vector<Bytes>{ack});
  EXPECT_EQ(batch::MsUntilAckDue(batched), -1);
  EXPECT_EQ(batch::AckStatsOf(batched).deadline, 1u);

  // A flush (the listener closing) sends whatever is held.
  SendFromServer(ack);
  batch::Flush(batched);
  EXPECT_EQ(Arrived(), std::vector<Bytes>{ack});
}

TEST_F(HeldAckTest, WhatCannotWaitOrMergeGoesOutUnchanged) {
  struct Case {
    const char* what;
    Bytes held;  // empty: nothing held before
    Bytes sent;
    std::vector<Bytes> expected;  // at the round's end, in order
  };
  const Bytes steadyAck = AckDatagram(STEADY_PEER, {31});
  Bytes compressed = ReliableDatagram(STEADY_PEER, 9, "x");
  compressed[0] |= ENET_PROTOCOL_HEADER_FLAG_COMPRESSED >> 8;
  const Bytes large = ReliableDatagram(STEADY_PEER, 9, std::string(1400 - 10, 'y'));
  const Bytes otherPeers = ReliableDatagram(STILL_PEER, 9, "z");
  const std::vector<Case> cases = {
      {"a peer whose round trip does not vary", {}, AckDatagram(STILL_PEER, {1}), {AckDatagram(STILL_PEER, {1})}},
      {"a peer not in the host's slots", {}, AckDatagram(42, {1}), {AckDatagram(42, {1})}},
      {"a datagram with more than acknowledgements",
       {},
       ReliableDatagram(STEADY_PEER, 9, "m"),
       {ReliableDatagram(STEADY_PEER, 9, "m")}},
      {"a compressed datagram after a held acknowledgement", steadyAck, compressed, {steadyAck, compressed}},
      {"a datagram that leaves no room within the peer's MTU", steadyAck, large, {steadyAck, large}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    if (!test.held.empty()) {
      SendFromServer(test.held);
      batch::EndRound(batched);
      ASSERT_TRUE(Arrived().empty());
    }
    SendFromServer(test.sent);
    batch::EndRound(batched);
    EXPECT_EQ(Arrived(), test.expected);
    EXPECT_EQ(batch::MsUntilAckDue(batched), -1);
  }
  // Another peer of the same remote host does not carry this one's acknowledgements.
  SendFromServer(steadyAck);
  SendFromServer(otherPeers);
  batch::EndRound(batched);
  EXPECT_EQ(Arrived(), std::vector<Bytes>{otherPeers});
  batch::Flush(batched);
  EXPECT_EQ(Arrived(), std::vector<Bytes>{steadyAck});
}

TEST_F(HeldAckTest, NothingIsHeldForAPeerThatIsNotConnectedOrNotYetMeasured) {
  // A late acknowledgement of the handshake or of a disconnect makes the peer resend it,
  // and a resent disconnect may reach the slot's next connection from the same address.
  struct Case {
    const char* what;
    ENetPeerState state;
    enet_uint32 lastReceiveTime;
  };
  const Bytes ack = AckDatagram(STEADY_PEER, {41});
  for (const Case& test : std::vector<Case>{
           {"connecting", ENET_PEER_STATE_ACKNOWLEDGING_CONNECT, 1},
           {"connected, no acknowledgement from it yet", ENET_PEER_STATE_CONNECTED, 0},
           {"acknowledging its disconnect", ENET_PEER_STATE_ACKNOWLEDGING_DISCONNECT, 1},
           {"closed once its disconnect is acknowledged", ENET_PEER_STATE_ZOMBIE, 1},
           {"disconnecting", ENET_PEER_STATE_DISCONNECTING, 1},
       }) {
    SCOPED_TRACE(test.what);
    peers[1].state = test.state;
    peers[1].lastReceiveTime = test.lastReceiveTime;
    SendFromServer(ack);
    EXPECT_EQ(batch::MsUntilAckDue(batched), -1);
    batch::EndRound(batched);
    EXPECT_EQ(Arrived(), std::vector<Bytes>{ack});
  }
  EXPECT_EQ(batch::AckStatsOf(batched).held, 0u);
}

TEST_F(HeldAckTest, TheAcknowledgementOfADisconnectLeavesInADatagramOfItsOwn) {
  // A client that hangs up forgets the commands it had in flight; on an acknowledgement of
  // one of them ENet drops the rest of the datagram. Had the acknowledgement of its
  // disconnect ridden behind one, the client would wait for it until it gave up.
  const Bytes ping = AckDatagram(STEADY_PEER, {51});
  const Bytes disconnect = AckDatagram(STEADY_PEER, {52});
  SendFromServer(ping);
  batch::EndRound(batched);
  ASSERT_TRUE(Arrived().empty());
  peers[1].state = ENET_PEER_STATE_ZOMBIE;
  SendFromServer(disconnect);
  batch::EndRound(batched);
  EXPECT_EQ(Arrived(), (std::vector<Bytes>{ping, disconnect}));
  EXPECT_EQ(batch::MsUntilAckDue(batched), -1);
}

TEST_F(HeldAckTest, APeersEstimateStartsFromItsFirstMeasuredRoundTripNotENetsDefault) {
  // The handshake's reply carries the acknowledgement of the connect while ENet's figures
  // for the peer are still its defaults (half a second, no variance). The remote end's own
  // estimate starts from its first sample, a millisecond or two on loopback, and it resends
  // after a few milliseconds: the bound must come from the measured round trip.
  ENetPeer& peer = peers[1];
  peer.state = ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
  peer.lastReceiveTime = 0;
  peer.roundTripTime = ENET_PEER_DEFAULT_ROUND_TRIP_TIME;
  peer.roundTripTimeVariance = 0;
  Bytes verify = AckDatagram(STEADY_PEER, {1});  // the connect's acknowledgement, then the reply
  const Bytes reply = ReliableDatagram(STEADY_PEER, 9, "verify");
  verify.insert(verify.end(), reply.begin() + 4, reply.end());
  verify[0] |= ENET_PROTOCOL_HEADER_FLAG_SENT_TIME >> 8;
  verify.insert(verify.begin() + 2, {0, 9});
  SendFromServer(verify);
  batch::EndRound(batched);
  ASSERT_EQ(Arrived().size(), 1u);

  peer.state = ENET_PEER_STATE_CONNECTED;
  peer.lastReceiveTime = 1;
  peer.roundTripTime = 2;  // ENet's first sample, and half of it plus one as its variance
  peer.roundTripTimeVariance = 1;
  SendFromServer(AckDatagram(STEADY_PEER, {2}));
  // The peer resends after 2 + 4 * 1 ms: a quarter of the 4 ms above the path is 1 ms.
  EXPECT_LE(batch::MsUntilAckDue(batched), 1);
  batch::Flush(batched);
  Arrived();
}

TEST(AckHoldBound, TakesAQuarterOfWhatThePeersResendTimeLeavesAboveThePathAndNoMoreThanTheLimit) {
  struct Case {
    batch::RoundTripEstimate peers;
    std::uint32_t path, limit, expected;
  };
  for (const Case& test : std::vector<Case>{{{10, 20}, 10, 20, 20},
                                            {{10, 100}, 10, 20, 20},
                                            {{10, 10}, 10, 20, 10},
                                            {{10, 2}, 10, 20, 2},
                                            {{10, 0}, 10, 20, 0},
                                            {{10, 2}, 20, 20, 0},  // the path got slower than the peer thinks
                                            {{4, 1}, 2, 20, 1},
                                            {{40, 20}, 40, 0, 0}}) {
    EXPECT_EQ(batch::AckHoldBoundMs(test.peers, test.path, test.limit), test.expected)
        << "peer's estimate " << test.peers.roundTrip << " +- " << test.peers.variance << ", path " << test.path
        << ", limit " << test.limit;
  }
}

TEST(AckHoldBound, APeersEstimateSettlesOnASteadyPathAndGrowsWithHolds) {
  // ENet's estimator: without holds its variance decays and nothing is left to hold; held
  // acknowledgements raise its round trip and variance, and so the room for the next hold.
  const batch::RoundTripEstimate connected{40, 20};  // as ENet starts it from the handshake
  batch::RoundTripEstimate steady = connected;
  for (int sample = 0; sample < 30; ++sample) steady.Add(40);
  EXPECT_EQ(steady.roundTrip, 40u);
  EXPECT_LE(steady.variance, 3u);
  EXPECT_LE(batch::AckHoldBoundMs(steady, 40, 50), 3u);
  batch::RoundTripEstimate held = connected;
  for (int sample = 0; sample < 30; ++sample) held.Add(40 + batch::AckHoldBoundMs(held, 40, 50));
  EXPECT_GT(held.roundTrip, steady.roundTrip);
  EXPECT_GT(batch::AckHoldBoundMs(held, 40, 50), batch::AckHoldBoundMs(steady, 40, 50));
  // Each hold stayed below the estimate's resend time, however it grew.
  batch::RoundTripEstimate check = connected;
  for (int sample = 0; sample < 50; ++sample) {
    const std::uint32_t hold = batch::AckHoldBoundMs(check, 40, 50);
    EXPECT_LT(40 + hold, check.roundTrip + 4 * check.variance) << "sample " << sample;
    check.Add(40 + hold);
  }
}

}  // namespace
}  // namespace roomservice::server
