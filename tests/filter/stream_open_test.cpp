// Opening a document: validating the definition file, locating its regions
// and finding the data file next to it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filter/entry/instance_block.h"
#include "filter/platform/fixed_memory.h"
#include "filter/stream/buffered_stream.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

// Three fields of widths 10, 4 and 8, so the sum and the count are visible.
DatabaseBuilder ThreeFields() {
  // The tests below count on this layout: the table starts at offset 40 and holds three
  // descriptors of 16 bytes, so it ends at 88, and a two-byte length follows. Adding or removing a
  // field shifts the cut positions written as 40 + n.
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "QTY", .kind = 3, .displayLength = 4, .width = 4})
      .Field({.name = "PRICE",
              .kind = 3,
              .displayLength = 9,
              .width = 8,
              .subtype = 1,
              .integerDigits = 6});
  db.AddMask("##");
  db.AddRecord(0, {Text("Ann"), Le32(7), Bytes(8, 1)});
  return db;
}

// The Open and Close entries of the host's log, in order.
std::vector<std::string> OpensAndCloses(const TestHost &host) {
  std::vector<std::string> out;
  // With position 0, rfind can match only at the start of the entry, so this is a prefix test.
  // Seeks and Reads drop out, which keeps the expected lists independent of how the streams
  // buffer.
  for (const std::string &entry : host.Log())
    if (entry.rfind("Open ", 0) == 0 || entry.rfind("Close ", 0) == 0) out.push_back(entry);
  return out;
}

void ExpectInfoFilled(const FilterInfo &info) {
  EXPECT_EQ(info.typeCode, 122u);
  EXPECT_EQ(info.infoWord, 0x10100u);
  // The 13 bytes are the 12 characters and the terminating NUL, so a name written without its NUL
  // over the 0xAB leftovers is caught.
  EXPECT_EQ(std::memcmp(info.formatName, "DataEase 4.x", 13), 0);
}

// A host's info record as it might arrive: full of leftovers.
FilterInfo DirtyInfo() {
  FilterInfo info;
  // The pattern differs from every value ExpectInfoFilled looks for, so a member the open left
  // untouched cannot pass as written.
  std::memset(&info, 0xAB, sizeof info);
  return info;
}

// One row of the result-code table. The tweak changes the builder before the files are installed;
// the fault is set later, when the stream is already wrapped, so it strikes the open under test
// and not the setup.
struct OpenCase {
  const char *name;
  std::function<void(DatabaseBuilder &)> tweak;
  int16_t expected;
  std::function<void(TestHost &)> fault = nullptr;
  // The definition is read from the stream already wrapped on CUST.DBS, so another name here
  // changes only where the data file is looked for.
  std::string document = "CUST.DBS";
  // When given, the host Seeks the open must make, exactly.
  std::optional<std::vector<std::string>> seeks = std::nullopt;
};

// A definition file with a directory large enough that the regions after
// it lie beyond the stream's first 2048 bytes.
void LargeChoiceDirectory(DatabaseBuilder &db) { db.choiceDirectory.resize(500); }

}  // namespace

