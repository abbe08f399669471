// The message codec: every message survives a round trip field for field, and the decoder
// turns any malformed, truncated or random input into a refusal, never a crash.

#include <gtest/gtest.h>

#include <ostream>

#include <random>

#include "roomservice/protocol/MessageCodec.h"

namespace roomservice::protocol {
namespace {

// Checks the codec from both sides: sample messages go through Encode and Decode and must come
// back equal, while damaged or hand-written byte strings must be refused with an error text. The
// table built here feeds the player records and several messages in EveryMessage. That one list
// drives the round trip, truncation and corruption tests, so a sample added there is covered by
// all three. The hand-written inputs are MessagePack arrays whose first element is the message
// type.
Table SampleTable() {
  return {{"playerReady", true}, {"score", 42},
          {"ratio", 0.5},        {"name", "Ann"},
          {"gone", Value()},     {"list", Value(ValueArray{Value(1), Value("two"), Value(ValueArray{Value(false)})})}};
}

// The actor number varies the record: 1 gives "u-1" and false, 2 gives "u-2" and true. GameJoined
// holds both, so a decoder that mixed up list entries would be noticed.
PlayerRecord SamplePlayer(std::int32_t actorNumber) {
  return PlayerRecord{actorNumber, "Ann", "u-" + std::to_string(actorNumber), actorNumber % 2 == 0, SampleTable()};
}

// One filled-in instance of every message type.
std::vector<Message> EveryMessage() {
  // Neighbouring fields mostly differ, so a swapped order shows up in the comparison, and -1
  // exercises a negative number.
  RoomOptionsRecord options{2, true, false, true, 5000, -1};
  // These fractions are exact in binary floating point, so they can be compared for equality after
  // the round trip without a tolerance.
  PoseRecord pose{1000001, 0.25f, -4.5f, 0.0f, 359.5f};
  return {
      Authenticate{1, PROTOCOL_VERSION, AuthRole::MasterServer, "app", "1.2", "eu", "ticket", "Ann"},
      JoinLobby{2},
      LeaveLobby{3},
      CreateRoom{4, "ABCDEF", options},
      JoinRoom{5, "ABCDEF"},
      JoinRandomRoom{6},
      JoinGame{7, PROTOCOL_VERSION, JoinMode::Rejoin, "app", "1.2", "us", "t", "ROOM", options, "Bob", SampleTable(),
               "token"},
      LeaveGame{8, true},
      SetProperties{9, SampleTable()},
      SetNickname{10, "Zoë"},
      SetRoomFlags{11, SetRoomFlags::CHANGE_OPEN, false, true},
      RaiseEvent{2, Receivers::All, Value(ValueArray{Value(1)})},
      RemoteCall{1000001, "OnlineProductCollided", Receivers::Others, {Value(1), Value(2.5), Value(true), Value("s")}},
      Instantiate{"ItemExplodeAnim", pose},
      Destroy{1000001},
      PoseBatch{123456, {pose, PoseRecord{1000002, 1, 2, 3, 4}}},
      LoadScene{2},
      ErrorReply{4, static_cast<std::uint8_t>(MessageType::CreateRoom), 13, "A room with this name already exists"},
      AuthenticateReply{1, "user", "ticket", "eu", "eu/0", {RegionRecord{"eu"}, RegionRecord{"us"}}, "", 0},
      OkReply{2, static_cast<std::uint8_t>(MessageType::JoinLobby)},
      RoomAddress{5, static_cast<std::uint8_t>(MessageType::JoinRoom), "ABCDEF", "game.example", 5072},
      GameJoined{7,
                 true,
                 1,
                 "user",
                 "token",
                 "ROOM",
                 options,
                 1,
                 2,
                 {SamplePlayer(1), SamplePlayer(2)},
                 {ObjectRecord{1, "Bottle", pose}}},
      PlayerJoined{SamplePlayer(3)},
      PlayerLeft{3, true},
      MasterChanged{2},
      PropertiesChanged{2, SampleTable()},
      NicknameChanged{2, "Bob"},
      RoomFlagsChanged{false, false},
      EventRelay{1, 2, Value(ValueArray{Value(-7)})},
      RemoteCallRelay{1, 1000001, "OnlineTriggerEnter", {}},
      Instantiated{ObjectRecord{2, "Can", pose}},
      Destroyed{2000001},
      PoseRelay{1, 99, {pose}},
      SceneLoadRelay{1, 2},
      RoomList{true, {RoomListEntry{"A", 1, 2, true, false}, RoomListEntry{"B", 2, 2, false, true}}},
  };
}

TEST(MessageCodec, EveryMessageRoundTrips) {
  const std::vector<Message> messages = EveryMessage();
  // The variant's size is known at compile time, so a newly added message type fails here until
  // EveryMessage has a sample for it.
  ASSERT_EQ(messages.size(), std::variant_size_v<Message>);  // one sample per alternative
  for (const Message& message : messages) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    DecodeResult decoded = Decode(bytes);
    // Fatal, because the decoded message is only worth comparing once decoding has succeeded.
    ASSERT_TRUE(decoded.ok) << MessageTypeName(TypeOf(message)) << ": " << decoded.error;
    EXPECT_EQ(decoded.message, message) << MessageTypeName(TypeOf(message));
    EXPECT_EQ(decoded.rawType, static_cast<std::uint8_t>(TypeOf(message)));
  }
}

// Found by the fuzz target: whole-numbered floats must stay floats on the wire.
TEST(MessageCodec, ValueTypesSurviveTheRoundTrip) {
  // The list pairs whole-numbered floats such as 2.0 with true integers such as 3, and adds the
  // text "2" and a float inside an array, where a lost type is easiest to miss.
  for (const Value& value : {Value(2.0), Value(-1.0), Value(0.0), Value(3), Value(-3), Value(1.5), Value(true),
                             Value("2"), Value(), Value(ValueArray{Value(4.0)})}) {
    DecodeResult decoded = Decode(Encode(RaiseEvent{1, Receivers::Others, value}));
    ASSERT_TRUE(decoded.ok);
    // A reference into decoded, valid only within this pass of the loop. std::get throws if the
    // message came back as another type.
    const Value& back = std::get<RaiseEvent>(decoded.message).payload;
    // The type is compared separately from the value, so a 2.0 that came back as the integer 2 is
    // reported as a type change.
    EXPECT_EQ(back.GetType(), value.GetType()) << ToDebugString(value);
    EXPECT_EQ(back, value) << ToDebugString(value);
  }
}

TEST(MessageCodec, EveryProperPrefixOfEveryMessageIsRefused) {
  for (const Message& message : EveryMessage()) {
    const std::vector<std::uint8_t> bytes = Encode(message);
    // The full length is left out because it is valid. A three-byte message is therefore tried
    // with 0, 1 and 2 bytes, which includes empty input.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      DecodeResult decoded = Decode(bytes.data(), length);
      EXPECT_FALSE(decoded.ok) << MessageTypeName(TypeOf(message)) << " cut at " << length;
      EXPECT_FALSE(decoded.error.empty());
    }
  }
}

