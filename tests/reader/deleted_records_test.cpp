// Deleted records recovered: the data file served to the filter with the
// deleted slots reading as live, and the last column that tells them.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Reads one small database of five records, three of them deleted, under each way of treating
// deleted records, and compares what the reader delivers, counts and reports. Slots builds the
// database; ReadSlots serves it from memory, sets the treatment before the read and gathers the
// findings of sink and observer into one Read. The last test drives the reader itself, since it
// changes the treatment more than once. Where DE4_READER is not defined, a single skipped test
// stands in for all of this.
TEST(DeletedRecords, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <optional>
#include <string>
#include <vector>

#include "reader/document_reader.h"
#include "reader/memory_files.h"
#include "reader/reader_error.h"
#include "support/database_builder.h"
#include "support/linked_filter.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::Le16;
using de4test::LinkedFilter;
using de4test::Text;

namespace {

// Turns each record into one line, the offset and then the values in field order, so that whole
// records compare as strings: the first slot gives "0: 'x' 3 null true". The line owns its
// characters, so nothing of the RecordView is kept after Record returns.
class Collect : public RecordSink {
 public:
  void Begin(const DocumentInfo &begun) override { info = begun; }
  bool Record(const RecordView &record) override {
    std::string line = std::to_string(record.offset) + ":";
    for (const ValueView &v : record.values) {
      switch (v.kind) {
        case ValueKind::Null: line += " null"; break;
        case ValueKind::Text: line += " '" + std::string(v.text) + "'"; break;
        case ValueKind::Integer: line += " " + std::to_string(v.integer); break;
        case ValueKind::Boolean:
          // A Boolean comes both as text and as a number. A question mark is added when the two
          // disagree, so "true" with a 0 beside it fails the comparison.
          line += " " + std::string(v.text) + (v.integer == (v.text == "true") ? "" : "?");
          break;
        default: line += " ?"; break;
      }
    }
    records.push_back(line);
    return true;
  }
  void End(const ReadOutcome &) override {}

  DocumentInfo info;
  std::vector<std::string> records;
};

class Skips : public ReadObserver {
 public:
  void Skipped(int64_t offset, int64_t) override { at.push_back(offset); }
  std::vector<int64_t> at;
};

// Records of 4 + 2 + 1 + 3 = 10 bytes.  Every odd status up to 15 is a
// deleted record; a choice of 1 spoils a record (its list is empty).  The
// numbers put odd bytes inside the records, which are no status bytes.
DatabaseBuilder Slots(uint8_t spoiltPick = 0) {
  DatabaseBuilder db;
  // The list has no entries, so a PICK of 0 reads as null, while a PICK of 1 points at an entry
  // that is not there and makes the record undecodable.
  const uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  // The records start at 0, 10, 20, 30 and 40 and the end marker lies at 50, the figures the tests
  // expect as offsets and as stoppedAt. The 257 is stored as two bytes of 1, both odd.
  db.AddRecord(1, {Text("x"), Le16(3), {0}})
      .AddRecord(0, {Text("a"), Le16(1), {0}})
      .AddRecord(15, {Text("y"), Le16(257), {spoiltPick}})
      .AddRecord(2, {Text("b"), Le16(2), {0}})
      .AddRecord(3, {Text("z"), Le16(5), {0}})
      .AddRaw({0x1A});
  return db;
}

struct Read {
  std::vector<std::string> records;
  std::vector<Field> fields;
  ReadOutcome outcome;
  std::vector<int64_t> skipped;
};

// Each call builds its own files, decoder and reader, so no read sees what another left. The
// options come by value because the observer set here points to a local and must not reach the
// caller's copy.
Read ReadSlots(const DatabaseBuilder &db, DeletedRecords deleted, ReadOptions options = {}) {
  const Bytes definition = db.Definition();
  MemoryFiles files;
  files.Add("DOC.DBS", definition);
  files.Add("DOC.dbm", db.data);
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
  reader.RecoverDeleted(deleted);
  Collect sink;
  Skips skips;
  options.observer = &skips;
  Read read;
  read.fields = reader.info().fields;
  read.outcome = reader.Read(sink, options);
  read.records = sink.records;
  read.skipped = skips.at;
  EXPECT_EQ(sink.info.fields.size(), read.fields.size());
  return read;
}

TEST(DeletedRecords, IncludeGivesEverySlotInFileOrderAndTellsTheDeletedOnes) {
  const Read read = ReadSlots(Slots(), DeletedRecords::Include);
  ASSERT_EQ(read.fields.size(), 4u);
  EXPECT_EQ(read.fields.back().name, "_deleted");
  EXPECT_EQ(read.fields.back().type, ValueType::Boolean);
  EXPECT_EQ(read.records, (std::vector<std::string>{"0: 'x' 3 null true", "10: 'a' 1 null false",
                                                    "20: 'y' 257 null true", "30: 'b' 2 null false",
                                                    "40: 'z' 5 null true"}));
  EXPECT_EQ(read.outcome.recordsDelivered, 5u);
  EXPECT_EQ(read.outcome.deletedRecovered, 3u);
  EXPECT_EQ(read.outcome.deletedRecords, 0);  // none passed over
  EXPECT_FALSE(read.outcome.endedEarly);
  EXPECT_EQ(read.outcome.stoppedAt, 50);
}

TEST(DeletedRecords, OnlyGivesTheRecordsTheDefaultReadPassesOver) {
  const Read skipped = ReadSlots(Slots(), DeletedRecords::Skip);
  EXPECT_EQ(skipped.fields.size(), 3u);
  EXPECT_EQ(skipped.records, (std::vector<std::string>{"10: 'a' 1 null", "30: 'b' 2 null"}));
  EXPECT_EQ(skipped.outcome.deletedRecords, 3);

  const Read only = ReadSlots(Slots(), DeletedRecords::Only);
  EXPECT_EQ(only.records, (std::vector<std::string>{"0: 'x' 3 null true", "20: 'y' 257 null true",
                                                    "40: 'z' 5 null true"}));
  // Only and Skip divide the slots between them: the three that Skip counts as passed over are the
  // three that Only delivers.
  EXPECT_EQ(only.outcome.recordsDelivered, static_cast<uint64_t>(skipped.outcome.deletedRecords));
  EXPECT_EQ(only.outcome.deletedRecovered, 3u);
  EXPECT_EQ(only.outcome.stoppedAt, 50);
}

// The limit counts records handed to the sink, not slots looked at. With Only and a limit of 2 the
// live slot at 10 uses up nothing, so the second record is the one at 20; with Skip and a limit of
// 1 the deleted slot at 0 is likewise free.
TEST(DeletedRecords, TheLimitCountsTheRecordsWritten) {
  struct Case {
    DeletedRecords deleted;
    uint64_t limit;
    std::vector<std::string> records;
  } cases[] = {
      {DeletedRecords::Include, 2, {"0: 'x' 3 null true", "10: 'a' 1 null false"}},
      {DeletedRecords::Only, 2, {"0: 'x' 3 null true", "20: 'y' 257 null true"}},
      {DeletedRecords::Skip, 1, {"10: 'a' 1 null"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.limit);
    ReadOptions options;
    options.limit = c.limit;
    const Read read = ReadSlots(Slots(), c.deleted, options);
    EXPECT_EQ(read.records, c.records);
    EXPECT_TRUE(read.outcome.limitReached);
  }
}

// A deleted slot that no longer decodes is a damaged record like a live
// one; the default read never decodes it.
TEST(DeletedRecords, ADeletedSlotThatNoLongerDecodesIsADamagedRecord) {
  const DatabaseBuilder spoilt = Slots(1);
  const Read passedOver = ReadSlots(spoilt, DeletedRecords::Skip);
  EXPECT_FALSE(passedOver.outcome.endedEarly);
  EXPECT_EQ(passedOver.records.size(), 2u);

  const Read stops = ReadSlots(spoilt, DeletedRecords::Include);
  EXPECT_TRUE(stops.outcome.endedEarly);
  // The read ends at the offset where the spoilt record begins, not after it; the two records
  // before it have already been delivered.
  EXPECT_EQ(stops.outcome.stoppedAt, 20);
  EXPECT_EQ(stops.records,
            (std::vector<std::string>{"0: 'x' 3 null true", "10: 'a' 1 null false"}));

  ReadOptions skipDamaged;
  skipDamaged.skipDamaged = true;
  const Read goesOn = ReadSlots(spoilt, DeletedRecords::Only, skipDamaged);
  EXPECT_EQ(goesOn.skipped, (std::vector<int64_t>{20}));
  EXPECT_EQ(goesOn.outcome.damagedRecordsSkipped, 1u);
  EXPECT_EQ(goesOn.records,
            (std::vector<std::string>{"0: 'x' 3 null true", "40: 'z' 5 null true"}));
  // Three slots are deleted, but the spoilt one counts as damaged and not as recovered, which
  // leaves 2.
  EXPECT_EQ(goesOn.outcome.deletedRecovered, 2u);
}

// Asked for and then not: the document is as it was.
TEST(DeletedRecords, SkipAfterIncludeTakesTheColumnAwayAgain) {
  const Bytes definition = Slots().Definition();
  const DatabaseBuilder db = Slots();
  MemoryFiles files;
  files.Add("DOC.DBS", definition);
  files.Add("DOC.dbm", db.data);
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
  reader.RecoverDeleted(DeletedRecords::Include);
  reader.RecoverDeleted(DeletedRecords::Skip);
  EXPECT_EQ(reader.info().fields.size(), 3u);
  Collect sink;
  EXPECT_EQ(reader.Read(sink).recordsDelivered, 2u);
  // The treatment has to be chosen before the read; asking for another one afterwards throws.
  EXPECT_THROW(reader.RecoverDeleted(DeletedRecords::Include), Error);
}

}  // namespace

#endif