// The codes tell how far the open got: -3 when not even the first two bytes can be read, -2 when
// something later in the definition is cut off or invalid, -5 when the definition is good but no
// data file can be opened, and 0 otherwise. The definition is judged first, so a file of one byte
// gives -3 even under a name that is too long.
TEST(StreamOpen, ResultCodeForEveryKindOfDefinitionFile) {
  // One Seek suffices for a small file, because later moves stay within the bytes already
  // buffered. For the negative lengths the same list proves that the refused position never
  // reached the host.
  const std::vector<std::string> onlyTheStart = {"Seek CUST.DBS 0"};
  // The rows sit on both sides of each limit. A table needs room for one descriptor, so size 15
  // fails and a single field passes; kinds 0 and 8 pass while 9 and 255 fail. A cut at the text
  // pool's start passes, since the open needs nothing from the pool itself. In the large-directory
  // row, 500 entries of 6 bytes follow offset 90, which puts the next length word at 90 + 3000 =
  // 3090, past the first buffer and so worth a second Seek.
  const OpenCase cases[] = {
      {"valid file", [](DatabaseBuilder &) {}, 0, nullptr, "CUST.DBS", onlyTheStart},
      {"empty file", [](DatabaseBuilder &db) { db.truncateDefinitionAt = 0; }, -3},
      {"one byte", [](DatabaseBuilder &db) { db.truncateDefinitionAt = 1; }, -3},
      {"Seek to 0 fails", [](DatabaseBuilder &) {}, -3,
       [](TestHost &h) { h.FailCall(Call::Seek, 1); }, "CUST.DBS",
       std::vector<std::string>{"Seek CUST.DBS 0 failed"}},
      {"first Read fails", [](DatabaseBuilder &) {}, -3,
       [](TestHost &h) { h.FailCall(Call::Read, 1); }},
      {"file ends after headerLength1", [](DatabaseBuilder &db) { db.truncateDefinitionAt = 2; },
       -2},
      {"table size 0", [](DatabaseBuilder &db) { db.descriptorTableSize = 0; }, -2},
      {"table size 15", [](DatabaseBuilder &db) { db.descriptorTableSize = 15; }, -2},
      {"table size -15", [](DatabaseBuilder &db) { db.descriptorTableSize = -15; }, -2},
      {"table size -16", [](DatabaseBuilder &db) { db.descriptorTableSize = -16; }, -2},
      {"table size -32768", [](DatabaseBuilder &db) { db.descriptorTableSize = -32768; }, -2},
      {"one descriptor", [](DatabaseBuilder &db) { db.fields.resize(1); }, 0},
      {"table size larger than the file",
       [](DatabaseBuilder &db) { db.descriptorTableSize = 32767; }, -2},
      {"file ends at the table", [](DatabaseBuilder &db) { db.truncateDefinitionAt = 40; }, -2},
      {"file ends inside the second descriptor",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = 40 + 16 + 7; }, -2},
      {"file ends inside the last descriptor",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = 40 + 47; }, -2},
      {"no choiceDirectoryLength", [](DatabaseBuilder &db) { db.truncateDefinitionAt = 40 + 48; },
       -2},
      {"half a choiceDirectoryLength",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = 40 + 49; }, -2},
      {"no namePoolLength",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = db.NamePoolOffset() - 2; }, -2},
      {"no final word",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = db.TextPoolOffset() - 2; }, -2},
      {"half a final word",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = db.TextPoolOffset() - 1; }, -2},
      {"file ends with the final word",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = db.TextPoolOffset(); }, 0},
      {"kind 9 first", [](DatabaseBuilder &db) { db.fields[0].kind = 9; }, -2},
      {"kind 9 last", [](DatabaseBuilder &db) { db.fields[2].kind = 9; }, -2},
      {"kind 255", [](DatabaseBuilder &db) { db.fields[1].kind = 255; }, -2},
      {"kind 0 accepted", [](DatabaseBuilder &db) { db.fields[1].kind = 0; }, 0},
      {"kind 8 accepted", [](DatabaseBuilder &db) { db.fields[2].kind = 8; }, 0},
      // Positions before the file's start are refused without asking the
      // host to go there.
      {"headerLength1 -3", [](DatabaseBuilder &db) { db.headerLength1 = -3; }, -2, nullptr,
       "CUST.DBS", onlyTheStart},
      {"headerLength1 -32768", [](DatabaseBuilder &db) { db.headerLength1 = -32768; }, -2, nullptr,
       "CUST.DBS", onlyTheStart},
      {"headerLength2 -100", [](DatabaseBuilder &db) { db.headerLength2 = -100; }, -2, nullptr,
       "CUST.DBS", onlyTheStart},
      {"choiceDirectoryLength -200", [](DatabaseBuilder &db) { db.choiceDirectoryLength = -200; },
       -2, nullptr, "CUST.DBS", onlyTheStart},
      {"namePoolLength -32768", [](DatabaseBuilder &db) { db.namePoolLength = -32768; }, -2,
       nullptr, "CUST.DBS", onlyTheStart},
      {"regions beyond the first buffer", LargeChoiceDirectory, 0, nullptr, "CUST.DBS",
       std::vector<std::string>{"Seek CUST.DBS 0", "Seek CUST.DBS 3090"}},
      {"later Seek fails", LargeChoiceDirectory, -2,
       [](TestHost &h) { h.FailCall(Call::Seek, 2); }},
      {"later Read fails", LargeChoiceDirectory, -2,
       [](TestHost &h) { h.FailCall(Call::Read, 2); }},
      {"data file missing", [](DatabaseBuilder &) {}, -5,
       [](TestHost &h) { h.RemoveFile("CUST.dbm"); }},
      {"name without extension", [](DatabaseBuilder &) {}, -5, nullptr, "CUSTOMER"},
      {"name that is only an extension", [](DatabaseBuilder &) {}, -5, nullptr, ".DBS"},
      {"empty name", [](DatabaseBuilder &) {}, -5, nullptr, ""},
      {"name of 1024 characters", [](DatabaseBuilder &) {}, -5, nullptr,
       std::string(1020, 'd') + ".DBS"},
      {"bad definition wins over a long name",
       [](DatabaseBuilder &db) { db.truncateDefinitionAt = 1; }, -3, nullptr,
       std::string(2000, 'd') + ".DBS"},
      {"bad descriptor wins over a long name", [](DatabaseBuilder &db) { db.fields[0].kind = 9; },
       -2, nullptr, std::string(2000, 'd') + ".DBS"},
      {"opening the data file fails", [](DatabaseBuilder &) {}, -5,
       [](TestHost &h) { h.FailCall(Call::Open, 1, true); }},
      {"no memory for the data file's stream", [](DatabaseBuilder &) {}, -5,
       [](TestHost &) { de4filter::SetAllocationFault(1, true); }},
  };
  for (const OpenCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    DatabaseBuilder db = ThreeFields();
    c.tweak(db);
    db.Install(host, "CUST.DBS");
    // Taken before the session exists and compared after the inner scope has destroyed it, so the
    // session's own stream and block do not count as leaks.
    long blocksBefore = de4filter::LiveFixedBlocks();
    {
      Session s(host, "CUST.DBS");
      ASSERT_NE(s.stream, nullptr);
      s.info = DirtyInfo();
      // Wrapping the definition may have logged calls; clearing them leaves the open's own Seeks
      // for the exact comparison.
      host.ClearLog();
      if (c.fault) c.fault(host);
      EXPECT_EQ(s.Open(c.document), c.expected);
      // Disarmed straight after the open, so that neither the session's clean-up nor the next row
      // meets the fault.
      de4filter::SetAllocationFault(0, false);
      // Checked for failing rows as well: the info record is filled whatever the result.
      ExpectInfoFilled(s.info);
      if (c.seeks) {
        EXPECT_EQ(host.LogOf(Call::Seek), *c.seeks);
      }
      // Holds after a successful open too, because the data file is only tried and closed again;
      // the later read opens it by name.
      EXPECT_EQ(host.OpenByFilter(), 0);
      // The definition file was opened by the host and stays the host's to close, even when the
      // open fails.
      EXPECT_EQ(host.ForeignCloses(), 0);
    }
    EXPECT_EQ(de4filter::LiveFixedBlocks(), blocksBefore);
  }
}

