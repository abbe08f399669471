// Plain records as JSON text: member order, round trip, tolerance of missing and mistyped members.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/platform/JsonRecord.h"

namespace bq {
namespace {

// The shape of a draggable object's stored placement.
struct Placement {
  // The defaults of these members are what a reader leaves in place when the text lacks a value.
  std::string name;
  float x = 0;
  float y = 0;
  float z = 0;
  std::string sortingLayerName;
  int sortingLayerOrder = 0;

  // Names each member to the visitor, and the order of the visits is the order in the text. A new
  // member has to be added here too, or it is neither written nor read.
  template <class Visitor>
  void VisitFields(Visitor& visit) {
    visit("name", name);
    visit("x", x);
    visit("y", y);
    visit("z", z);
    visit("sortingLayerName", sortingLayerName);
    visit("sortingLayerOrder", sortingLayerOrder);
  }
  // Compares all members, so the tests below can check a whole record at once.
  bool operator==(const Placement&) const = default;
};

// Holds the types that Placement lacks. The small integers default to 1 and 2, so a kept default
// differs from a value reset to zero.
struct Flags {
  bool on = false;
  std::int8_t small = 1;
  std::uint16_t unsignedSmall = 2;
  double precise = 0;
  template <class Visitor>
  void VisitFields(Visitor& visit) {
    visit("on", on);
    visit("small", small);
    visit("unsignedSmall", unsignedSmall);
    visit("precise", precise);
  }
};

TEST(JsonRecord, MembersInTheRecordsOrder) {
  // 0.5 and -1.25 are exact in binary, so their text is certain; a whole float still gets its
  // ".0", unlike the int.
  Placement placement{"Bin", 0.5f, -1.25f, 0, "Foreground", 3};
  EXPECT_EQ(WriteJsonRecord(placement),
            R"({"name":"Bin","x":0.5,"y":-1.25,"z":0.0,"sortingLayerName":"Foreground","sortingLayerOrder":3})");
}

TEST(JsonRecord, RoundTripKeepsEveryValue) {
  const Placement cases[] = {
      {"Bin", 0.1f, -3.3f, 12345.678f, "Default", -7},
      {"Ünïcødé \"quoted\"", 1e-7f, 3.4e38f, -0.0f, "", 2147483647},
      {},
  };
  for (const Placement& original : cases) {
    SCOPED_TRACE(original.name);
    // Filled with other values first, so a member that the reader skipped would show as a
    // difference.
    Placement back{"other", 9, 9, 9, "other", 9};
    ASSERT_TRUE(ReadJsonRecord(WriteJsonRecord(original), back));
    EXPECT_EQ(back, original);
  }
}

TEST(JsonRecord, MissingOrMistypedMembersKeepTheirDefaults) {
  Placement placement;
  // Each member is judged by itself: the wrong ones and the unknown "extra" are passed over and
  // the read still succeeds.
  ASSERT_TRUE(
      ReadJsonRecord(R"({"x": 2, "name": 5, "y": "high", "sortingLayerOrder": 1.5, "extra": true})", placement));
  EXPECT_EQ(placement.name, "");
  EXPECT_EQ(placement.x, 2.0f);  // an integer is a fine float
  EXPECT_EQ(placement.y, 0.0f);
  EXPECT_EQ(placement.sortingLayerOrder, 0);

  Flags flags;
  // 300 does not fit a signed byte, which ends at 127; cut down to eight bits it would read as 44.
  ASSERT_TRUE(ReadJsonRecord(R"({"on": 1, "small": 300, "unsignedSmall": -1, "precise": 0.1})", flags));
  EXPECT_FALSE(flags.on) << "1 is not a boolean";
  EXPECT_EQ(flags.small, 1) << "out of range keeps the default";
  EXPECT_EQ(flags.unsignedSmall, 2) << "negative into unsigned keeps the default";
  EXPECT_EQ(flags.precise, 0.1);
}

TEST(JsonRecord, TextThatIsNotAnObjectReadsNothing) {
  for (const char* text : {"", "not json", "[1,2]", "\"Bin\"", "{\"name\": "}) {
    SCOPED_TRACE(text);
    // The record starts with values unlike its defaults, so a failed read that cleared or half
    // filled it would be caught.
    Placement placement{"kept", 1, 2, 3, "layer", 4};
    EXPECT_FALSE(ReadJsonRecord(text, placement));
    EXPECT_EQ(placement, (Placement{"kept", 1, 2, 3, "layer", 4}));
  }
}

}  // namespace
}  // namespace bq
