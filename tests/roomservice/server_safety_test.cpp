// Hostile input against a real binquake-roomd: malformed and oversized messages are answered
// with errors while the server goes on; floods disconnect the flooder with its cause; names
// with control characters and forged tickets are refused. What a player may do inside a
// room is room_rights_test.cpp's, in-process.

#include <gtest/gtest.h>

#include <ostream>

#include "roomservice/protocol/ReturnCode.h"
#include "support/RawClient.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace roomservice::testing {
namespace {

using protocol::ReturnCode;
using Bytes = std::vector<std::uint8_t>;

class ServerSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()) << server.ReadLog(); }

  // The server still serves a normal player from start to room.
  void ExpectServerStillServes() {
    TestClient probe("Probe");
    ASSERT_TRUE(ConnectToMaster(probe, server.Address()));
    ASSERT_TRUE(probe.client.CreateRoom(""));
    ASSERT_TRUE(ServiceUntil({&probe}, [&] { return probe.client.InRoom(); }));
  }

  TestServer server;
};

Bytes Concat(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

struct MalformedCase {
  const char* name;
  Bytes bytes;
  ReturnCode code;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const MalformedCase& testCase, std::ostream* out) { *out << testCase.name; }

class MalformedMessageTest : public ServerSafetyTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedMessageTest, IsAnsweredWithAnErrorAndTheServerGoesOn) {
  const MalformedCase& testCase = GetParam();
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server.Port()));
  ASSERT_TRUE(raw.SendBytes(testCase.bytes));
  std::optional<protocol::ErrorReply> error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error) << testCase.name;
  EXPECT_EQ(error->code, static_cast<short>(testCase.code)) << error->message;
  EXPECT_FALSE(error->message.empty());
  // The same connection is still usable.
  protocol::Authenticate hello;
  hello.requestId = 5;
  hello.appId = "binquake-test";
  ASSERT_TRUE(raw.Send(hello));
  std::optional<protocol::AuthenticateReply> reply = raw.ReceiveType<protocol::AuthenticateReply>();
  ASSERT_TRUE(reply) << testCase.name;
  EXPECT_EQ(reply->requestId, 5u);
  ExpectServerStillServes();
}

const Bytes VALID_JOIN_LOBBY = protocol::Encode(protocol::JoinLobby{3});

INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedMessageTest,
    ::testing::Values(
        MalformedCase{"Garbage", {0xde, 0xad, 0xbe, 0xef, 0x01}, ReturnCode::InvalidMessage},
        MalformedCase{"NotAnArray", {0x2a}, ReturnCode::InvalidMessage},
        MalformedCase{"EmptyArray", {0x90}, ReturnCode::InvalidMessage},
        MalformedCase{"UnknownType", {0x92, 0xcc, 0xc8, 0x01}, ReturnCode::InvalidMessage},
        // JoinLobby with its request id cut off.
        MalformedCase{"Truncated", Bytes(VALID_JOIN_LOBBY.begin(), VALID_JOIN_LOBBY.end() - 1),
                      ReturnCode::InvalidMessage},
        MalformedCase{"TrailingBytes", Concat(VALID_JOIN_LOBBY, {0xc0}), ReturnCode::InvalidMessage},
        // [JoinLobby, "three"]: a string where a request id belongs.
        MalformedCase{"WrongFieldType", {0x92, 0x02, 0xa5, 't', 'h', 'r', 'e', 'e'}, ReturnCode::InvalidMessage},
        MalformedCase{"ExtraField", {0x93, 0x02, 0x03, 0x04}, ReturnCode::InvalidMessage},
        // An array header claiming four billion elements in a few bytes.
        MalformedCase{"HugeDeclaredArray", {0xdd, 0xff, 0xff, 0xff, 0xff, 0x01}, ReturnCode::InvalidMessage},
        // [SetNickname, 1, <invalid UTF-8>]
        MalformedCase{"InvalidUtf8", {0x93, 0x0a, 0x01, 0xa2, 0xc3, 0x28}, ReturnCode::InvalidMessage},
        // A server-to-client message sent by a client.
        MalformedCase{"ServerMessageFromClient", protocol::Encode(protocol::MasterChanged{1}), ReturnCode::NotAllowed},
        // A room operation before any room.
        MalformedCase{"RoomOperationOutsideRoom", protocol::Encode(protocol::RaiseEvent{2, {}, Value(1)}),
                      ReturnCode::NotAllowed},
        // Above the server's 4 KiB message limit, below ENet's.
        MalformedCase{"Oversized", Concat({0x92, 0x0a}, Bytes(6000, 0xc0)), ReturnCode::MessageTooLarge}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST_F(ServerSafetyTest, DeeplyNestedValueIsRefused) {
  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(server.Port()));
  ASSERT_TRUE(raw.Connect(server.Port()));
  ASSERT_TRUE(raw.Send(RawJoin(raw, protocol::JoinMode::Create, "NESTED")));
  ASSERT_TRUE(raw.ReceiveType<protocol::GameJoined>());
  Value nested(1);
  for (int depth = 0; depth < 10; ++depth) nested = Value(ValueArray{nested});
  ASSERT_TRUE(raw.Send(protocol::RaiseEvent{2, protocol::Receivers::All, nested}));
  std::optional<protocol::ErrorReply> error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<short>(ReturnCode::InvalidMessage));
  // A normal event still goes through afterwards.
  ASSERT_TRUE(raw.Send(protocol::RaiseEvent{2, protocol::Receivers::All, Value(1)}));
  EXPECT_TRUE(raw.ReceiveType<protocol::EventRelay>());
}