TEST(StreamOpen, NullStreamIsNotReadableAndStillFillsInfo) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  FilterInfo info = DirtyInfo();
  host.ClearLog();
  // A null stream gives the same code as an unreadable file. The session is there only to supply a
  // block, and its own stream must stay untouched, as the empty log shows.
  EXPECT_EQ(VwStreamOpen(nullptr, 0, "CUST.DBS", &info, s.block), -3);
  ExpectInfoFilled(info);
  EXPECT_TRUE(host.Log().empty());
}

TEST(StreamOpen, FindsTheDataFileByReplacingTheExtension) {
  struct Case {
    const char *name;
    std::string definition;  // the host's name of the definition file
    std::string document;    // the name handed to the open
    std::vector<std::string> dataFiles;
    int16_t expected;
    std::vector<std::string> opensAndCloses;
    // This is the last name tried, so it ends in "DBM" when nothing was found. When the relative
    // open succeeds it is still the whole name and not the path where the host found the file:
    // "X:\old\CUST.dbm" in the last row.
    std::string finalName;  // the name the data file is opened by later
    bool failFirstOpen = false;
  };
  // Each extension is tried first by the whole name and then by the base name, and "dbm" goes
  // through both before "DBM". With only CUST.DBM present, the third open is therefore the one
  // that succeeds. The cut is made at the last dot anywhere in the name, so "dir.v2/CUST" loses
  // part of its directory and becomes "dir.dbm". Every success is followed by a Close.
  const Case cases[] = {
      {"lower-case extension first",
       "CUST.DBS",
       "CUST.DBS",
       {"CUST.dbm"},
       0,
       {"Open 1 CUST.dbm", "Close CUST.dbm"},
       "CUST.dbm"},
      {"upper-case extension after both lower-case tries",
       "CUST.DBS",
       "CUST.DBS",
       {"CUST.DBM"},
       0,
       {"Open 1 CUST.dbm failed", "Open 9 CUST.dbm failed", "Open 1 CUST.DBM", "Close CUST.DBM"},
       "CUST.DBM"},
      {"both present: lower case wins",
       "CUST.DBS",
       "CUST.DBS",
       {"CUST.dbm", "CUST.DBM"},
       0,
       {"Open 1 CUST.dbm", "Close CUST.dbm"},
       "CUST.dbm"},
      {"neither present",
       "CUST.DBS",
       "CUST.DBS",
       {"CUST.dat"},
       -5,
       {"Open 1 CUST.dbm failed", "Open 9 CUST.dbm failed", "Open 1 CUST.DBM failed",
        "Open 9 CUST.DBM failed"},
       "CUST.DBM"},
      {"only the last extension is replaced",
       "NAME.OLD.BAK",
       "NAME.OLD.BAK",
       {"NAME.OLD.dbm"},
       0,
       {"Open 1 NAME.OLD.dbm", "Close NAME.OLD.dbm"},
       "NAME.OLD.dbm"},
      {"short extension",
       "CUST.D",
       "CUST.D",
       {"CUST.dbm"},
       0,
       {"Open 1 CUST.dbm", "Close CUST.dbm"},
       "CUST.dbm"},
      {"name ending in a dot",
       "CUST.",
       "CUST.",
       {"CUST.dbm"},
       0,
       {"Open 1 CUST.dbm", "Close CUST.dbm"},
       "CUST.dbm"},
      {"16 characters ending in a dot",
       "ABCDEFGHIJKLMNO.",
       "ABCDEFGHIJKLMNO.",
       {"ABCDEFGHIJKLMNO.dbm"},
       0,
       {"Open 1 ABCDEFGHIJKLMNO.dbm", "Close ABCDEFGHIJKLMNO.dbm"},
       "ABCDEFGHIJKLMNO.dbm"},
      {"dot in the directory part",
       "dir.v2/CUST",
       "dir.v2/CUST",
       {"dir.dbm"},
       0,
       {"Open 1 dir.dbm", "Close dir.dbm"},
       "dir.dbm"},
      {"relative open when the whole name fails",
       "dir/sub/CUST.DBS",
       "dir/sub/CUST.DBS",
       {"dir/sub/CUST.dbm"},
       0,
       {"Open 1 dir/sub/CUST.dbm failed", "Open 9 CUST.dbm", "Close dir/sub/CUST.dbm"},
       "dir/sub/CUST.dbm",
       true},
      {"relative open by the base name of another directory",
       "dir/sub/CUST.DBS",
       "X:\\old\\CUST.DBS",
       {"dir/sub/CUST.dbm"},
       0,
       {"Open 1 X:\\old\\CUST.dbm failed", "Open 9 CUST.dbm", "Close dir/sub/CUST.dbm"},
       "X:\\old\\CUST.dbm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host;
    DatabaseBuilder db = ThreeFields();
    // The files are added one by one because each row chooses its own data file names, including
    // none that match.
    host.AddFile(c.definition, db.Definition());
    for (const std::string &file : c.dataFiles) host.AddFile(file, db.data);
    Session s(host, c.definition);
    host.ClearLog();
    // Set after the session has opened the definition, so it hits the first try for the data file.
    // The file exists, yet the whole-name open fails and the relative one has to find it.
    if (c.failFirstOpen) host.FailCall(Call::Open, 1);
    EXPECT_EQ(s.Open(c.document), c.expected);
    EXPECT_EQ(OpensAndCloses(host), c.opensAndCloses);
    EXPECT_STREQ(de4filter::DocumentName(&s.block->filterData), c.finalName.c_str());
    EXPECT_EQ(host.OpenByFilter(), 0);
    EXPECT_EQ(host.ForeignCloses(), 0);
  }
}

namespace {

// A name of `length` characters: a deep directory path, so that the base
// name stays short, and `last` at its end.
std::string NameOfLength(std::size_t length, const std::string &last) {
  // The length must not be less than that of the ending, or the unsigned subtraction wraps round.
  // The shortest use is 16 with "/CUST.DBS", which puts seven 'd's in front.
  return std::string(length - last.size(), 'd') + last;
}

}  // namespace

TEST(StreamOpen, DocumentNamesUpTo1023CharactersFindTheirDataFile) {
  std::vector<std::string> names;
  for (std::size_t length : {16u, 17u, 19u, 20u, 255u, 300u, 1023u})
    names.push_back(NameOfLength(length, "/CUST.DBS"));
  // Three letters appended to a final '.' still fit whichever buffer
  // holds the name.
  for (std::size_t length : {16u, 17u, 19u, 1023u}) names.push_back(NameOfLength(length, "/CUST."));
  for (const std::string &name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " " + name.substr(name.size() - 9));
    // Keeps the name up to and including its last dot. A name ending in "DBS" keeps its length,
    // but one ending in a dot grows by three, so the longest here goes from 1023 to 1026
    // characters and needs a NUL besides.
    std::string dataName = name.substr(0, name.find_last_of('.') + 1) + "dbm";
    TestHost host;
    ThreeFields().Install(host, name);
    Session s(host, name);
    host.ClearLog();
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(OpensAndCloses(host),
              (std::vector<std::string>{"Open 1 " + dataName, "Close " + dataName}));
    EXPECT_EQ(de4filter::DocumentName(&s.block->filterData), dataName);
    const char *fileName = s.block->filterData.fileName;
    // The fixed field must contain a NUL within its own bounds for every length tried. The full
    // name is checked through DocumentName above, which is the way to get at it whatever its
    // length.
    EXPECT_NE(std::memchr(fileName, 0, sizeof s.block->filterData.fileName), nullptr);
    // The records come from the data file found by that name.
    s.Section();
    s.Read();
    // Stops the test before the indexing below would run into an empty list.
    ASSERT_EQ(s.recorder.records.size(), 1u);
    EXPECT_EQ(s.recorder.records[0][0].text, "Ann");
  }
}

