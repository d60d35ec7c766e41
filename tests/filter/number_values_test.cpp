// Number fields (kind 3), as the host receives them from a record read: a
// 32-bit integer, or the stored 4 or 8 bytes, by subtype and width.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/database_builder.h"
#include "support/record_read.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

struct NumberCase {
  const char *name;
  uint8_t subtype = 0;
  uint8_t width = 0;
  std::optional<uint16_t> fieldOffset;
  Bytes stored;  // from the number's first byte on
  // "i:" for an integer, "b4:"/"b8:" for stored bytes: the value type that
  // routine 15 announced decides how the recorder reads the value.
  std::string expected;
  friend void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.name; }
};

Bytes Repeat(uint8_t byte, std::size_t count) { return Bytes(count, byte); }

const std::vector<NumberCase> kNumberCases = {
    // Integers, widened with their sign; the most negative value of each
    // width, and only that, is the no-value marker.
    {.name = "ByteFFIsMinusOne", .width = 1, .stored = {0xFF}, .expected = "i:-1"},
    {.name = "Byte80IsNull", .width = 1, .stored = {0x80}, .expected = "null"},
    {.name = "Byte81IsMinus127", .width = 1, .stored = {0x81}, .expected = "i:-127"},
    {.name = "Byte7FIs127", .width = 1, .stored = {0x7F}, .expected = "i:127"},
    {.name = "Word8000IsNull", .width = 2, .stored = {0x00, 0x80}, .expected = "null"},
    {.name = "Word8100IsMinus32512", .width = 2, .stored = {0x00, 0x81}, .expected = "i:-32512"},
    {.name = "WordFF00IsMinus256", .width = 2, .stored = {0x00, 0xFF}, .expected = "i:-256"},
    {.name = "WordIsLittleEndian", .width = 2, .stored = {0x34, 0x12}, .expected = "i:4660"},
    {.name = "Long80000000IsNull",
     .width = 4,
     .stored = {0x00, 0x00, 0x00, 0x80},
     .expected = "null"},
    {.name = "Long80000001IsMinus2147483647",
     .width = 4,
     .stored = {0x01, 0x00, 0x00, 0x80},
     .expected = "i:-2147483647"},
    {.name = "LongIsLittleEndian",
     .width = 4,
     .stored = {0x78, 0x56, 0x34, 0x12},
     .expected = "i:305419896"},
    // The integer widths read only the field: the bytes after it are not
    // part of the number.
    {.name = "ByteIgnoresTheBytesAfterIt",
     .width = 1,
     .stored = {0x05, 0x80, 0x7F},
     .expected = "i:5"},

    // Eight bytes are handed over as stored, markers or not.
    {.name = "EightBytesOf80AreHandedOverAsStored",
     .width = 8,
     .stored = Repeat(0x80, 8),
     .expected = "b8:8080808080808080"},
    {.name = "EightZeroBytesAreHandedOverAsStored",
     .width = 8,
     .stored = Repeat(0x00, 8),
     .expected = "b8:0000000000000000"},
    {.name = "EightBytesKeepTheirFileOrder",
     .width = 8,
     .stored = {1, 2, 3, 4, 5, 6, 7, 8},
     .expected = "b8:0102030405060708"},

    // Subtype 0 widths that are no number form abandon the record.
    {.name = "WidthZeroAbandonsTheRecord", .width = 0, .stored = {}, .expected = kAbandoned},
    {.name = "WidthThreeAbandonsTheRecord",
     .width = 3,
     .stored = {1, 2, 3},
     .expected = kAbandoned},
    {.name = "WidthFiveAbandonsTheRecord",
     .width = 5,
     .stored = Repeat(1, 5),
     .expected = kAbandoned},
    {.name = "WidthSixAbandonsTheRecord",
     .width = 6,
     .stored = Repeat(1, 6),
     .expected = kAbandoned},
    {.name = "WidthSevenAbandonsTheRecord",
     .width = 7,
     .stored = Repeat(1, 7),
     .expected = kAbandoned},
    {.name = "WidthNineAbandonsTheRecord",
     .width = 9,
     .stored = Repeat(1, 9),
     .expected = kAbandoned},

    // Subtypes 1 and 2: four bytes from the field's first on (eight for
    // width 8), whatever its width.
    {.name = "SubtypeOneOfWidthTwoTakesTheTwoBytesAfterIt",
     .subtype = 1,
     .width = 2,
     .stored = {1, 2, 3, 4},
     .expected = "b4:01020304"},
    {.name = "SubtypeOneOfWidthSixTakesItsFirstFour",
     .subtype = 1,
     .width = 6,
     .stored = {1, 2, 3, 4, 5, 6},
     .expected = "b4:01020304"},
    {.name = "SubtypeOneOfWidthEightTakesEight",
     .subtype = 1,
     .width = 8,
     .stored = {1, 2, 3, 4, 5, 6, 7, 8},
     .expected = "b8:0102030405060708"},
    {.name = "SubtypeTwoOfWidthTwoTakesTheTwoBytesAfterIt",
     .subtype = 2,
     .width = 2,
     .stored = {1, 2, 3, 4},
     .expected = "b4:01020304"},
    {.name = "SubtypeTwoOfWidthSixTakesItsFirstFour",
     .subtype = 2,
     .width = 6,
     .stored = {1, 2, 3, 4, 5, 6},
     .expected = "b4:01020304"},
    {.name = "SubtypeTwoOfWidthEightTakesEight",
     .subtype = 2,
     .width = 8,
     .stored = {1, 2, 3, 4, 5, 6, 7, 8},
     .expected = "b8:0102030405060708"},
    // The field is the record's last two bytes and the data file ends with
    // them: what follows reads as 0.
    {.name = "SubtypeOneAtTheDataFileEndReadsZeroAfterIt",
     .subtype = 1,
     .width = 2,
     .fieldOffset = 5,
     .stored = {0, 0, 0xAA, 0xBB},
     .expected = "b4:aabb0000"},

    // Other subtypes read nothing: an all-zero value area, announced as an
    // integer.
    {.name = "SubtypeThreeIsAZeroValueArea",
     .subtype = 3,
     .width = 2,
     .stored = {1, 2},
     .expected = "i:0"},
    {.name = "Subtype200IsAZeroValueArea",
     .subtype = 200,
     .width = 8,
     .stored = Repeat(0xFF, 8),
     .expected = "i:0"},

    // A field whose bytes cannot be fetched: the integers abandon the
    // record, the stored bytes are null, and nothing is fetched at all for
    // the other subtypes.
    {.name = "UnfetchableByteAbandonsTheRecord",
     .width = 1,
     .fieldOffset = kBeyondTheData,
     .stored = {1},
     .expected = kAbandoned},
    {.name = "UnfetchableWordAbandonsTheRecord",
     .width = 2,
     .fieldOffset = kBeyondTheData,
     .stored = {1, 2},
     .expected = kAbandoned},
    {.name = "UnfetchableLongAbandonsTheRecord",
     .width = 4,
     .fieldOffset = kBeyondTheData,
     .stored = {1, 2, 3, 4},
     .expected = kAbandoned},
    {.name = "UnfetchableEightBytesAreNull",
     .width = 8,
     .fieldOffset = kBeyondTheData,
     .stored = Repeat(1, 8),
     .expected = "null"},
    {.name = "UnfetchableSubtypeOneIsNull",
     .subtype = 1,
     .width = 2,
     .fieldOffset = kBeyondTheData,
     .stored = {1, 2},
     .expected = "null"},
    {.name = "UnfetchableSubtypeTwoOfWidthEightIsNull",
     .subtype = 2,
     .width = 8,
     .fieldOffset = kBeyondTheData,
     .stored = Repeat(1, 8),
     .expected = "null"},
    {.name = "UnfetchableSubtypeThreeIsStillAZeroValueArea",
     .subtype = 3,
     .width = 2,
     .fieldOffset = kBeyondTheData,
     .stored = {1, 2},
     .expected = "i:0"},
};

