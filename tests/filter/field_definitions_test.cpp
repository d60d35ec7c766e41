// Announcing the document's fields: the routine sequence, the members of
// each FieldDefinition and the way a broken list ends.
#include "filter/definition/field_definitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filter/entry/instance_block.h"
#include "filter/stream/buffered_stream.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

// Recorder text of the two calls that frame a section. They come from the section call:
// AnnounceFields run by itself, in the last test, records neither. kEnd is expected even where the
// list breaks off early.
const std::string kBegin = "18(2,0,0)";
const std::string kEnd = "99(84,2154340,0,0)";

// Returned by value, so a test can bend its own copy (a far name, a bad kind, a longer directory)
// before Install without touching the other tests.
DatabaseBuilder ThreeFields() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "QTY", .kind = 3, .displayLength = 4, .width = 4})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6});
  return db;
}

}  // namespace

// Fixes the frame the other tests vary: 13 opens the list, one 15 follows per field, and 17 closes
// it.
TEST(FieldList, AnnouncesSectionThenEveryFieldInDescriptorOrder) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  EXPECT_EQ(s.Section(), 0);
  EXPECT_EQ(s.recorder.events,
            (std::vector<std::string>{kBegin, "13", "15 NAME", "15 QTY", "15 BORN", "17", kEnd}));
  // Every routine came with the words registered through VwSetUser.
  EXPECT_EQ(s.recorder.wrongUserWords, 0);
}

TEST(FieldList, PutsTheDefinitionStreamBackWhereItStood) {
  // Names far beyond the first 2048 bytes, so the list moves the buffer.
  TestHost host;
  DatabaseBuilder db = ThreeFields();
  // The larger directory also makes the file long enough for position 3700 below, which
  // definition.at() needs.
  db.choiceDirectory.resize(600);
  db.Install(host, "CUST.DBS");
  const Bytes definition = db.Definition();
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  // 2047 and 2048 lie on either side of the first 2048 bytes; 3700 lies well past them.
  for (uint32_t position : {0u, 5u, 2047u, 2048u, 3700u}) {
    SCOPED_TRACE(position);
    ASSERT_EQ(de4filter::BufferSeek(s.stream, position, 0), 0);
    // Events pile up in the recorder, so without this the second position would be compared with
    // two lists.
    s.recorder.Clear();
    EXPECT_EQ(s.Section(), 0);
    EXPECT_EQ(s.recorder.events,
              (std::vector<std::string>{kBegin, "13", "15 NAME", "15 QTY", "15 BORN", "17", kEnd}));
    // Tell has to come before GetByte, which moves the stream on by one. The byte then shows that
    // the buffer's contents, and not just the reported position, belong to the old place.
    EXPECT_EQ(de4filter::BufferTell(s.stream), position);
    EXPECT_EQ(de4filter::BufferGetByte(s.stream), definition.at(position));
  }
}

TEST(FieldList, SecondCallGivesTheSameList) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  const std::vector<std::string> firstEvents = s.recorder.events;
  // A copy, not a reference: Clear() below empties the recorder before the second list is made.
  const std::vector<FieldDefinition> first = s.recorder.definitions;
  s.recorder.Clear();
  s.Section();
  EXPECT_EQ(s.recorder.events, firstEvents);
  ASSERT_EQ(s.recorder.definitions.size(), first.size());
  // Comparing whole records also covers bytes that no member check looks at, such as those behind
  // a name's end.
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(std::memcmp(&s.recorder.definitions[i], &first[i], sizeof(FieldDefinition)), 0)
        << "field " << i;
}