TEST(StreamOpen, LocatesRegionsAndAddsUpTheFieldWidths) {
  TestHost host;
  DatabaseBuilder db = ThreeFields();
  db.Install(host, "CUST.DBS");
  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  const FilterData &data = s.block->filterData;
  EXPECT_EQ(data.fieldCount, 3);
  // The sum of the declared widths, 10 + 4 + 8.
  EXPECT_EQ(data.recordDataLength, 22);
  EXPECT_EQ(data.descriptorTableOffset, 40);
  // The directory starts after the table and its own length word: 40 + 48 + 2 = 90. Each later
  // region likewise begins after the one before it plus a two-byte length.
  EXPECT_EQ(data.choiceDirectoryOffset, db.ChoiceDirectoryOffset());
  EXPECT_EQ(data.namePoolOffset, db.NamePoolOffset());
  EXPECT_EQ(data.textPoolOffset, db.TextPoolOffset());
  EXPECT_EQ(data.definitionStream, s.stream);
  // No stream is kept from the try for the data file, and the empty window below goes with that:
  // nothing has been read from it yet.
  EXPECT_EQ(data.dataStream, de4filter::kNoStream);
  EXPECT_EQ(data.windowLength, 0);
  EXPECT_EQ(data.windowStart, 0);
}

// With a table size that is not a multiple of 16, the directory's length
// comes from straight after the last whole descriptor, while the regions
// are placed from the declared size.
TEST(StreamOpen, TableSizeNotAMultipleOf16ReadsDirectoryLengthAfterLastDescriptor) {
  TestHost host;
  DatabaseBuilder db;
  db.Field({.name = "FIRST", .kind = 1, .displayLength = 5, .width = 5})
      .Field({.name = "SECOND", .kind = 1, .displayLength = 6, .width = 6});
  db.AddChoiceList({"x"});
  // Positions 72-73 hold the real directory length (6); the word at 80,
  // where a size-driven read would look, holds nonsense.
  db.tableTail = Cat({Le16(6), Bytes(6, 0xEE)});
  // If the open took this word for the length, the name pool would land 28672 bytes further on,
  // far past the end of the file, and the open would fail instead of returning 0.
  db.choiceDirectoryLength = 0x7000;
  // Two descriptors make 32 bytes and the tail adds 8, so the declared table size is 40: 40 + 40 +
  // 2 = 82. The last whole descriptor ends at 72, where the tail begins.
  ASSERT_EQ(db.ChoiceDirectoryOffset(), 82);
  db.Install(host, "CUST.DBS");

  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  const FilterData &data = s.block->filterData;
  EXPECT_EQ(data.fieldCount, 2);
  EXPECT_EQ(data.choiceDirectoryOffset, 82);
  EXPECT_EQ(data.namePoolOffset, 82 + 6 + 2);
  // The 13 bytes are the name pool, "FIRST" and "SECOND" with a NUL each (6 + 7); the last 2 are
  // the final word before the text pool.
  EXPECT_EQ(data.textPoolOffset, 82 + 6 + 2 + 13 + 2);
  s.Section();
  EXPECT_EQ(s.recorder.events, (std::vector<std::string>{"18(2,0,0)", "13", "15 FIRST", "15 SECOND",
                                                         "17", "99(84,2154340,0,0)"}));
}

