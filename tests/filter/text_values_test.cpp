// Text (kind 1) and formatted text (kind 2) fields, as the host receives
// them from a record read.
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

// ---------------------------------------------------------------------------
// Kind 1: the stored text without its leading and trailing spaces.

struct TextCase {
  const char *name;
  // Width of the field in bytes. Rows that leave it out store text for an eight-byte field; rows
  // that test a limit set it, from 0 up to 128.
  uint8_t width = 8;
  // Left empty, it is handed on empty to the builder. One row sets kBeyondTheData, so that the
  // field's bytes cannot be fetched at all.
  std::optional<uint16_t> fieldOffset;
  Bytes stored;  // from the field's first byte on
  // The value as the tests write it: a text stands in single quotes, so an empty text '' differs
  // from a null value. kAbandoned stands for a record that is given up instead of delivered.
  std::string expected;
  // GoogleTest calls this when it prints a parameter. The row's name then stands in the message
  // instead of a dump of the struct's bytes.
  friend void PrintTo(const TextCase &c, std::ostream *os) { *os << c.name; }
};

// The initializers name their members, so they must keep the order of the declaration; a member
// left out takes its default. The wide rows place their turning point past byte 64: 70 spaces put
// the text at byte 70, 60 spaces and ten letters make it run over bytes 60 to 69, and 66 letters
// put the ending zero at byte 66. In each of these the pieces add up to the width, such as 60 + 10
// + 30 = 100.
const std::vector<TextCase> kTextCases = {
    {.name = "DropsLeadingAndTrailingSpaces", .stored = Text("  ab c  "), .expected = "'ab c'"},
    {.name = "AllSpacesGiveAnEmptyTextNotNull", .stored = Text("        "), .expected = "''"},
    {.name = "LeadingZeroByteGivesAnEmptyTextNotNull",
     .stored = Cat({{0}, Text("abcdefg")}),
     .expected = "''"},
    {.name = "ZeroByteInTheMiddleEndsTheText",
     .stored = Cat({Text("ab"), {0}, Text("cdefg")}),
     .expected = "'ab'"},
    {.name = "TabBeforeTheFirstLetterIsKept", .stored = Text(" \tab"), .expected = "'\tab'"},
    {.name = "OnlySpacesAreTrimmedAtTheEnd", .stored = Text("ab\t  "), .expected = "'ab\t'"},
    // The record's trailing bytes and the data file after it hold letters
    // too; none of them belongs to the text.
    {.name = "StopsAtTheFieldWidth", .width = 4, .stored = Text("abcdefgh"), .expected = "'abcd'"},
    {.name = "ZeroWidthGivesAnEmptyText", .width = 0, .stored = Text("abc"), .expected = "''"},
    {.name = "OneByteLetterIsTheText", .width = 1, .stored = Text("ab"), .expected = "'a'"},
    {.name = "OneByteSpaceGivesAnEmptyText", .width = 1, .stored = Text(" b"), .expected = "''"},
    {.name = "OneByteZeroGivesAnEmptyText",
     .width = 1,
     .stored = Cat({{0}, Text("b")}),
     .expected = "''"},
    // Fields wider than 64 bytes, trimmed and ended past their first 64.
    {.name = "WideTextStartingPastItsFirst64BytesIsTrimmed",
     .width = 100,
     .stored = Cat({Text(std::string(70, ' ')), Text("ab cd"), Text(std::string(25, ' '))}),
     .expected = "'ab cd'"},
    {.name = "WideTextRunsFromItsFirst64BytesIntoTheRest",
     .width = 100,
     .stored = Cat({Text(std::string(60, ' ')), Text("abcdefghij"), Text(std::string(30, ' '))}),
     .expected = "'abcdefghij'"},
    {.name = "WideTextEndsAtAZeroPastItsFirst64Bytes",
     .width = 100,
     .stored = Cat({Text(std::string(66, 'x')), {0}, Text(std::string(33, 'y'))}),
     .expected = "'" + std::string(66, 'x') + "'"},
    {.name = "WideTextOfSpacesGivesAnEmptyText",
     .width = 128,
     .stored = Text(std::string(128, ' ')),
     .expected = "''"},
    {.name = "WideTextUpToItsLastByteIsKept",
     .width = 128,
     .stored = Cat({Text(std::string(127, 'x')), Text("z")}),
     .expected = "'" + std::string(127, 'x') + "z'"},
    {.name = "FieldThatCannotBeFetchedAbandonsTheRecord",
     .fieldOffset = kBeyondTheData,
     .stored = Text("abcdefgh"),
     .expected = kAbandoned},
};

