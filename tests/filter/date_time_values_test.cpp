// Date (kind 4) and time (kind 5) fields, as the host receives them from a
// record read: six stored characters in three pairs.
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

constexpr uint8_t kDate = 4;
constexpr uint8_t kTime = 5;

struct DateTimeCase {
  const char *name;
  uint8_t kind = kDate;
  uint8_t displayLength = 8;
  uint8_t width = 6;
  std::optional<uint16_t> fieldOffset;
  Bytes stored;  // from the field's first byte on
  std::string expected;
  friend void PrintTo(const DateTimeCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<DateTimeCase> kDateTimeCases = {
    // The characters are taken as they are, digits or not.
    {.name = "DatePairsAreSeparatedBySlashes", .stored = Text("abcdef"), .expected = "'ab/cd/ef'"},
    {.name = "TimePairsAreSeparatedByColons",
     .kind = kTime,
     .stored = Text("abcdef"),
     .expected = "'ab:cd:ef'"},
    {.name = "DateWithAZeroAfterTwoCharactersIsNull",
     .stored = Cat({Text("ab"), {0}, Text("def")}),
     .expected = "null"},
    {.name = "TimeWithAZeroAsTheSixthCharacterIsNull",
     .kind = kTime,
     .stored = Cat({Text("abcde"), {0}}),
     .expected = "null"},
    {.name = "WiderFieldShowsItsFirstSixCharacters",
     .width = 8,
     .stored = Text("abcdefgh"),
     .expected = "'ab/cd/ef'"},
    // A narrower field takes its missing characters from the bytes after
    // it: here the record's trailing bytes and the data file beyond.
    {.name = "NarrowerFieldTakesTheBytesAfterIt",
     .width = 2,
     .stored = Text("abcdef"),
     .expected = "'ab/cd/ef'"},
    {.name = "NarrowerFieldAtTheDataFileEndIsNull",
     .width = 2,
     .stored = Text("abcd"),
     .expected = "null"},

    // Any display length but 8 abandons the record, whatever is stored.
    {.name = "DateOfDisplayLengthTenAbandonsTheRecord",
     .displayLength = 10,
     .stored = Text("abcdef"),
     .expected = kAbandoned},
    {.name = "TimeOfDisplayLengthTenAbandonsTheRecord",
     .kind = kTime,
     .displayLength = 10,
     .stored = Text("abcdef"),
     .expected = kAbandoned},
    {.name = "DateOfDisplayLengthSixAbandonsTheRecord",
     .displayLength = 6,
     .stored = Text("abcdef"),
     .expected = kAbandoned},
    {.name = "DateOfDisplayLengthZeroAbandonsTheRecord",
     .displayLength = 0,
     .stored = {0, 0, 0, 0, 0, 0},
     .expected = kAbandoned},
    {.name = "DateThatCannotBeFetchedAbandonsTheRecord",
     .fieldOffset = 100,
     .stored = Text("abcdef"),
     .expected = kAbandoned},
};

class DateTimeField : public testing::TestWithParam<DateTimeCase> {};

TEST_P(DateTimeField, ReachesTheHostAsThreePairs) {
  const DateTimeCase &c = GetParam();
  DatabaseBuilder db;
  db.Field({.name = "D",
            .kind = c.kind,
            .displayLength = c.displayLength,
            .width = c.width,
            .fieldOffset = c.fieldOffset});
  PutFirstRecord(db, c.stored);
  EXPECT_EQ(ReadFirstRecord(db).events, ExpectedEvents(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, DateTimeField, testing::ValuesIn(kDateTimeCases), RowName());

}  // namespace