TEST_F(ServerSafetyTest, PacketBeyondTheWireLimitIsDroppedAndTheServerGoesOn) {
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server.Port()));
  raw.SendBytes(Bytes(200 * 1024, 0x90));
  ExpectServerStillServes();
}

TEST_F(ServerSafetyTest, FloodingRawClientIsDisconnectedForTheOperationLimit) {
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server.Port()));
  for (int index = 0; index < 600 && raw.IsConnected(); ++index) raw.Send(protocol::JoinLobby{1});
  ASSERT_TRUE(raw.WaitForDisconnect());
  EXPECT_EQ(raw.disconnectData, static_cast<std::uint32_t>(protocol::DisconnectReason::OperationLimit));
  ExpectServerStillServes();
}

TEST_F(ServerSafetyTest, FloodingPlayerGetsTheOperationLimitCauseAndOthersStay) {
  TestClient ann("Ann");
  TestClient bob("Bob");
  ASSERT_TRUE(ConnectToMaster(ann, server.Address()));
  ASSERT_TRUE(ConnectToMaster(bob, server.Address()));
  ASSERT_TRUE(MeetInRoom(ann, bob, "FLOOD"));
  for (int index = 0; index < 600; ++index) bob.client.RaiseEvent(1, Value(index));
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return !bob.listener.disconnects.empty(); }));
  EXPECT_EQ(bob.listener.disconnects.front(), DisconnectCause::DisconnectByOperationLimit);
  ASSERT_TRUE(ServiceUntil({&ann, &bob}, [&] { return ann.listener.Saw("OnPlayerLeftRoom 2"); }));
  EXPECT_TRUE(ann.client.InRoom());
}

struct ControlCharacterCase {
  const char* name;
  std::string text;
};

class ControlCharacterTest : public ServerSafetyTest, public ::testing::WithParamInterface<ControlCharacterCase> {};

// Names with control characters would act on the terminals and screens that show them.
TEST_P(ControlCharacterTest, RoomNamesAndNicknamesWithThemAreRefused) {
  const std::string text = "A" + GetParam().text + "B";
  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(server.Port()));
  ASSERT_TRUE(raw.Connect(server.Port()));
  ASSERT_TRUE(raw.Send(RawJoin(raw, protocol::JoinMode::Create, text)));
  std::optional<protocol::ErrorReply> error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<short>(ReturnCode::InvalidArgument));

  ASSERT_TRUE(raw.Send(RawJoin(raw, protocol::JoinMode::Create, "PLAIN")));
  ASSERT_TRUE(raw.ReceiveType<protocol::GameJoined>());
  ASSERT_TRUE(raw.Send(protocol::SetNickname{6, text}));
  error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<short>(ReturnCode::InvalidArgument));
  EXPECT_FALSE(raw.ReceiveType<protocol::NicknameChanged>(100));
}

INSTANTIATE_TEST_SUITE_P(Names, ControlCharacterTest,
                         ::testing::Values(ControlCharacterCase{"Bell", "\x07"}, ControlCharacterCase{"Delete", "\x7f"},
                                           // C1: U+0085 (next line) and U+009B (control sequence introducer).
                                           ControlCharacterCase{"NextLine", "\xc2\x85"},
                                           ControlCharacterCase{"ControlSequenceIntroducer", "\xc2\x9b"}),
                         [](const ::testing::TestParamInfo<ControlCharacterCase>& info) { return info.param.name; });

TEST_F(ServerSafetyTest, NamesWithCharactersNextToTheControlRangeAreTaken) {
  RawClient raw;
  ASSERT_TRUE(raw.Authenticate(server.Port()));
  ASSERT_TRUE(raw.Connect(server.Port()));
  // U+00A0 (0xC2 0xA0) has the lead byte of the C1 range but is a printable space.
  ASSERT_TRUE(raw.Send(RawJoin(raw, protocol::JoinMode::Create,
                               "Caf\xc3\xa9\xc2\xa0"
                               "Bin")));
  EXPECT_TRUE(raw.ReceiveType<protocol::GameJoined>());
}

TEST_F(ServerSafetyTest, ForgedTicketCannotJoinAGame) {
  RawClient raw;
  ASSERT_TRUE(raw.Connect(server.Port()));
  raw.ticket = "0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(raw.Send(RawJoin(raw, protocol::JoinMode::Create, "FORGED")));
  std::optional<protocol::ErrorReply> error = raw.ReceiveType<protocol::ErrorReply>();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, static_cast<short>(ReturnCode::InvalidAuthentication));
}

}  // namespace
}  // namespace roomservice::testing
