// Choice fields (kind 8), as the host receives them from a record read: the
// selector byte picks an entry of a list in the definition file's text pool.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/database_builder.h"
#include "support/record_read.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

// A choice list as the text pool holds it: the count byte, then every entry
// ended by a 0 byte.
Bytes List(const std::vector<std::string> &entries, std::optional<uint8_t> count = std::nullopt) {
  Bytes list{count.value_or(static_cast<uint8_t>(entries.size()))};
  for (const std::string &entry : entries) list = Cat({list, Text(entry), {0}});
  return list;
}

const std::vector<std::string> kNumbers = {"one", "two", "three"};

// 255 entries of 10 characters and their 0 bytes: the list runs well past
// the stream's 2048-byte buffer.
std::vector<std::string> ManyEntries() {
  std::vector<std::string> entries;
  for (int n = 1; n <= 255; ++n) {
    std::string number = std::to_string(n);
    entries.push_back(std::string(10 - number.size(), 'e') + number);
  }
  return entries;
}

struct ChoiceCase {
  const char *name;
  Bytes textPool;
  int16_t listOffset = 0;  // the directory entry's, from the text pool
  int16_t finalWord = 0;   // the two bytes right before the text pool
  uint8_t style = 0;       // the directory entry of the field's list
  std::optional<uint16_t> fieldOffset;
  uint8_t selector = 0;
  std::string expected;
  friend void PrintTo(const ChoiceCase &c, std::ostream *os) { *os << c.name; }
};

const std::vector<ChoiceCase> kChoiceCases = {
    {.name = "SelectorOneIsTheFirstEntry",
     .textPool = List(kNumbers),
     .selector = 1,
     .expected = "'one'"},
    {.name = "SelectorTwoIsTheSecondEntry",
     .textPool = List(kNumbers),
     .selector = 2,
     .expected = "'two'"},
    {.name = "SelectorOfTheCountIsTheLastEntry",
     .textPool = List(kNumbers),
     .selector = 3,
     .expected = "'three'"},
    {.name = "SelectorPastTheCountAbandonsTheRecord",
     .textPool = List(kNumbers),
     .selector = 4,
     .expected = kAbandoned},
    {.name = "SelectorZeroIsNull", .textPool = List(kNumbers), .selector = 0, .expected = "null"},
    // Selector 0 reads no list: not even a directory entry that is missing.
    {.name = "SelectorZeroIsNullWithoutReadingTheList",
     .textPool = List(kNumbers),
     .style = 200,
     .selector = 0,
     .expected = "null"},
    {.name = "CountZeroAbandonsSelectorOne",
     .textPool = List({"one"}, 0),
     .selector = 1,
     .expected = kAbandoned},
    {.name = "CountZeroAbandonsSelector255",
     .textPool = List({"one"}, 0),
     .selector = 255,
     .expected = kAbandoned},
    {.name = "CountBelowTheEntriesPresentDecides",
     .textPool = List(kNumbers, 2),
     .selector = 3,
     .expected = kAbandoned},
    {.name = "Selector255IsTheLastOf255Entries",
     .textPool = List(ManyEntries()),
     .selector = 255,
     .expected = "'eeeeeee255'"},
    {.name = "EmptyEntryCountsAsAnEntry",
     .textPool = List({"one", "", "three"}),
     .selector = 2,
     .expected = "''"},
    {.name = "EntryAfterAnEmptyOneIsFound",
     .textPool = List({"one", "", "three"}),
     .selector = 3,
     .expected = "'three'"},
    {.name = "LongSelectedEntryGivesItsFirst254Characters",
     .textPool = List({std::string(300, 'x')}),
     .selector = 1,
     .expected = "'" + std::string(254, 'x') + "'"},
    // The selected entry is read to its 0 byte, past what is kept of it.
    {.name = "LongSelectedEntryCutByTheFileEndAbandonsTheRecord",
     .textPool = Cat({{1}, Text(std::string(300, 'x'))}),
     .selector = 1,
     .expected = kAbandoned},
    {.name = "LongEntryAheadOfTheSelectedOneIsPassedOverExactly",
     .textPool = List({std::string(300, 'x'), "two"}),
     .selector = 2,
     .expected = "'two'"},
    // The list starts two bytes before the text pool, in the final word:
    // its low byte is the count 2, its high byte the first entry's "a".
    {.name = "NegativeListOffsetReachesBeforeTheTextPool",
     .textPool = Cat({Text("b"), {0}, Text("two"), {0}}),
     .listOffset = -2,
     .finalWord = 0x6102,
     .selector = 1,
     .expected = "'ab'"},
    {.name = "NegativeListOffsetWalksOnIntoTheTextPool",
     .textPool = Cat({Text("b"), {0}, Text("two"), {0}}),
     .listOffset = -2,
     .finalWord = 0x6102,
     .selector = 2,
     .expected = "'two'"},

    // A directory entry or list that the definition file does not hold.
    {.name = "DirectoryEntryPastTheFileAbandonsTheRecord",
     .textPool = List(kNumbers),
     .style = 200,
     .selector = 1,
     .expected = kAbandoned},
    {.name = "ListPastTheFileAbandonsTheRecord",
     .textPool = List(kNumbers),
     .listOffset = 1000,
     .selector = 1,
     .expected = kAbandoned},
    {.name = "ListBeforeTheFileStartAbandonsTheRecord",
     .textPool = List(kNumbers),
     .listOffset = INT16_MIN,
     .selector = 1,
     .expected = kAbandoned},
    {.name = "FileEndingAfterTheCountAbandonsTheRecord",
     .textPool = {3},
     .selector = 1,
     .expected = kAbandoned},
    {.name = "FileEndingInsideTheSelectedEntryAbandonsTheRecord",
     .textPool = Cat({{2}, Text("one"), {0}, Text("tw")}),
     .selector = 2,
     .expected = kAbandoned},
    {.name = "FileEndingAfterTheSelectedEntryIsFine",
     .textPool = Cat({{2}, Text("one"), {0}, Text("tw")}),
     .selector = 1,
     .expected = "'one'"},
    {.name = "FieldThatCannotBeFetchedAbandonsTheRecord",
     .textPool = List(kNumbers),
     .fieldOffset = 100,
     .selector = 1,
     .expected = kAbandoned},
};