TEST(MessageCodec, KeepsTheRequestIdOfARefusedRequest) {
  // [JoinRoom, 77, 5]: a number where the room name belongs.
  const std::vector<std::uint8_t> bytes = {0x93, 0x05, 0x4d, 0x05};
  DecodeResult decoded = Decode(bytes);
  EXPECT_FALSE(decoded.ok);
  EXPECT_EQ(decoded.rawType, static_cast<std::uint8_t>(MessageType::JoinRoom));
  // The id comes before the faulty field, and 0x4d is 77. Keeping it after a refusal lets an
  // ErrorReply, which carries a request id and type, be matched to the request.
  EXPECT_EQ(decoded.requestId, 77u);
}

// One malformed input. The name labels the generated test, so it must be unique and alphanumeric.
struct RefusalCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const RefusalCase& testCase, std::ostream* out) { *out << testCase.name; }

class MessageCodecRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Refusal alone is not enough: each case must also give a non-empty reason, though its wording is
// left free.
TEST_P(MessageCodecRefusal, RefusesWithAReason) {
  DecodeResult decoded = Decode(GetParam().bytes);
  EXPECT_FALSE(decoded.ok);
  EXPECT_FALSE(decoded.error.empty());
}

// Each row aims at one defect, so keep the rest of its bytes well formed, or the refusal may come
// from something else. In IntegerOutOfRange, 0x92 opens an array of two, 0x0f is Destroy and 0xcf
// announces a 64-bit unsigned integer in big-endian order. The 1 in the third of its eight bytes
// has five bytes after it, hence 2^40.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MessageCodecRefusal,
    ::testing::Values(RefusalCase{"Empty", {}}, RefusalCase{"NotAnArray", {0xc3}},
                      RefusalCase{"TypeNotAnInteger", {0x91, 0xa1, 'x'}}, RefusalCase{"UnknownType", {0x91, 0x63}},
                      // [Destroy, 2^40]: beyond a 32-bit view id.
                      RefusalCase{"IntegerOutOfRange", {0x92, 0x0f, 0xcf, 0, 0, 1, 0, 0, 0, 0, 0}},
                      // [LeaveGame, 1, 1]: an integer where a bool belongs.
                      RefusalCase{"IntegerForBool", {0x93, 0x08, 0x01, 0x01}},
                      // [RaiseEvent, 2, 9, nil]: receivers out of range.
                      RefusalCase{"EnumOutOfRange", {0x94, 0x0c, 0x02, 0x09, 0xc0}},
                      // [SetProperties, 1, {"": 1}]: empty key.
                      RefusalCase{"EmptyTableKey", {0x93, 0x09, 0x01, 0x81, 0xa0, 0x01}},
                      // [SetProperties, 1, {"a": 1, "a": 2}]
                      RefusalCase{"DuplicateTableKey", {0x93, 0x09, 0x01, 0x82, 0xa1, 'a', 0x01, 0xa1, 'a', 0x02}},
                      // [SetProperties, 1, {1: 1}]: key not a string.
                      RefusalCase{"IntegerTableKey", {0x93, 0x09, 0x01, 0x81, 0x01, 0x01}},
                      // [RaiseEvent, 2, 0, <bin 1>]: binary values are not part of the format.
                      RefusalCase{"BinaryValue", {0x94, 0x0c, 0x02, 0x00, 0xc4, 0x01, 0x00}},
                      // [Destroy, 1.5]: a float where an integer belongs.
                      RefusalCase{"FloatForInteger", {0x92, 0x0f, 0xcb, 0x3f, 0xf8, 0, 0, 0, 0, 0, 0}},
                      // [LoadScene, 1] followed by a stray byte.
                      RefusalCase{"TrailingByte", {0x92, 0x11, 0x01, 0xc0}},
                      // A map header claiming 2^32 - 1 entries.
                      RefusalCase{"HugeMapHeader", {0x93, 0x09, 0x01, 0xdf, 0xff, 0xff, 0xff, 0xff}},
                      // A string header claiming 2^32 - 1 bytes.
                      RefusalCase{"HugeStringHeader", {0x93, 0x0a, 0x01, 0xdb, 0xff, 0xff, 0xff, 0xff, 'a'}},
                      // [SetNickname, 1, "\xff"]
                      RefusalCase{"InvalidUtf8", {0x93, 0x0a, 0x01, 0xa1, 0xff}},
                      // [SetNickname, 1, overlong "/"]
                      RefusalCase{"OverlongUtf8", {0x93, 0x0a, 0x01, 0xa2, 0xc0, 0xaf}},
                      // [Instantiate, "a", [1, NaN, 0, 0, 0]]
                      RefusalCase{
                          "NotANumberPose",
                          {0x93, 0x0e, 0xa1, 'a', 0x95, 0x01, 0xcb, 0x7f, 0xf8, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(MessageCodec, RefusesInputBeyondTheSizeLimit) {
  const std::vector<std::uint8_t> bytes = Encode(SetNickname{1, std::string(60, 'a')});
  // The third argument is the size limit, and it is inclusive: a message of exactly that many
  // bytes passes.
  EXPECT_TRUE(Decode(bytes.data(), bytes.size(), bytes.size()).ok);
  DecodeResult decoded = Decode(bytes.data(), bytes.size(), bytes.size() - 1);
  EXPECT_FALSE(decoded.ok);
  // Excess size has its own flag, so a caller can tell it from malformed content.
  EXPECT_TRUE(decoded.tooLarge);
}

TEST(MessageCodec, RefusesStringsBeyondTheirFieldLimit) {
  // The letter takes one byte in UTF-8, so the character count equals the byte count. The limit
  // itself is accepted and one byte more is refused. The test relies on Encode writing the
  // overlong name, so that Decode is what refuses it.
  EXPECT_TRUE(Decode(Encode(SetNickname{1, std::string(MAX_NICKNAME_BYTES, 'a')})).ok);
  EXPECT_FALSE(Decode(Encode(SetNickname{1, std::string(MAX_NICKNAME_BYTES + 1, 'a')})).ok);
}

TEST(MessageCodec, RefusesValuesNestedTooDeeply) {
  Value nested(1);
  // Each pass wraps the value in one more array, and the innermost number does not count as a
  // level. With a limit of 2, [[1]] would pass and [[[1]]] would be refused.
  for (std::size_t depth = 0; depth < MAX_VALUE_DEPTH; ++depth) nested = Value(ValueArray{nested});
  EXPECT_TRUE(Decode(Encode(RaiseEvent{1, Receivers::Others, nested})).ok);
  nested = Value(ValueArray{nested});
  EXPECT_FALSE(Decode(Encode(RaiseEvent{1, Receivers::Others, nested})).ok);
}

// Random bytes, and valid messages with random bytes flipped: the decoder must refuse or
// accept without crashing, and whatever it accepts must encode again.
TEST(MessageCodec, SurvivesRandomAndCorruptedInput) {
  // The fixed seed repeats the same inputs on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20240601);
  // The distribution uses int because the standard does not allow 8-bit types there; the results
  // are cast down where they are used.
  std::uniform_int_distribution<int> byte(0, 255);
  const std::vector<Message> samples = EveryMessage();
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> bytes;
    // Even rounds use pure noise of 0 to 63 bytes. Odd rounds start from a valid message, which
    // gets past the first checks far more often.
    if (round % 2 == 0) {
      bytes.resize(static_cast<std::size_t>(byte(random) % 64));
      for (std::uint8_t& value : bytes) value = static_cast<std::uint8_t>(byte(random));
    } else {
      // Halving the round number makes odd rounds walk the samples in turn: rounds 1, 3 and 5 take
      // samples 0, 1 and 2, and the modulo wraps at the end of the list.
      bytes = Encode(samples[static_cast<std::size_t>(round / 2) % samples.size()]);
      // Between 1 and 4 bytes are overwritten. A position can repeat and a new byte can equal the
      // old one, so some messages stay unchanged.
      const int flips = 1 + byte(random) % 4;
      for (int flip = 0; flip < flips; ++flip)
        bytes[static_cast<std::size_t>(byte(random)) % bytes.size()] = static_cast<std::uint8_t>(byte(random));
    }
    DecodeResult decoded = Decode(bytes);
    if (decoded.ok) {
      ++accepted;
      const std::vector<std::uint8_t> encoded = Encode(decoded.message);
      DecodeResult again = Decode(encoded);
      ASSERT_TRUE(again.ok) << again.error;
      // Compared with the first re-encoding, not with the input, because MessagePack can write one
      // number in several lengths and the input need not use the form that Encode picks.
      EXPECT_EQ(Encode(again.message), encoded);
    } else {
      EXPECT_FALSE(decoded.error.empty());
    }
  }
  EXPECT_GT(accepted, 0);  // some corruptions only change values, and those must still decode
}

TEST(MessageCodec, EncodedTableSizeGrowsWithContent) {
  // An empty table still needs its one-byte map header.
  EXPECT_EQ(EncodedSize(Table{}), 1u);
  // The text alone takes 100 bytes, so the total must exceed that once the headers and the key are
  // added.
  EXPECT_GT(EncodedSize(Table{{"key", std::string(100, 'x')}}), 100u);
}

}  // namespace
}  // namespace roomservice::protocol