// Every row is one field of a single database, in this order, so a row
// that expects 0 in a member follows one that set it: the record must be
// cleared between fields.
TEST(FieldList, MembersFollowTheFieldsKindAndLayout) {
  // The uint8_t members go into the field's descriptor; the uint32_t ones are what must come out
  // in its FieldDefinition.
  struct Case {
    const char *name;
    uint8_t kind, subtype, style, width, displayLength, integerDigits;
    uint32_t valueType, numberStyle, numberClass, precision, category;
  };
  // Precision, with L for displayLength: text takes the width. Formatted fields take L + 2 for
  // style 3 (10 gives 12), L + 4 for style 4 (10 gives 14), the width for style 127 and plain L
  // for the other styles here; 255 + 2 = 257 shows that the sum must not wrap at 8 bits. Numbers
  // of subtype 1 or 2 take L - 1 - integerDigits, so 10 - 1 - 7 = 2, and 0 where that would be
  // negative, as with 3 - 1 - 200. Date and time give 8 whatever their L and width.
  const Case cases[] = {
      // name; kind, subtype, style, width, displayLength, integerDigits;
      // valueType, numberStyle, numberClass, precision, category
      {"text: width", 1, 0, 0, 30, 20, 0, 11, 0, 0, 30, 1},
      {"formatted style 3", 2, 0, 3, 20, 10, 0, 11, 0, 0, 12, 1},
      {"formatted style 4", 2, 0, 4, 20, 10, 0, 11, 0, 0, 14, 1},
      {"formatted style 127", 2, 5, 127, 30, 10, 0, 11, 0, 0, 30, 1},
      {"formatted style 0", 2, 0, 0, 20, 10, 0, 11, 0, 0, 10, 1},
      {"formatted style 5", 2, 0, 5, 20, 10, 0, 11, 0, 0, 10, 1},
      {"formatted style 3, L 255", 2, 0, 3, 255, 255, 0, 11, 0, 0, 257, 1},
      {"formatted style 4, L 254", 2, 0, 4, 255, 254, 0, 11, 0, 0, 258, 1},
      {"number sub 1, 8 bytes", 3, 1, 0, 8, 10, 7, 4, 4, 8, 2, 2},
      {"text after a number", 1, 0, 0, 5, 9, 0, 11, 0, 0, 5, 1},
      {"number sub 0, width 8", 3, 0, 0, 8, 12, 0, 4, 0, 8, 0, 2},
      {"number sub 1, 4 bytes", 3, 1, 0, 4, 10, 7, 2, 4, 8, 2, 2},
      {"number sub 0 after sub 1", 3, 0, 0, 1, 3, 0, 0, 0, 8, 0, 2},
      {"number sub 0, width 2", 3, 0, 0, 2, 5, 0, 0, 0, 8, 0, 2},
      {"number sub 0, width 3", 3, 0, 0, 3, 7, 0, 0, 0, 8, 0, 2},
      {"number sub 0, width 4", 3, 0, 0, 4, 10, 0, 0, 0, 8, 0, 2},
      {"number sub 1, no decimals", 3, 1, 0, 4, 10, 9, 2, 4, 8, 0, 2},
      {"number sub 1, digits fill L", 3, 1, 0, 4, 10, 10, 2, 4, 8, 0, 2},
      {"number sub 2, digits fill L", 3, 2, 0, 4, 10, 10, 2, 4, 8, 0, 1},
      {"number sub 1, digits past L", 3, 1, 0, 8, 3, 200, 4, 4, 8, 0, 2},
      {"number sub 1, L 255", 3, 1, 0, 8, 255, 0, 4, 4, 8, 254, 2},
      {"number sub 2, 4 bytes", 3, 2, 0, 4, 10, 6, 2, 4, 8, 3, 1},
      {"number sub 2, 8 bytes", 3, 2, 0, 8, 12, 5, 4, 4, 8, 6, 1},
      {"number sub 3", 3, 3, 0, 4, 6, 2, 0, 0, 8, 0, 2},
      {"number sub 255, width 8", 3, 255, 0, 8, 6, 2, 0, 0, 8, 0, 2},
      {"date", 4, 0, 0, 6, 10, 0, 11, 0, 0, 8, 1},
      {"time", 5, 0, 0, 4, 5, 0, 11, 0, 0, 8, 1},
      {"choice", 8, 0, 0, 1, 5, 0, 11, 0, 0, 5, 1},
      {"kind 0", 0, 0, 0, 7, 3, 0, 11, 0, 0, 7, 1},
      {"kind 6", 6, 0, 0, 9, 2, 0, 11, 0, 0, 9, 1},
      {"kind 7", 7, 0, 0, 11, 4, 0, 11, 0, 0, 11, 1},
      {"kind 1, width 0", 1, 0, 0, 0, 200, 0, 11, 0, 0, 0, 1},
  };
  TestHost host;
  DatabaseBuilder db;
  for (const Case &c : cases)
    db.Field({.name = c.name,
              .kind = c.kind,
              .displayLength = c.displayLength,
              .width = c.width,
              .subtype = c.subtype,
              .integerDigits = c.integerDigits,
              .style = c.style});
  db.Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
  ASSERT_EQ(s.recorder.definitions.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    const FieldDefinition &d = s.recorder.definitions[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.size, 68u);
    // L arrives here unchanged even where precision is derived from it: formatted style 3 with L
    // 10 gives 10 here and 12 there.
    EXPECT_EQ(d.displayWidth, c.displayLength);
    EXPECT_STREQ(d.name, c.name);
    // For numbers of subtypes 0 to 2 a width of 8 gives 4. A width of 4 gives 2 for subtypes 1 and
    // 2 but 0 for subtype 0, and subtypes 3 and 255 give 0 whatever the width.
    EXPECT_EQ(d.valueType, c.valueType);
    EXPECT_EQ(d.numberStyle, c.numberStyle);
    EXPECT_EQ(d.numberClass, c.numberClass);
    EXPECT_EQ(d.precision, c.precision);
    // Among the numbers only subtype 2 gives 1; the others give 2. Every kind that is not a number
    // gives 1.
    EXPECT_EQ(d.category, c.category);
  }
}