DatabaseBuilder ChoiceDatabase(const ChoiceCase &c) {
  DatabaseBuilder db;
  db.textPool = c.textPool;
  db.finalWord = c.finalWord;
  db.choiceDirectory.push_back({.listOffset = c.listOffset});
  db.Field({.name = "C",
            .kind = 8,
            .displayLength = 10,
            .width = 1,
            .style = c.style,
            .fieldOffset = c.fieldOffset});
  PutFirstRecord(db, {c.selector});
  return db;
}

class ChoiceField : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceField, ReachesTheHostAsTheSelectedEntry) {
  const ChoiceCase &c = GetParam();
  EXPECT_EQ(ReadFirstRecord(ChoiceDatabase(c)).events, ExpectedEvents(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoiceField, testing::ValuesIn(kChoiceCases), RowName());

// A list position below the file's start is refused as it is computed: no
// positioning of the definition file reaches the host.
TEST(ChoiceLists, ListBeforeTheFileStartIsNotSoughtAtAll) {
  ChoiceCase c{.name = "", .textPool = List(kNumbers), .listOffset = INT16_MIN, .selector = 1};
  RecordRead read = ReadFirstRecord(ChoiceDatabase(c));
  EXPECT_EQ(read.events, ExpectedEvents(kAbandoned));
  for (const std::string &call : read.hostCalls)
    EXPECT_NE(call.rfind("Seek VALUES.DBS", 0), 0u) << call;
}

// Each field's style picks its own directory entry.
TEST(ChoiceLists, StyleSelectsTheDirectoryEntry) {
  DatabaseBuilder db;
  uint8_t colours = db.AddChoiceList({"red", "green", "blue"});
  uint8_t animals = db.AddChoiceList({"cat", "dog", "emu"});
  db.Field({.name = "ANIMAL", .kind = 8, .displayLength = 5, .width = 1, .style = animals})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 5, .width = 1, .style = colours});
  PutFirstRecord(db, {3, 2});
  EXPECT_EQ(ReadFirstRecord(db).events,
            (std::vector<std::string>{"9 'emu'", "9 'green'", "5(5,0)"}));
}

}  // namespace