class NumberField : public testing::TestWithParam<NumberCase> {};

// A text field ahead of the number: its value reaches the host before the
// number's, also when the number abandons the record.
TEST_P(NumberField, ReachesTheHostByItsSubtypeAndWidth) {
  const NumberCase &c = GetParam();
  DatabaseBuilder db;
  db.Field({.name = "LEAD", .kind = 1, .displayLength = 2, .width = 2})
      .Field({.name = "N",
              .kind = 3,
              .displayLength = 10,
              .width = c.width,
              .subtype = c.subtype,
              .fieldOffset = c.fieldOffset});
  PutFirstRecord(db, Cat({Text("ok"), c.stored}));
  EXPECT_EQ(ReadFirstRecord(db).events, ExpectedEvents(c.expected, {"'ok'"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberField, testing::ValuesIn(kNumberCases), RowName());

// The four bytes of a narrow field read past it, into whatever follows in
// the data file.  Past the last byte that the latest read of the data file
// gave they are 0, not bytes that an earlier, longer read left behind.
TEST(NumberWindow, BytesPastTheDataFileEndAreZeroNotLeftOvers) {
  DatabaseBuilder db;
  for (int i = 0; i < 5; ++i)
    db.Field({.name = "PAD" + std::to_string(i), .kind = 1, .displayLength = 1, .width = 255});
  db.Field({.name = "PAD5", .kind = 1, .displayLength = 1, .width = 220});
  // The record's last two bytes.
  db.Field(
      {.name = "N", .kind = 3, .displayLength = 4, .width = 2, .subtype = 1, .fieldOffset = 1498});
  ASSERT_EQ(db.RecordLength(), 1500);
  Bytes first = db.Record(0, {Text("x")});
  first[1498] = 0x11;
  first[1499] = 0x22;
  Bytes second = first;
  second[1498] = 0xAA;
  second[1499] = 0xBB;
  db.AddRaw(first).AddRaw(second);

  TestHost host;
  db.Install(host, "VALUES.DBS");
  Session s(host, "VALUES.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  s.Read();
  ASSERT_EQ(s.recorder.records.size(), 2u);
  // The first record's number runs on into the second record: its status
  // byte and its first character.
  EXPECT_EQ(s.recorder.records[0][6].ToString(), "b4:11220078");
  // The second record came from a read of its own 1500 bytes, the data
  // file's last.
  EXPECT_EQ(s.recorder.records[1][6].ToString(), "b4:aabb0000");
}

}  // namespace
