// Reading records: the record length, live, deleted and end records, the
// one routine 5 call per record read, and every way a record read ends
// without a record.  Reads from a saved position: record_positions_test.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filter/entry/instance_block.h"
#include "filter/record_document.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;
using namespace de4recordtest;

namespace {

TEST(RecordScan, RecordLengthGrowsByOneByteForEveryEightFields) {
  struct Case {
    const char *name;
    int fields;
    uint8_t firstWidth;  // the text field that names the record
    uint8_t otherWidth;  // every other field, of kind 0
    int32_t length;
  };
  const Case cases[] = {
      {"1 field", 1, 10, 0, 10 + 3},   {"8 fields", 8, 5, 5, 40 + 3},
      {"9 fields", 9, 8, 4, 40 + 4},   {"16 fields", 16, 2, 2, 32 + 4},
      {"17 fields", 17, 2, 2, 34 + 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    doc.db.Field({.name = "T", .kind = 1, .displayLength = c.firstWidth, .width = c.firstWidth});
    for (int i = 1; i < c.fields; ++i)
      doc.db.Field({.name = Numbered("Z", i), .kind = 0, .width = c.otherWidth});
    // The builder lays the records out; it must agree with the length
    // written here, or the records would not be where the filter looks.
    ASSERT_EQ(doc.db.RecordLength(), c.length);
    // A deleted record is skipped by the same length.
    doc.db.AddRecord(0, {Text("A")})
        .AddRecord(0, {Text("B")})
        .AddRecord(1, {Text("X")})
        .AddRecord(0, {Text("C")})
        .AddRaw({0x1A});
    doc.Open();
    doc.session->Read();

    Events expected;
    int32_t position = 0;
    for (const char *name : {"A", "B", "C"}) {
      expected.push_back(std::string("9 '") + name + "'");
      for (int i = 1; i < c.fields; ++i) expected.push_back("9 null");
      expected.push_back(Break(position));
      position += c.length;
    }
    expected.push_back("5(2,0)");
    EXPECT_EQ(doc.ReadEvents(), expected);
    EXPECT_EQ(doc.data().recordOffset, 4 * c.length);
    EXPECT_EQ(doc.data().recordsDelivered, 3u);
  }
}

TEST(RecordScan, StatusByteMakesARecordLiveDeletedOrTheEnd) {
  struct Case {
    std::string name;
    std::vector<uint8_t> statuses;  // records S0, S1, ... in this order
    Events events;                  // routine 5 stops at its first call
    int32_t recordOffset;
  };
  std::vector<Case> cases;
  for (uint8_t status = 0; status < 16; ++status) {
    bool deleted = (status & 1) != 0;
    cases.push_back({Numbered("status ", status),
                     {status, 0},
                     {deleted ? "9 'S1'" : "9 'S0'", Break(0)},
                     deleted ? 2 * kL : kL});
  }
  for (int status : {16, 0x1A, 255})
    cases.push_back({Numbered("status ", status) + " ends the data",
                     {static_cast<uint8_t>(status), 0},
                     {"5(2,0)"},
                     0});
  cases.push_back({"deleted records in a row", {1, 3, 15, 0}, {"9 'S3'", Break(0)}, 4 * kL});
  cases.push_back({"the end after deleted records", {1, 3, 16, 0}, {"5(2,0)"}, 2 * kL});

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    OneTextField(doc.db);
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      std::string name = Numbered("S", static_cast<int64_t>(i));
      doc.db.AddRecord(c.statuses[i], {Text(name)});
    }
    doc.Open();
    doc.recorder().onBreak = [](int32_t, int32_t) { return 1; };
    EXPECT_EQ(doc.session->Read(), 0);
    EXPECT_EQ(doc.ReadEvents(), c.events);
    EXPECT_EQ(doc.data().recordOffset, c.recordOffset);
    EXPECT_EQ(doc.data().recordsDelivered, c.events.size() == 2 ? 1u : 0u);
  }
}

