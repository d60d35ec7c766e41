// Replays the fuzz target's seeds and every input that ever broke the
// filter through the same host sequence as the fuzz target, so that the
// suite keeps them fixed without libFuzzer.
//
// tests/regressions/ holds one packed document per fault (the layout is in
// support/document_driver.h), named after what it broke.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/database_builder.h"
#include "support/document_driver.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

std::string Problems(const DriveReport &report) {
  std::string out;
  for (const std::string &problem : report.problems) out += problem + "\n";
  return out;
}

const fs::path kSourceDir = DE4_SOURCE_ROOT;

}  // namespace

TEST(FuzzCorpus, EverySeedOpensAndDeliversItsRecords) {
  std::vector<fs::path> seeds = InputsIn(kSourceDir / "fuzz" / "corpus");
  ASSERT_FALSE(seeds.empty()) << "no seeds in fuzz/corpus";
  for (const fs::path &seed : seeds) {
    SCOPED_TRACE(seed.filename().string());
    Bytes input = ReadBytes(seed);
    DriveReport report = DriveDocument(input.data(), input.size());
    EXPECT_TRUE(report.problems.empty()) << Problems(report);
    EXPECT_EQ(report.openResult, DE4_OPEN_OK);
    EXPECT_GT(report.fieldsAnnounced, 0);
    // Without routine 5 nothing tells the host of a record.
    if (UnpackDocument(input.data(), input.size()).behaviour.withBreak)
      EXPECT_GT(report.recordsDelivered, 0);
    else
      EXPECT_GT(report.valuesHanded, 0);
  }
}

TEST(FuzzRegressions, EveryInputThatOnceBrokeTheFilterIsHandled) {
  // The folder is absent until the first fault is kept.
  for (const fs::path &input : InputsIn(kSourceDir / "tests" / "regressions")) {
    SCOPED_TRACE(input.filename().string());
    Bytes bytes = ReadBytes(input);
    DriveReport report = DriveDocument(bytes.data(), bytes.size());
    EXPECT_TRUE(report.problems.empty()) << Problems(report);
  }
}

TEST(DocumentDriver, PackedDocumentKeepsBothFilesAndTheHostBehaviour) {
  PackedDocument document;
  document.definition = {1, 2, 3};
  document.data = {4, 5};
  document.behaviour.definitionReadLimit = 7;
  document.behaviour.dataReadLimit = 512;
  document.behaviour.startPosition = 2048;
  document.behaviour.fault = HostFault::Seek;
  document.behaviour.faultAt = 3;
  document.behaviour.persistent = true;
  document.behaviour.withBreak = false;
  Bytes packed = PackDocument(document);
  EXPECT_EQ(Hex(packed),
            "aa020e0300010203"
            "0405");
  PackedDocument back = UnpackDocument(packed.data(), packed.size());
  EXPECT_EQ(back.definition, document.definition);
  EXPECT_EQ(back.data, document.data);
  EXPECT_EQ(back.behaviour.Header(), document.behaviour.Header());
  EXPECT_EQ(back.behaviour.faultAt, 3);
  EXPECT_EQ(back.behaviour.dataReadLimit, 512u);

  // Short and inconsistent inputs still make a document.
  uint8_t cut[] = {0, 0, 0, 0xFF, 0xFF, 9};
  PackedDocument shortOne = UnpackDocument(cut, sizeof cut);
  EXPECT_EQ(shortOne.definition, Bytes{9});
  EXPECT_TRUE(shortOne.data.empty());
  EXPECT_TRUE(UnpackDocument(cut, 1).definition.empty());
}

TEST(DocumentDriver, CleanRunOfASmallDatabaseReportsNoProblem) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "AGE", .kind = 3, .displayLength = 3, .width = 2});
  db.AddRecord(0, {Text("Ann"), Le16(42)}).AddRecord(1, {}).AddRecord(0, {Text("Bob")});
  PackedDocument document{.definition = db.Definition(), .data = db.data};
  DriveReport report = DriveDocument(document);
  EXPECT_TRUE(report.problems.empty()) << Problems(report);
  EXPECT_EQ(report.openResult, DE4_OPEN_OK);
  EXPECT_EQ(report.fieldsAnnounced, 2);
  // Two in the read, then again at 0, at the first and at the last.
  EXPECT_EQ(report.recordsDelivered, 5);
}
