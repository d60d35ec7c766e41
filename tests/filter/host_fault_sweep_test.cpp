// Every host service failing at every point of a whole document.
//
// For each database the whole host sequence runs once as a plain host
// would, counting the calls of each kind; then once for every kind and
// every k up to that count with only the k-th call failing, and once with
// it and every later call of that kind failing.  Each run must keep what
// the document driver checks: no file left open, no fixed block alive,
// exactly one routine 5 per record read, a read loop that ends.  Serving
// the definition file one byte per Read, or both files in reads that each
// hold a whole record, must not change what the host is told.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "support/database_builder.h"
#include "support/document_driver.h"
#include "support/files.h"

using namespace de4test;

namespace {

struct SweepCase {
  const char *name;
  PackedDocument (*make)();
  int liveRecords;  // what VwStreamRead alone delivers
};

void PrintTo(const SweepCase &c, std::ostream *out) { *out << c.name; }

PackedDocument Sample() {
  std::filesystem::path dir = std::filesystem::path(DE4_SOURCE_ROOT) / "samples";
  return {.definition = ReadBytes(dir / "CUSTOMER.DBS"), .data = ReadBytes(dir / "CUSTOMER.dbm")};
}

// A data file of four windows, with records that straddle the windows'
// edges, deleted records among and after the live ones, a mask and a
// choice list.
PackedDocument SeveralWindows() {
  DatabaseBuilder db;
  uint8_t phone = db.AddMask("(000) 000-0000");
  uint8_t answers = db.AddChoiceList({"yes", "no", "maybe"});
  db.Field({.name = "ID", .kind = 3, .displayLength = 6, .width = 4})
      .Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "PHONE",
              .kind = 2,
              .displayLength = 14,
              .width = 10,
              .subtype = phone,
              .style = 127})
      .Field({.name = "ANSWER", .kind = 8, .displayLength = 5, .width = 1, .style = answers})
      .Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9});
  for (int i = 0; i < 130; ++i) {
    // Every fifth record deleted, with each odd status byte in turn.
    auto status = static_cast<uint8_t>(i % 5 == 4 ? 1 + 2 * (i / 5 % 8) : 2 * (i % 8));
    db.AddRecord(status, {Le32(static_cast<uint32_t>(i)),
                          Text("person " + std::to_string(i)),
                          Text(std::to_string(5550000000 + i)),
                          {static_cast<uint8_t>(i % 4)},
                          Text("311299"),
                          Le32(static_cast<uint32_t>(i * 1000))});
  }
  db.AddRecord(3, {Text("gone")}).AddRaw({0x1A});
  return {.definition = db.Definition(), .data = db.data};
}

// A definition file whose choice list lies past its first 2048 bytes: every
// choice sends the definition file's stream to another buffer and every
// next record back to the descriptors, so its Tell, Seek and Read run
// while records are read.
PackedDocument LongDefinition() {
  DatabaseBuilder db;
  db.textPool.assign(2100, 'x');
  db.textPool.push_back(0);
  uint8_t sizes = db.AddChoiceList({"small", "medium", "large"});
  db.Field({.name = "SIZE", .kind = 8, .displayLength = 6, .width = 1, .style = sizes})
      .Field({.name = "NOTE", .kind = 1, .displayLength = 8, .width = 8});
  for (int i = 0; i < 6; ++i)
    db.AddRecord(i == 2 ? 1 : 0, {{static_cast<uint8_t>(1 + i % 3)},
                                  Text(std::string(3, static_cast<char>('a' + i)))});
  return {.definition = db.Definition(), .data = db.data};
}

const SweepCase kCases[] = {
    {"Sample", &Sample, 4},
    {"SeveralWindows", &SeveralWindows, 104},
    {"LongDefinition", &LongDefinition, 5},
};

constexpr HostFault kKinds[] = {HostFault::Read, HostFault::Seek,  HostFault::Tell,
                                HostFault::Open, HostFault::Close, HostFault::Allocation};

const char *KindName(HostFault kind) {
  switch (kind) {
    case HostFault::Read: return "Read";
    case HostFault::Seek: return "Seek";
    case HostFault::Tell: return "Tell";
    case HostFault::Open: return "Open";
    case HostFault::Close: return "Close";
    case HostFault::Allocation: return "allocation";
    case HostFault::None: break;
  }
  return "none";
}

std::string Problems(const DriveReport &report) {
  std::string out;
  for (const std::string &problem : report.problems) out += "  " + problem + "\n";
  return out;
}

class HostFaultSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    document_ = GetParam().make();
    ASSERT_FALSE(document_.definition.empty());
    ASSERT_FALSE(document_.data.empty());
    plain_ = DriveDocument(document_);
    ASSERT_TRUE(plain_.problems.empty()) << Problems(plain_);
    ASSERT_EQ(plain_.openResult, DE4_OPEN_OK);
  }

  DriveReport Drive(HostBehaviour behaviour) const {
    PackedDocument document = document_;
    document.behaviour = behaviour;
    return DriveDocument(document);
  }

  PackedDocument document_;
  DriveReport plain_;
};

std::string CaseName(const ::testing::TestParamInfo<SweepCase> &info) { return info.param.name; }

TEST_P(HostFaultSweep, PlainRunDeliversEveryLiveRecordAndUsesEveryService) {
  int live = GetParam().liveRecords;
  // The read, then again at 0, at the first and at the last record.
  EXPECT_EQ(plain_.recordsDelivered, live + 3);
  for (HostFault kind : kKinds)
    EXPECT_GT(plain_.CallsOf(kind), 0) << KindName(kind) << " never called";
}

TEST_P(HostFaultSweep, EveryFailingCallOfEveryKindKeepsThePromises) {
  for (HostFault kind : kKinds) {
    int count = plain_.CallsOf(kind);
    for (bool persistent : {false, true}) {
      for (int k = 1; k <= count; ++k) {
        HostBehaviour behaviour;
        behaviour.fault = kind;
        behaviour.faultAt = k;
        behaviour.persistent = persistent;
        DriveReport report = Drive(behaviour);
        std::string run = std::string(KindName(kind)) + " call " + std::to_string(k) + " of " +
                          std::to_string(count) + (persistent ? " and every later one" : " alone") +
                          " failing";
        EXPECT_TRUE(report.problems.empty()) << run << ":\n" << Problems(report);
        // The calls before the k-th are the plain run's, so the fault hits.
        EXPECT_GE(report.CallsOf(kind), k) << run << ": the fault never came";
        // The filter ignores what Close and Tell report.
        if (kind == HostFault::Close || kind == HostFault::Tell) {
          EXPECT_EQ(report.trace, plain_.trace) << run << " changed what the host saw";
        }
        if (HasFailure()) return;  // one broken run tells enough
      }
    }
  }
}

TEST_P(HostFaultSweep, ShortReadsChangeNothingWhileEachReadHoldsARecord) {
  // The definition file is read through a buffer that refills, so any
  // read size serves; the data window reads once per miss, from the
  // record it needs, so a read that holds the whole record serves.
  struct ShortReads {
    const char *name;
    uint32_t definitionLimit, dataLimit, start;
  };
  const ShortReads kReads[] = {
      {"definition file one byte per Read", 1, 0, 0},
      {"the same, the host's file object at 2048", 1, 0, 2048},
      {"both files at most 512 bytes per Read", 512, 512, 0},
  };
  for (const ShortReads &reads : kReads) {
    SCOPED_TRACE(reads.name);
    HostBehaviour behaviour;
    behaviour.definitionReadLimit = reads.definitionLimit;
    behaviour.dataReadLimit = reads.dataLimit;
    behaviour.startPosition = reads.start;
    DriveReport report = Drive(behaviour);
    EXPECT_TRUE(report.problems.empty()) << Problems(report);
    EXPECT_EQ(report.trace, plain_.trace) << "the host saw other calls or values";
    EXPECT_EQ(report.recordsDelivered, plain_.recordsDelivered);
  }
}

TEST_P(HostFaultSweep, OneBytePerReadOfBothFilesKeepsThePromises) {
  // A data-file read shorter than the record ends the records there (the
  // window does not read twice for one record), so fewer may come.
  HostBehaviour behaviour;
  behaviour.definitionReadLimit = 1;
  behaviour.dataReadLimit = 1;
  DriveReport report = Drive(behaviour);
  EXPECT_TRUE(report.problems.empty()) << Problems(report);
  EXPECT_EQ(report.openResult, DE4_OPEN_OK);
  EXPECT_EQ(report.fieldsAnnounced, plain_.fieldsAnnounced);
  EXPECT_LE(report.recordsDelivered, plain_.recordsDelivered);
}

INSTANTIATE_TEST_SUITE_P(Databases, HostFaultSweep, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