TEST(RecordScan, DataThatEndsWithoutARecordEndsTheRead) {
  struct Case {
    const char *name;
    std::function<void(DatabaseBuilder &)> data;
    bool removeDataFile;  // after the open
    Events events;
    int32_t recordOffset;
    std::vector<std::string> dataFileLog;
  };
  const Case cases[] = {
      {"an empty data file", [](DatabaseBuilder &) {}, false, {"5(2,0)"}, 0, DataFileMiss(0)},
      {"a last record cut short",
       [](DatabaseBuilder &db) {
         db.AddRecord(0, {Text("R0")});
         Bytes cut = db.Record(0, {Text("R1")});
         cut.resize(kL - 1);
         db.AddRaw(cut);
       },
       false,
       {"9 'R0'", Break(0), "5(2,0)"},
       kL,
       // The first read held the whole short file; the cut record is asked
       // for again from its own offset.
       Join({DataFileMiss(0), DataFileMiss(kL)})},
      {"a data file gone after the open",
       [](DatabaseBuilder &db) { db.AddRecord(0, {Text("R0")}); },
       true,
       {"5(2,0)"},
       0,
       {"Open 1 R.dbm failed", "Open 9 R.dbm failed"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    OneTextField(doc.db);
    c.data(doc.db);
    doc.Open();
    if (c.removeDataFile) doc.host.RemoveFile("R.dbm");
    EXPECT_EQ(doc.session->Read(), 0);
    EXPECT_EQ(doc.ReadEvents(), c.events);
    EXPECT_EQ(doc.data().recordOffset, c.recordOffset);
    EXPECT_EQ(doc.DataFileLog(), c.dataFileLog);
    EXPECT_EQ(doc.host.OpenByFilter(), 0);
  }
}

TEST(RecordScan, EveryFieldIsHandedOverOnceInDescriptorOrder) {
  Document doc;
  // Kinds 0, 6 and 7 carry no decoded value, whatever their bytes hold.
  doc.db.Field({.name = "A", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "K0", .kind = 0, .width = 2})
      .Field({.name = "K6", .kind = 6, .width = 3})
      .Field({.name = "K7", .kind = 7, .width = 1})
      .Field({.name = "B", .kind = 1, .displayLength = 4, .width = 4});
  const Bytes k0 = Text("zz"), k6 = Text("zzz"), k7 = Text("z");
  doc.db.AddRecord(0, {Text("one"), k0, k6, k7, Text("two")})
      .AddRecord(0, {Text("3"), k0, k6, k7, Text("4")})
      .AddRaw({0x1A});
  doc.Open();
  doc.session->Read();
  EXPECT_EQ(doc.ReadEvents(),
            (Events{"9 'one'", "9 null", "9 null", "9 null", "9 'two'", Break(0), "9 '3'", "9 null",
                    "9 null", "9 null", "9 '4'", Break(doc.db.RecordLength()), "5(2,0)"}));
}

TEST(RecordScan, AbandonedRecordIsReadAgainFromItsFirstField) {
  Document doc;
  // A 3-byte integer is no number form: its decoder gives up on the record.
  doc.db.Field({.name = "A", .kind = 1, .displayLength = 2, .width = 2})
      .Field({.name = "B", .kind = 1, .displayLength = 2, .width = 2})
      .Field({.name = "N", .kind = 3, .displayLength = 6, .width = 3})
      .Field({.name = "D", .kind = 1, .displayLength = 2, .width = 2});
  doc.db.AddRecord(0, {Text("a"), Text("b"), {1, 2, 3}, Text("d")})
      .AddRecord(0, {Text("e"), Text("f"), {1, 2, 3}, Text("g")});
  doc.Open();
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(Numbered("pass ", pass));
    doc.recorder().Clear();
    doc.session->Read();
    EXPECT_EQ(doc.ReadEvents(), (Events{"9 'a'", "9 'b'", "5(2,0)"}));
    EXPECT_EQ(doc.data().recordsDelivered, 0u);
    EXPECT_EQ(doc.data().recordOffset, 0);
    EXPECT_EQ(doc.data().currentDescriptor, nullptr);
  }
}

TEST(RecordScan, Routine5sLow16BitsDecideWhetherTheReadGoesOn) {
  struct Case {
    const char *name;
    std::function<int32_t(int32_t code, int32_t value, int call)> answer;
    Events events;
    int16_t lastBreakResult;
  };
  const Events all = {"9 'R0'", Break(0), "9 'R1'", Break(kL), "9 'R2'", Break(2 * kL)};
  auto withEnds = [&all](int ends) {
    Events e = all;
    for (int i = 0; i < ends; ++i) e.push_back("5(2,0)");
    return e;
  };
  auto onRecords = [](int32_t answer) {
    return [answer](int32_t code, int32_t, int) { return code == DE4_BREAK_RECORD ? answer : 1; };
  };
  const Case cases[] = {
      {"0 goes on to the end", onRecords(0), withEnds(1), 1},
      {"1 stops after the first record", onRecords(1), {"9 'R0'", Break(0)}, 1},
      {"-1 stops", onRecords(-1), {"9 'R0'", Break(0)}, -1},
      {"0x10000 counts as 0", onRecords(0x10000), withEnds(1), 1},
      {"0x10001 counts as 1", onRecords(0x10001), {"9 'R0'", Break(0)}, 1},
      {"0xFFFF0000 counts as 0", onRecords(static_cast<int32_t>(0xFFFF0000u)), withEnds(1), 1},
      {"stopping at the second record",
       [](int32_t, int32_t value, int) { return value == kL ? 7 : 0; },
       {"9 'R0'", Break(0), "9 'R1'", Break(kL)},
       7},
      // Nothing moves at the end, so each further pass meets it again.
      {"0 at the end meets the end again",
       [](int32_t code, int32_t, int call) { return code == DE4_BREAK_END && call >= 5 ? 1 : 0; },
       withEnds(3), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    OneTextField(doc.db);
    for (const char *name : {"R0", "R1", "R2"}) doc.db.AddRecord(0, {Text(name)});
    doc.db.AddRaw({0x1A});
    doc.Open();
    int calls = 0;
    doc.recorder().onBreak = [&](int32_t code, int32_t value) {
      return c.answer(code, value, calls++);
    };
    EXPECT_EQ(doc.session->Read(), 0);
    EXPECT_EQ(doc.ReadEvents(), c.events);
    EXPECT_EQ(doc.data().lastBreakResult, c.lastBreakResult);
    EXPECT_EQ(doc.data().readLoopActive, 0u);
  }
}

TEST(RecordScan, SingleRecordReadGivesRoutine5sLow16Bits) {
  const struct {
    int32_t answer;
    int16_t result;
  } cases[] = {{0, 0}, {1, 1}, {0x10000, 0}, {0x18000, INT16_MIN}, {-1, -1}, {0x7FFF, 0x7FFF}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    Document doc;
    OneTextField(doc.db);
    doc.db.AddRecord(0, {Text("R0")});
    doc.Open();
    doc.recorder().onBreak = [&c](int32_t, int32_t) { return c.answer; };
    EXPECT_EQ(doc.session->ReadRecord(0), c.result);
    EXPECT_EQ(doc.data().lastBreakResult, c.result);
    // The end answers the same way.
    EXPECT_EQ(doc.session->ReadRecord(kL), c.result);
    EXPECT_EQ(doc.ReadEvents(), (Events{"9 'R0'", Break(0), "5(2,0)"}));
  }
}

TEST(RecordScan, RecordCrossingTheWindowsEndIsReadAfreshFromItsOffset) {
  Document doc;
  // 97 bytes of text: records of 100, so record 20 straddles byte 2048.
  doc.db.Field({.name = "T", .kind = 1, .displayLength = 97, .width = 97});
  ASSERT_EQ(doc.db.RecordLength(), 100);
  Events expected;
  for (int i = 0; i < 30; ++i) {
    std::string name = Numbered("R", i);
    doc.db.AddRecord(0, {Text(name)});
    expected.push_back("9 '" + name + "'");
    expected.push_back(Break(100 * i));
  }
  doc.db.AddRaw({0x1A});
  expected.push_back("5(2,0)");
  doc.Open();
  doc.session->Read();
  EXPECT_EQ(doc.ReadEvents(), expected);
  // Records 0-19 come from the first read, 20-29 from the second; the end
  // mark cannot be a whole record and ends the data.
  EXPECT_EQ(doc.DataFileLog(), Join({DataFileMiss(0), DataFileMiss(2000), DataFileMiss(3000)}));
  EXPECT_EQ(doc.host.OpenByFilter(), 0);
}

TEST(RecordScan, DescriptorThatCannotBeReadAgainEndsTheRecordRead) {
  // 130 descriptors run past one 2048-byte buffer from offset 40, so each
  // record read positions the definition file at 40 and again at 2088 and
  // refills there.  Per record read: Seek 1 and Read 1 are the data file's.
  constexpr int kFields = 130;
  struct Case {
    const char *name;
    Call kind;
    int n;
    std::string failed;  // the host call that fails
    int values;          // routine 9 calls before routine 5(2, 0)
  };
  const Case cases[] = {
      {"the first descriptor cannot be positioned", Call::Seek, 2, "Seek R.DBS 40 failed", 0},
      {"the first descriptor cannot be read", Call::Read, 2, "Read R.DBS 2048 failed", 0},
      {"a later descriptor cannot be positioned", Call::Seek, 3, "Seek R.DBS 2088 failed", 128},
      {"a later descriptor cannot be read", Call::Read, 3, "Read R.DBS 2048 failed", 128},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    for (int i = 0; i < kFields; ++i)
      doc.db.Field({.name = Numbered("F", i), .kind = 0, .width = 1});
    doc.db.AddRecord(0, {}).AddRaw({0x1A});
    doc.Open();

    doc.host.FailCall(c.kind, c.n);
    doc.session->Read();
    Events expected(static_cast<std::size_t>(c.values), "9 null");
    expected.push_back("5(2,0)");
    EXPECT_EQ(doc.ReadEvents(), expected);
    std::vector<std::string> failures;
    for (const std::string &entry : doc.host.Log())
      if (entry.ends_with(" failed")) failures.push_back(entry);
    EXPECT_EQ(failures, std::vector<std::string>{c.failed});
    EXPECT_EQ(doc.data().recordOffset, 0);
    EXPECT_EQ(doc.data().recordsDelivered, 0u);

    // The fault was passing: the same record is delivered whole.
    doc.recorder().Clear();
    doc.session->Read();
    expected.assign(kFields, "9 null");
    expected.push_back(Break(0));
    expected.push_back("5(2,0)");
    EXPECT_EQ(doc.ReadEvents(), expected);
    EXPECT_EQ(doc.data().recordsDelivered, 1u);
    EXPECT_EQ(doc.host.OpenByFilter(), 0);
  }
}

TEST(RecordScan, RecordLengthBeyondTheWindowEndsEveryReadWithoutAFetch) {
  struct Case {
    const char *name;
    int fields;
    std::vector<uint8_t> widths;  // repeated over the fields
    bool readable;
  };
  const Case cases[] = {
      // 33150 bytes of fields: the 16-bit sum turns negative.
      {"widths summing past 32767", 130, {255}, false},
      // 65790 bytes of fields: the 16-bit sum wraps to 254, which would
      // pass for a record of 289 bytes.
      {"widths summing past 65535", 258, {255}, false},
      {"a record of 2049 bytes", 9, {255, 255, 255, 255, 255, 255, 255, 255, 5}, false},
      {"a record of 2048 bytes", 9, {255, 255, 255, 255, 255, 255, 255, 255, 4}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    for (int i = 0; i < c.fields; ++i) {
      uint8_t width = c.widths[static_cast<std::size_t>(i) % c.widths.size()];
      doc.db.Field({.name = Numbered("F", i), .kind = 0, .width = width});
    }
    doc.db.AddRecord(0, {}).AddRecord(0, {});
    doc.Open();
    // Routine 5 lets the end come round three times.
    int ends = 0;
    doc.recorder().onBreak = [&ends](int32_t code, int32_t) {
      return code == DE4_BREAK_END && ++ends == 3 ? 1 : 0;
    };
    EXPECT_EQ(doc.session->Read(), 0);

    Events expected;
    if (c.readable) {
      for (int32_t position : {0, 2048}) {
        expected.insert(expected.end(), static_cast<std::size_t>(c.fields), "9 null");
        expected.push_back(Break(position));
      }
    }
    expected.insert(expected.end(), 3, "5(2,0)");
    EXPECT_EQ(doc.ReadEvents(), expected);
    if (!c.readable) {
      EXPECT_EQ(doc.host.Log(), std::vector<std::string>{});
    }
    EXPECT_EQ(doc.data().recordOffset, c.readable ? 2 * 2048 : 0);
  }
}

TEST(RecordScan, WithoutRoutine5EachReadEndsAfterOneRecordRead) {
  Document doc;
  OneTextField(doc.db);
  doc.db.AddRecord(0, {Text("R0")}).AddRecord(0, {Text("R1")});
  doc.Open();
  doc.recorder().Register(doc.session->block, /*withBreak=*/false);

  EXPECT_EQ(doc.session->Read(), 0);
  EXPECT_EQ(doc.ReadEvents(), Events{"9 'R0'"});
  EXPECT_EQ(doc.data().recordOffset, kL);
  EXPECT_EQ(doc.data().lastBreakResult, 1);

  EXPECT_EQ(doc.session->Read(), 0);
  EXPECT_EQ(doc.session->Read(), 0);
  EXPECT_EQ(doc.ReadEvents(), (Events{"9 'R0'", "9 'R1'"}));
  EXPECT_EQ(doc.data().recordOffset, 2 * kL);
  EXPECT_EQ(doc.data().recordsDelivered, 2u);
  EXPECT_EQ(doc.data().readLoopActive, 0u);
}

TEST(RecordScan, ReadingPositionNearThe32BitLimitEndsTheReadSafely) {
  struct Case {
    const char *name;
    int32_t recordOffset;
    bool reachesHost;
  };
  const Case cases[] = {
      {"the largest offset", INT32_MAX, false},
      {"a record that would end past the largest offset", INT32_MAX - kL + 1, false},
      {"a negative offset", -1, false},
      {"the most negative offset", INT32_MIN, false},
      {"a record ending at the largest offset", INT32_MAX - kL, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    OneTextField(doc.db);
    doc.db.AddRecord(0, {Text("R0")});
    doc.Open();
    PositionData position{c.recordOffset, 7};
    VwSetData(&position, doc.session->block);

    EXPECT_EQ(doc.session->Read(), 0);
    EXPECT_EQ(doc.ReadEvents(), Events{"5(2,0)"});
    EXPECT_EQ(doc.host.Log(),
              c.reachesHost ? DataFileMiss(c.recordOffset) : std::vector<std::string>{});
    EXPECT_EQ(doc.data().recordOffset, c.recordOffset);
    EXPECT_EQ(doc.data().recordsDelivered, 7u);
  }
}

}  // namespace

namespace {

// A read of many records remembers where the masks and the choice lists
// lie; every record must still reach the host exactly as a read of that
// record alone gives it, also where the definition file comes in short
// reads and a mask or a list crosses the stream's buffer.
TEST(RecordScan, LongReadGivesEveryRecordWhatAReadOfItAloneGives) {
  for (uint32_t readLimit : {0u, 5u, 48u}) {
    SCOPED_TRACE(Numbered("definition reads of at most ", readLimit));
    Document doc;
    uint8_t mask = doc.db.AddMask("(000) 0-00");
    uint8_t list = doc.db.AddChoiceList({"one", "", "three", std::string(300, 'x'), "five"});
    doc.db
        .Field({.name = "M",
                .kind = 2,
                .displayLength = 10,
                .width = 6,
                .subtype = mask,
                .style = 127})
        .Field({.name = "C", .kind = 8, .displayLength = 8, .width = 1, .style = list})
        .Field({.name = "T", .kind = 1, .displayLength = 4, .width = 4})
        .Field({.name = "S", .kind = 8, .displayLength = 8, .width = 1, .style = list});
    const char *data[] = {"123456", "12", "", "98765"};
    constexpr int kRecords = 24;
    for (int i = 0; i < kRecords; ++i)
      doc.db.AddRecord(0, {Text(data[i % 4]),
                           {static_cast<uint8_t>(i % 6)},
                           Text("t"),
                           {static_cast<uint8_t>(5 - i % 6)}});
    doc.db.AddRaw({0x1A});
    doc.host.SetReadLimit("R.DBS", readLimit);
    doc.Open();
    doc.session->Section();
    doc.recorder().Clear();
    doc.recorder().onBreak = [](int32_t code, int32_t) { return code == DE4_BREAK_END ? 1 : 0; };
    doc.session->Read();
    std::vector<std::vector<FieldValue>> all = doc.recorder().records;
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kRecords));
    for (std::size_t i = 0; i < all.size(); ++i) {
      doc.recorder().Clear();
      doc.session->ReadRecord(static_cast<int32_t>(i) * doc.db.RecordLength());
      ASSERT_EQ(doc.recorder().records.size(), 1u);
      for (std::size_t f = 0; f < all[i].size(); ++f)
        EXPECT_EQ(all[i][f].ToString(), doc.recorder().records[0][f].ToString())
            << "record " << i << ", field " << f;
    }
    // The mask and the lists were taken from memory, and the texts are the
    // ones their layout gives.
    EXPECT_EQ(all[4][0].ToString(), "'(123) 4-56'");
    EXPECT_EQ(all[5][0].ToString(), "'(12 )  -  '");
    EXPECT_EQ(all[4][1].ToString(), "'" + std::string(254, 'x') + "'");
    EXPECT_EQ(all[3][3].ToString(), "''");
  }
}

}  // namespace