TEST(FieldList, NamesAreCutTo39CharactersAndZeroFilled) {
  struct Case {
    const char *name;
    std::string stored;
    std::string announced;
  };
  const std::string fifty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
  // The name member has 40 bytes, the last kept for the closing 0, so the 40-character row loses
  // its final "n". In the last row the literals are split before "e" because it is a hex digit and
  // would otherwise be read as part of the \xDF escape.
  const Case cases[] = {
      {"50 characters", fifty, fifty.substr(0, 39)},
      {"one character after a long name", "Z", "Z"},
      {"39 characters", fifty.substr(0, 39), fifty.substr(0, 39)},
      {"40 characters", fifty.substr(0, 40), fifty.substr(0, 39)},
      {"empty", "", ""},
      {"bytes above 127 kept as they are",
       "Gr\xF6\xDF"
       "e\xFF",
       "Gr\xF6\xDF"
       "e\xFF"},
  };
  TestHost host;
  DatabaseBuilder db;
  for (const Case &c : cases)
    db.Field({.name = c.stored, .kind = 1, .displayLength = 1, .width = 1});
  db.Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  ASSERT_EQ(s.recorder.definitions.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    char expected[40] = {};
    std::memcpy(expected, cases[i].announced.data(), cases[i].announced.size());
    // All 40 bytes are compared because a string comparison would stop at the first 0 and miss the
    // rest of the long name left behind "Z".
    EXPECT_EQ(std::memcmp(s.recorder.definitions[i].name, expected, 40), 0)
        << s.recorder.definitions[i].name;
  }
}

TEST(FieldList, NameAtTheEndOfTheFileEndsWithItsLastCharacter) {
  TestHost host;
  DatabaseBuilder db;
  db.Field({.name = "FIRST", .kind = 1, .displayLength = 3, .width = 3})
      .Field({.name = "", .kind = 1, .displayLength = 3, .width = 3});
  db.textPool = Text("TAIL");  // the file's last bytes, no 0 after them
  // Name offsets count from the start of the name pool, so this difference makes the second
  // field's name begin at "TAIL". It is set once both fields are in, replacing the offset of the
  // empty name.
  db.fields[1].nameOffset = static_cast<uint16_t>(db.TextPoolOffset() - db.NamePoolOffset());
  db.Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  EXPECT_EQ(s.recorder.events,
            (std::vector<std::string>{kBegin, "13", "15 FIRST", "15 TAIL", "17", kEnd}));
}