TEST(StreamOpen, ReopeningABlockForgetsTheFirstDocument) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  DatabaseBuilder other;
  other.Field({.name = "ONLY", .kind = 1, .displayLength = 3, .width = 3});
  other.Install(host, "OTHER.DBS");

  Session s(host, "CUST.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  s.Read();
  // Dirty everything that the reading position consists of.
  PositionData dirty{4096, 77};
  VwSetData(&dirty, s.block);
  // These members are set directly, all to nonzero values, so the zeros expected further down can
  // come only from the second open.
  s.block->filterData.fieldIndex = 2;
  s.block->filterData.readLoopActive = 1;
  s.block->filterData.windowLength = 100;
  s.block->filterData.windowStart = 9;

  BufferedStream *otherStream = de4filter::BufferWrap(host.OpenAsHost("OTHER.DBS"));
  ASSERT_NE(otherStream, nullptr);
  // Same block, different stream: the open has to take everything about the document from its
  // arguments and nothing from what the block held.
  ASSERT_EQ(VwStreamOpen(otherStream, 0, "OTHER.DBS", &s.info, s.block), 0);
  const FilterData &data = s.block->filterData;
  PositionData position{};
  VwGetData(&position, s.block);
  EXPECT_EQ(position.recordOffset, 0);
  EXPECT_EQ(position.recordsDelivered, 0u);
  EXPECT_EQ(data.fieldIndex, 0);
  EXPECT_EQ(data.readLoopActive, 0u);
  EXPECT_EQ(data.windowLength, 0);
  EXPECT_EQ(data.windowStart, 0);
  EXPECT_EQ(data.fieldCount, 1);
  EXPECT_EQ(data.recordDataLength, 3);
  EXPECT_STREQ(data.fileName, "OTHER.dbm");

  // The routines and user words registered for the first document stay.
  s.recorder.Clear();
  // The section is asked for on the new stream. Events arriving in the recorder at all show that
  // the callbacks survived the reopening.
  VwStreamSection(otherStream, s.block);
  EXPECT_EQ(s.recorder.events,
            (std::vector<std::string>{"18(2,0,0)", "13", "15 ONLY", "17", "99(84,2154340,0,0)"}));
  EXPECT_EQ(s.recorder.wrongUserWords, 0);
  // This stream was wrapped by the test and not by the session, so it is released here.
  de4filter::BufferRelease(otherStream);
}