class TextField : public testing::TestWithParam<TextCase> {};

// Each row makes a database of one field and one record, reads it through the filter and compares
// what the host was told.
TEST_P(TextField, ReachesTheHostTrimmed) {
  const TextCase &c = GetParam();
  DatabaseBuilder db;
  // The display length is set equal to the width in every row, so no result here depends on a
  // difference between the two.
  db.Field({.name = "T",
            .kind = 1,
            .displayLength = c.width,
            .width = c.width,
            .fieldOffset = c.fieldOffset});
  // The stored bytes may be longer than the field. With width 4 and "abcdefgh", the letters e to h
  // lie behind the field, where a read that ignored the width would pick them up.
  PutFirstRecord(db, c.stored);
  // The events are compared as a whole, so an abandoned record is told apart from one that
  // delivers an empty text.
  EXPECT_EQ(ReadFirstRecord(db).events, ExpectedEvents(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextField, testing::ValuesIn(kTextCases), RowName());

// ---------------------------------------------------------------------------
// Kind 2: the data characters laid out by the field's style.

constexpr uint8_t kPlain = 0;
// Two dashes among nine data characters make the full layout of 11: three characters, a dash, two
// characters, a dash, four characters.
constexpr uint8_t kDashes = 3;
// Ten data characters and four marks make the full layout of 14, as in (abc)-def-ghij.
constexpr uint8_t kBrackets = 4;
// The layout comes from the definition file: the field's subtype is the offset of its mask in the
// text pool. Each 0 in the mask takes one data character, and its other characters are copied as
// they are.
constexpr uint8_t kMask = 127;

// A US telephone number layout.
const char *const kPhoneMask = "(000) 000-0000";

// One formatted field and the text it must give. Display length and width are set apart from each
// other, because the layout follows the first and may read beyond the second.
struct FormattedCase {
  const char *name;
  uint8_t style = kPlain;
  // Bounds the layout, not the data. It is no exact length for styles 3 and 4: a mark that falls
  // on the last position is still followed by a data character if there is one.
  uint8_t displayLength = 0;
  // Gives the field its room in the record but does not end its data. With width 2 and display
  // length 5, the plain style still shows 'abcde', taking c, d and e from behind the field.
  uint8_t width = 0;
  // Set to kBeyondTheData in two rows. One of them has style 200, which has no layout: the failed
  // fetch abandons the record before the style could make the value null.
  std::optional<uint16_t> fieldOffset;
  // Style 127: the mask put in the text pool (after another one, so that
  // its offset is not 0) and given to the field as its subtype.  Without
  // one the field's subtype is `subtype`.
  std::string mask;
  // Without the ending 0 the mask "000" is still good for display length 3, which never looks
  // beyond it. At display length 10 the search for its end runs off the definition file and the
  // record is abandoned.
  bool maskEnds = true;  // false: the mask is the file's last bytes, no 0
  // Used only while `mask` is empty. The row with 250 points past the end of the definition file;
  // the other rows without a mask keep 0.
  uint8_t subtype = 0;
  // A zero byte ends the data. The plain style then gives null, while the other layouts go on to
  // their end with spaces for the lacking characters and their marks in place.
  Bytes stored;  // from the field's first byte on
  std::string expected;
  friend void PrintTo(const FormattedCase &c, std::ostream *os) { *os << c.name; }
};

// Two rows traced. Dashes, length 11, data "abcd" and a zero: abc, a dash at 3, d at 4, a space at
// 5, a dash at 6 and four spaces up to position 10. Brackets, length 5, data "abcdefgh": "(abc)"
// fills the five positions, but the dash at 5 and the next character d still follow, which gives
// seven characters; with the data at its end after c, the text stops at "(abc)". Where an expected
// text is split into several literals, the compiler joins them into one.
const std::vector<FormattedCase> kFormattedCases = {
    // Style 0: exactly displayLength characters.
    {.name = "PlainIsTheDisplayedCharactersUntrimmed",
     .displayLength = 5,
     .width = 5,
     .stored = Text("ab de"),
     .expected = "'ab de'"},
    {.name = "PlainKeepsOuterSpaces",
     .displayLength = 5,
     .width = 5,
     .stored = Text(" b d "),
     .expected = "' b d '"},
    {.name = "PlainWithAZeroAmongTheDisplayedBytesIsNull",
     .displayLength = 5,
     .width = 5,
     .stored = Cat({Text("ab"), {0}, Text("de")}),
     .expected = "null"},
    {.name = "PlainOfDisplayLengthZeroIsEmpty",
     .displayLength = 0,
     .width = 3,
     .stored = Text("abc"),
     .expected = "''"},
    {.name = "PlainShowsOnlyDisplayLengthCharacters",
     .displayLength = 3,
     .width = 5,
     .stored = Text("abcde"),
     .expected = "'abc'"},
    {.name = "PlainTakesTheBytesAfterANarrowerField",
     .displayLength = 5,
     .width = 2,
     .stored = Text("abcdef"),
     .expected = "'abcde'"},
    // The record is status, a, b and two more bytes; the data file ends
    // there, and the byte after it reads as 0.
    {.name = "PlainRunningOffTheDataFileIsNull",
     .displayLength = 5,
     .width = 2,
     .stored = Text("abcd"),
     .expected = "null"},

    // Style 3: dashes at 3 and 6.
    {.name = "DashesAtThreeAndSix",
     .style = kDashes,
     .displayLength = 11,
     .width = 9,
     .stored = Text("abcdefghi"),
     .expected = "'abc-de-fghi'"},
    {.name = "DashesFillTheLayoutWhenTheDataRunsOut",
     .style = kDashes,
     .displayLength = 11,
     .width = 5,
     .stored = Cat({Text("abcd"), {0}}),
     .expected = "'abc-d"
                 " "
                 "-"
                 "    '"},
    {.name = "DashOnTheLastPositionOfFourIsFollowedByOneMore",
     .style = kDashes,
     .displayLength = 4,
     .width = 4,
     .stored = Text("abcd"),
     .expected = "'abc-d'"},
    {.name = "DashOnTheLastPositionOfSevenIsFollowedByOneMore",
     .style = kDashes,
     .displayLength = 7,
     .width = 8,
     .stored = Text("abcdefgh"),
     .expected = "'abc-de-f'"},
    {.name = "DashesOfDisplayLengthZeroAreEmpty",
     .style = kDashes,
     .displayLength = 0,
     .width = 3,
     .stored = Text("abc"),
     .expected = "''"},
    {.name = "DashesTakeTheBytesAfterTheFieldUpToTheDataFileEnd",
     .style = kDashes,
     .displayLength = 11,
     .width = 2,
     .stored = Text("abcd"),
     .expected = "'abc-d"
                 " "
                 "-"
                 "    '"},

    // Style 4: "(" at 0, ")" at 4, "-" at 5 and 9.
    {.name = "BracketsAndDashes",
     .style = kBrackets,
     .displayLength = 14,
     .width = 10,
     .stored = Text("abcdefghij"),
     .expected = "'(abc)-def-ghij'"},
    {.name = "BracketsFillTheLayoutWhenTheDataRunsOut",
     .style = kBrackets,
     .displayLength = 14,
     .width = 4,
     .stored = Cat({Text("abc"), {0}}),
     .expected = "'(abc)-"
                 "   "
                 "-"
                 "    '"},
    {.name = "BracketsFillPutsTheClosingBracket",
     .style = kBrackets,
     .displayLength = 14,
     .width = 2,
     .stored = Cat({Text("a"), {0}}),
     .expected = "'(a"
                 "  "
                 ")-"
                 "   "
                 "-"
                 "    '"},
    {.name = "BracketsOfDisplayLengthZeroAreAnOpeningBracket",
     .style = kBrackets,
     .displayLength = 0,
     .width = 3,
     .stored = Text("abc"),
     .expected = "'('"},
    {.name = "BracketsOfDisplayLengthOneAreAnOpeningBracket",
     .style = kBrackets,
     .displayLength = 1,
     .width = 3,
     .stored = Text("abc"),
     .expected = "'('"},
    {.name = "BracketsEndAtDisplayLengthFiveWhenTheDataRunsOut",
     .style = kBrackets,
     .displayLength = 5,
     .width = 4,
     .stored = Cat({Text("abc"), {0}}),
     .expected = "'(abc)'"},
    {.name = "BracketsOfDisplayLengthFiveWithDataGiveSeven",
     .style = kBrackets,
     .displayLength = 5,
     .width = 8,
     .stored = Text("abcdefgh"),
     .expected = "'(abc)-d'"},
    {.name = "BracketsOfDisplayLengthSixWithDataGiveSeven",
     .style = kBrackets,
     .displayLength = 6,
     .width = 8,
     .stored = Text("abcdefgh"),
     .expected = "'(abc)-d'"},
    {.name = "BracketsOfDisplayLengthTenWithDataGiveEleven",
     .style = kBrackets,
     .displayLength = 10,
     .width = 8,
     .stored = Text("abcdefghij"),
     .expected = "'(abc)-def-g'"},

    // Style 127: a mask from the text pool.
    {.name = "MaskLaysOutTheData",
     .style = kMask,
     .displayLength = 14,
     .width = 10,
     .mask = kPhoneMask,
     .stored = Text("abcdefghij"),
     .expected = "'(abc) def-ghij'"},
    {.name = "MaskPlaceholdersAfterTheDataRunsOutAreSpaces",
     .style = kMask,
     .displayLength = 14,
     .width = 4,
     .mask = kPhoneMask,
     .stored = Cat({Text("abc"), {0}}),
     .expected = "'(abc)"
                 "    "
                 "-"
                 "    '"},
    {.name = "MaskTakesTheBytesAfterANarrowerField",
     .style = kMask,
     .displayLength = 14,
     .width = 2,
     .mask = kPhoneMask,
     .stored = Text("abcdefghij"),
     .expected = "'(abc) def-ghij'"},
    {.name = "MaskShorterThanTheDisplayLengthEndsTheText",
     .style = kMask,
     .displayLength = 10,
     .width = 6,
     .mask = "00-00",
     .stored = Text("abcdef"),
     .expected = "'ab-cd'"},
    {.name = "MaskShorterThanTheDisplayLengthEndsTheTextAfterTheDataRanOut",
     .style = kMask,
     .displayLength = 10,
     .width = 2,
     .mask = "00-00",
     .stored = Cat({Text("a"), {0}}),
     .expected = "'a -  '"},
    {.name = "MaskStopsAtTheDisplayLength",
     .style = kMask,
     .displayLength = 4,
     .width = 10,
     .mask = kPhoneMask,
     .stored = Text("abcdefghij"),
     .expected = "'(abc'"},
    {.name = "MaskOfDisplayLengthZeroIsEmpty",
     .style = kMask,
     .displayLength = 0,
     .width = 3,
     .mask = kPhoneMask,
     .stored = Text("abc"),
     .expected = "''"},
    {.name = "MaskRunningToTheDefinitionFileEndAbandonsTheRecord",
     .style = kMask,
     .displayLength = 10,
     .width = 3,
     .mask = "000",
     .maskEnds = false,
     .stored = Text("abc"),
     .expected = kAbandoned},
    {.name = "MaskWithoutItsZeroServesUpToTheDisplayLength",
     .style = kMask,
     .displayLength = 3,
     .width = 3,
     .mask = "000",
     .maskEnds = false,
     .stored = Text("abc"),
     .expected = "'abc'"},
    {.name = "MaskPastTheDefinitionFileAbandonsTheRecord",
     .style = kMask,
     .displayLength = 5,
     .width = 3,
     .subtype = 250,
     .stored = Text("abc"),
     .expected = kAbandoned},

    // Other styles have no layout.
    {.name = "StyleTwoIsNull",
     .style = 2,
     .displayLength = 3,
     .width = 3,
     .stored = Text("abc"),
     .expected = "null"},
    {.name = "StyleFiveIsNull",
     .style = 5,
     .displayLength = 3,
     .width = 3,
     .stored = Text("abc"),
     .expected = "null"},
    {.name = "Style200IsNull",
     .style = 200,
     .displayLength = 3,
     .width = 3,
     .stored = Text("abc"),
     .expected = "null"},
    {.name = "StyleWithoutLayoutStillAbandonsWhenTheFieldCannotBeFetched",
     .style = 200,
     .displayLength = 3,
     .width = 3,
     .fieldOffset = kBeyondTheData,
     .stored = Text("abc"),
     .expected = kAbandoned},
    {.name = "DashesAbandonWhenTheFieldCannotBeFetched",
     .style = kDashes,
     .displayLength = 11,
     .width = 3,
     .fieldOffset = kBeyondTheData,
     .stored = Text("abc"),
     .expected = kAbandoned},
};

class FormattedTextField : public testing::TestWithParam<FormattedCase> {};

// The same path as for plain text, with the mask placed in the text pool first, because the field
// has to be given the mask's offset.
TEST_P(FormattedTextField, ReachesTheHostLaidOutByItsStyle) {
  const FormattedCase &c = GetParam();
  DatabaseBuilder db;
  // A copy, since the row is const and a row with a mask needs the offset that is known only once
  // the pool has been filled.
  uint8_t subtype = c.subtype;
  if (!c.mask.empty()) {
    // Another mask first: one read from the pool's start, not at the
    // field's subtype, shows.
    db.AddMask("0-0");
    // Taken before the row's own mask is added: the pool's size at that moment is the offset where
    // the mask will start. The subtype is a single byte, so masks put in front must stay short
    // enough to keep the offset below 256.
    subtype = static_cast<uint8_t>(db.textPool.size());
    if (c.maskEnds)
      db.AddMask(c.mask);
    else
      db.textPool = Cat({db.textPool, Text(c.mask)});
  }
  // For style 127 the subtype is now the mask's offset; for a row without a mask it is the row's
  // own value.
  db.Field({.name = "F",
            .kind = 2,
            .displayLength = c.displayLength,
            .width = c.width,
            .subtype = subtype,
            .style = c.style,
            .fieldOffset = c.fieldOffset});
  // The row also decides the bytes behind a narrow field, which the layouts read as further data
  // characters.
  PutFirstRecord(db, c.stored);
  EXPECT_EQ(ReadFirstRecord(db).events, ExpectedEvents(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormattedTextField, testing::ValuesIn(kFormattedCases), RowName());

// The window holds 2048 bytes of the data file.  A field in the window's
// last bytes whose data characters go on reads 0 past them, although the
// data file goes on with more letters.
TEST(FormattedTextData, DataRunningPastTheWindowEndReadsAsZero) {
  DatabaseBuilder db;
  // A width is one byte, so the filling takes four fields: 255 + 255 + 255 + 254 = 1019. With the
  // status byte in front, F lies at bytes 1020 and 1021 of the record.
  db.Field({.name = "PAD", .kind = 1, .displayLength = 10, .width = 255})
      .Field({.name = "PAD2", .kind = 1, .displayLength = 10, .width = 255})
      .Field({.name = "PAD3", .kind = 1, .displayLength = 10, .width = 255})
      .Field({.name = "PAD4", .kind = 1, .displayLength = 10, .width = 254})
      .Field({.name = "F", .kind = 2, .displayLength = 11, .width = 2, .style = kDashes});
  // 1021 bytes of fields and 3 more: two records fill the window exactly.
  ASSERT_EQ(db.RecordLength(), 1024);
  // The first record only fills the window's first half, so that the second one ends exactly at
  // byte 2048.
  db.AddRecord(0, {{}, {}, {}, {}, Text("zz")});
  // Taken as bytes instead of being added at once, so that the two bytes behind F can be
  // overwritten before the record goes into the file.
  Bytes second = db.Record(0, {{}, {}, {}, {}, Text("ab")});
  second[1022] = 'c';  // the record's trailing bytes
  second[1023] = 'd';
  // The ten letters carry on the alphabet from "abcd" but are too few for a third record. A read
  // past the window would take nine letters and show 'abc-de-fghi'.
  db.AddRaw(second).AddRaw(Text("efghijklmn"));

  TestHost host;
  db.Install(host, "VALUES.DBS");
  Session s(host, "VALUES.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  // Forgets the calls made by opening and by the section, so that the count at the end covers the
  // reading alone.
  host.ClearLog();
  // Answers 0, to go on, after a record with value 0, and 1, to stop, at anything else. Both
  // records are therefore read in one call.
  s.recorder.onBreak = [](int32_t code, int32_t value) {
    return code == DE4_BREAK_RECORD && value == 0 ? 0 : 1;
  };
  s.Read();
  // An assertion that ends the test, because the next check indexes the second record.
  ASSERT_EQ(s.recorder.records.size(), 2u);
  // F is field 4 of the second record. Its a and b are the window's bytes 2044 and 2045, c and d
  // are 2046 and 2047; the next byte reads as 0, so the rest of the layout is filled with spaces
  // and the second dash.
  EXPECT_EQ(s.recorder.records[1][4].ToString(),
            "'abc-d"
            " "
            "-"
            "    '");
  // Both records came from one read of the data file.
  int dataReads = 0;
  // rfind with position 0 can match only at the start of the line, so this counts the calls that
  // begin with the data file's name.
  for (const std::string &call : host.LogOf(Call::Read))
    dataReads += call.rfind("Read VALUES.dbm", 0) == 0 ? 1 : 0;
  // A second read would have moved the window and brought in the letters behind the record; the
  // result above would then say nothing about the window's end.
  EXPECT_EQ(dataReads, 1);
}

}  // namespace