TEST(FieldList, DescriptorOfAnUnknownKindEndsTheListInOrder) {
  // The open read the descriptors before the kind was changed in the file.
  TestHost host;
  DatabaseBuilder db = ThreeFields();
  db.Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  // The list reads the descriptors again from the stream it is given, so a kind changed after the
  // open still takes effect.
  db.fields[1].kind = 9;
  host.AddFile("CUST.DBS", db.Definition());
  // A fresh stream over the changed file, as the file stands now.
  BufferedStream *changed = de4filter::BufferWrap(host.OpenAsHost("CUST.DBS"));
  ASSERT_NE(changed, nullptr);
  ASSERT_EQ(de4filter::BufferSeek(changed, 9, 0), 0);
  EXPECT_EQ(VwStreamSection(changed, s.block), 0);
  // Unlike a failed positioning, an unknown kind still gets its 17. BORN is dropped although its
  // own descriptor is sound.
  EXPECT_EQ(s.recorder.events, (std::vector<std::string>{kBegin, "13", "15 NAME", "17", kEnd}));
  // The position is put back after a shortened list too.
  EXPECT_EQ(de4filter::BufferTell(changed), 9u);
  de4filter::BufferRelease(changed);
}

TEST(FieldList, FailedPositioningEndsTheListWithoutRoutine17) {
  struct Case {
    const char *name;
    int farNameField;   // this field's name lies past the file's end; -1 none
    uint32_t standsAt;  // where the stream is left before the call
    int failedSeek;     // the n-th host Seek of the call fails; 0 none
    std::vector<std::string> events;
  };
  // A name past the file's end is announced as empty and the list goes on. In "at a descriptor"
  // the first host Seek goes to NAME's far name and succeeds, hence "15 "; the second, back to
  // QTY's descriptor, fails. In the last row the stream stands at 9000, so even the first
  // descriptor needs a Seek, by which time 13 is already out.
  const Case cases[] = {
      {"far name, no fault", 1, 0, 0, {kBegin, "13", "15 NAME", "15 ", "15 BORN", "17", kEnd}},
      // The name lies outside the buffer, so the host must position there.
      {"at a name", 1, 0, 1, {kBegin, "13", "15 NAME", kEnd}},
      // After the far name the buffer no longer holds the table.
      {"at a descriptor", 0, 0, 2, {kBegin, "13", "15 ", kEnd}},
      {"at the first descriptor", -1, 9000, 1, {kBegin, "13", kEnd}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    DatabaseBuilder db = ThreeFields();
    // The test for -1 must come before the cast, which would turn it into a huge index.
    if (c.farNameField >= 0) db.fields[static_cast<std::size_t>(c.farNameField)].nameOffset = 5000;
    db.Install(host, "CUST.DBS");
    Session s(host, "CUST.DBS");
    ASSERT_EQ(s.Open(), 0);
    ASSERT_EQ(de4filter::BufferSeek(s.stream, c.standsAt, 0), 0);
    // Armed only after the open and the seek above, so that the count starts with the section's
    // own Seeks.
    if (c.failedSeek != 0) host.FailCall(Call::Seek, c.failedSeek);
    // The section reports 0 even for a broken list; the failure shows only in the missing 17.
    EXPECT_EQ(s.Section(), 0);
    EXPECT_EQ(s.recorder.events, c.events);
  }
}

TEST(FieldList, AnnounceFieldsReportsAFailedPositioning) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  // Leave the buffer outside the table, so reaching it needs the host.
  ASSERT_EQ(de4filter::BufferSeek(s.stream, 9000, 0), 0);
  host.FailCall(Call::Seek, 1);
  // Called directly because the section call hides this result behind its own 0.
  EXPECT_EQ(de4filter::AnnounceFields(&s.block->filterData), -1);
  EXPECT_EQ(s.recorder.events, (std::vector<std::string>{"13"}));
  // Nothing is left behind that spoils the next list.
  s.recorder.Clear();
  // Only the first Seek was set to fail, so the same block and stream must now give the whole
  // list.
  EXPECT_EQ(de4filter::AnnounceFields(&s.block->filterData), 0);
  EXPECT_EQ(s.recorder.events,
            (std::vector<std::string>{"13", "15 NAME", "15 QTY", "15 BORN", "17"}));
}