// Each open on a block starts afresh, whatever the one before it left:
// the name's buffer, a name that was too long, the region positions.
TEST(StreamOpen, EveryOpenOnABlockStartsAfresh) {
  const std::string longName = NameOfLength(40, "/CUST.DBS");
  const std::string tooLong = NameOfLength(1500, "/CUST.DBS");
  TestHost host;
  DatabaseBuilder db = ThreeFields();
  db.Install(host, "CUST.DBS");
  db.Install(host, longName);
  // Set only after the two installs above, so CUST.DBS and the long name keep whole definitions
  // and BAD.DBS alone is cut to one byte.
  db.truncateDefinitionAt = 1;
  db.Install(host, "BAD.DBS");
  Session s(host, "CUST.DBS");
  BufferedStream *bad = de4filter::BufferWrap(host.OpenAsHost("BAD.DBS"));
  ASSERT_NE(bad, nullptr);

  struct Step {
    BufferedStream *stream;
    std::string document;
    int16_t expected;
    std::string dataFile;  // opened by the probe; "" for none
  };
  // The order matters. A short name follows the long one and again the one that is too long, so
  // anything left of either would show in the data file opened next. The bad definition comes
  // last, right after a success, so that there are values for it to clear. In the long row, 37 of
  // the 40 characters are kept, up to the dot.
  const Step steps[] = {
      {s.stream, "CUST.DBS", 0, "CUST.dbm"},
      {s.stream, longName, 0, longName.substr(0, 37) + "dbm"},
      {s.stream, "CUST.DBS", 0, "CUST.dbm"},
      {s.stream, tooLong, -5, ""},
      {s.stream, "CUST.DBS", 0, "CUST.dbm"},
      {bad, "BAD.DBS", -3, ""},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.document.substr(0, 20));
    host.ClearLog();
    EXPECT_EQ(VwStreamOpen(step.stream, 0, step.document.c_str(), &s.info, s.block), step.expected);
    std::vector<std::string> probe;
    // A name that is too long must lead to no open at all, not to an attempt with a shortened
    // name, hence the empty list for it.
    if (!step.dataFile.empty()) probe = {"Open 1 " + step.dataFile, "Close " + step.dataFile};
    EXPECT_EQ(OpensAndCloses(host), probe);
  }
  // The failed open kept nothing of the document before it.
  const FilterData &data = s.block->filterData;
  // The step before left 3 fields and a length of 22 here, so the zeros show that the block is
  // cleared even when the definition then turns out to be unreadable.
  EXPECT_EQ(data.fieldCount, 0);
  EXPECT_EQ(data.recordDataLength, 0);
  EXPECT_EQ(data.namePoolOffset, 0);
  EXPECT_EQ(data.textPoolOffset, 0);
  de4filter::BufferRelease(bad);
}

TEST(StreamOpen, ReadsTheDefinitionFileWhereverTheHostLeftIt) {
  TestHost host;
  ThreeFields().Install(host, "CUST.DBS");
  // The open starts with a Seek to 0, so a file position of 37 left by the host must make no
  // difference: the widths still add up to 22 and the section lists the same fields.
  Session s(host, "CUST.DBS", 37);
  ASSERT_EQ(s.Open(), 0);
  EXPECT_EQ(s.block->filterData.recordDataLength, 22);
  s.Section();
  EXPECT_EQ(s.recorder.events, (std::vector<std::string>{"18(2,0,0)", "13", "15 NAME", "15 QTY",
                                                         "15 PRICE", "17", "99(84,2154340,0,0)"}));
}
