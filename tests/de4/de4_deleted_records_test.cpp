// --deleted: the deleted records back, with a last column that tells them,
// in every output; the default run as it always was.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Builds a form of five slots in memory, two of them deleted, installs it in a scratch directory
// and runs the built de4 on it as a child process. The checks compare standard output, pieces of
// standard error, the exit code and the files written. Each test must install its form before it
// runs de4, since the commands name the path that Install returns. Slots gives most of the input:
// one argument renames a field so that it clashes with the flag column, the other makes one
// deleted record undecodable. Without DE4_CLI just a skipped test is built.
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/xlsx_cells.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// Records of 2 + 8 + 1 + 3 = 14 bytes; the deleted ones still hold their
// values.  A choice of 1 spoils a record: the list is empty.
DatabaseBuilder Slots(const std::string &nameField = "NAME", uint8_t spoilt = 0) {
  DatabaseBuilder db;
  // The index of this empty list becomes the style of PICK. Choice 0 still decodes, to an empty
  // value, which is why the default csv has nothing after the last comma.
  const uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "CODE", .kind = 3, .displayLength = 4, .width = 2, .integerDigits = 4})
      .Field({.name = nameField, .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  // The first argument is the status of the slot. Those with 1 and 7 come back as deleted, while
  // Ed with 2 counts as live, so a status other than 0 does not by itself mean deleted.
  db.AddRecord(0, {Le16(1), Text("Ann"), {0}})
      .AddRecord(1, {Le16(2), Text("Bob gone"), {0}})
      .AddRecord(0, {Le16(3), Text("Cy"), {0}})
      .AddRecord(7, {Le16(4), Text("Di gone"), {spoilt}})
      .AddRecord(2, {Le16(5), Text("Ed"), {0}})
      .AddRaw({0x1A});
  return db;
}

class DeletedTest : public CliTest {};

TEST_F(DeletedTest, IncludeGivesEverySlotAndOnlyTheOnesInfoCountsDeleted) {
  const std::string dbs = Install(Slots(), "SLOTS");
  const std::string data = dir_.string() + "/SLOTS.dbm";
  const std::vector<std::string> csv = {"csv", dbs, "--columns", "CODE,NAME,_deleted"};

  // Leaving the option out and giving skip must agree in both streams, and neither adds a _deleted
  // column.
  ChildRun byDefault = De4({"csv", dbs});
  ChildRun skip = De4({"csv", dbs, "--deleted", "skip"});
  EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
  EXPECT_EQ(byDefault.out, "CODE,NAME,PICK\r\n1,Ann,\r\n3,Cy,\r\n5,Ed,\r\n");
  EXPECT_EQ(skip.out, byDefault.out);
  EXPECT_EQ(skip.err, byDefault.err);

  // The base arguments are copied for each mode, as a second --deleted appended to the same list
  // would mix the two runs.
  std::vector<std::string> include = csv;
  include.insert(include.end(), {"--deleted", "include"});
  ChildRun all = De4(include);
  EXPECT_EQ(all.exitCode, 0) << all.err;
  EXPECT_EQ(all.out,
            "CODE,NAME,_deleted\r\n1,Ann,0\r\n2,Bob gone,1\r\n3,Cy,0\r\n4,Di gone,1\r\n5,Ed,0\r\n");
  EXPECT_NE(all.err.find(dbs + ": 5 records delivered (2 of them deleted and recovered) from " +
                         data),
            std::string::npos)
      << all.err;

  std::vector<std::string> only = csv;
  only.insert(only.end(), {"--deleted", "only"});
  ChildRun gone = De4(only);
  EXPECT_EQ(gone.exitCode, 0) << gone.err;
  EXPECT_EQ(gone.out, "CODE,NAME,_deleted\r\n2,Bob gone,1\r\n4,Di gone,1\r\n");
  EXPECT_NE(gone.err.find(dbs + ": 2 records delivered (all deleted and recovered)"),
            std::string::npos)
      << gone.err;
  // info counts by itself, without --deleted; its 2 must match the two rows that "only" gave
  // above.
  ChildRun info = De4({"info", dbs});
  EXPECT_NE(info.out.find("deleted:        2 passed over\n"), std::string::npos) << info.out;

  // The limit counts the records written.
  only.insert(only.end(), {"--limit", "1"});
  // Ann's live slot comes first and must not use up the limit. If slots read were counted, the
  // heading alone would come out.
  EXPECT_EQ(De4(only).out, "CODE,NAME,_deleted\r\n2,Bob gone,1\r\n");
}

TEST_F(DeletedTest, EveryOutputWritesTheFlagInItsOwnWay) {
  const std::string dbs = Install(Slots(), "SLOTS");
  // The first two slots are one live and one deleted, so a limit of 2 shows both values of the
  // flag in every format.
  const std::vector<std::string> only = {"--columns", "CODE,_deleted", "--limit", "2",
                                         "--deleted", "include",       "-q"};
  struct Case {
    std::vector<std::string> command;
    std::string out;
  } cases[] = {
      {{"json", "--lines"},
       "{\"CODE\": 1, \"_deleted\": false}\n{\"CODE\": 2, \"_deleted\": true}\n"},
      {{"tsv"}, "CODE\t_deleted\n1\t0\n2\t1\n"},
      {{"show"}, "CODE  _deleted\n----  --------\n   1  false\n   2  true\n"},
      {{"sql", "--dialect", "sqlite"},
       "BEGIN;\nCREATE TABLE \"slots\" (\n  \"code\" INTEGER,\n  \"_deleted\" INTEGER\n);\n"
       "INSERT INTO \"slots\" (\"code\", \"_deleted\") VALUES (1, 0);\n"
       "INSERT INTO \"slots\" (\"code\", \"_deleted\") VALUES (2, 1);\nCOMMIT;\n"},
  };
  // The path goes after the command's own options and the shared options come last, so command[0]
  // stays the command that de4 sees first.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command[0]);
    std::vector<std::string> arguments = c.command;
    arguments.push_back(dbs);
    arguments.insert(arguments.end(), only.begin(), only.end());
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }

  const fs::path database = dir_ / "slots.db";
  std::vector<std::string> sqlite = {"sqlite", dbs, "-o", database.string()};
  sqlite.insert(sqlite.end(), only.begin(), only.end());
  ASSERT_EQ(De4(sqlite).exitCode, 0);
  Sql sql(database);
  // SQLite has no boolean storage class, so typeof makes sure that the flag is stored as a number
  // and not as the text "0" or "1".
  EXPECT_EQ(sql.Rows("SELECT code, _deleted, typeof(_deleted) FROM slots ORDER BY rowid"),
            (std::vector<std::string>{"1|0|integer", "2|1|integer"}));

  const fs::path book = dir_ / "slots.xlsx";
  std::vector<std::string> xlsx = {"xlsx", dbs, "-o", book.string()};
  xlsx.insert(xlsx.end(), only.begin(), only.end());
  ASSERT_EQ(De4(xlsx).exitCode, 0);
  const ReadBack back = ReadWorkbook(book, dir_);
  // GTEST_SKIP leaves the test at once, so the workbook comes last, when the other outputs have
  // been checked.
  if (back.readerMissing) GTEST_SKIP() << "SKIPPED: openpyxl is not installed";
  ASSERT_TRUE(back.book) << back.why;
  const nlohmann::json &rows = (*back.book)["sheets"][0]["rows"];
  // Row 0 holds the headings and column 1 is the flag, which must be a real boolean cell, not a
  // number.
  EXPECT_EQ(rows[1][1], Cell("b", false));
  EXPECT_EQ(rows[2][1], Cell("b", true));
}

TEST_F(DeletedTest, AStoredFieldOfTheSameNameKeepsItAndTheFlagIsRenamed) {
  const std::string dbs = Install(Slots("_DELETED"), "CLASH");
  // The flag can be chosen by position too: it is column 4, after the three stored fields. Names
  // clash without regard to case, so _DELETED makes it _deleted_2.
  ChildRun run = De4({"csv", dbs, "--deleted", "only", "--columns", "2,4", "-q"});
  EXPECT_EQ(run.out, "_DELETED,_deleted_2\r\nBob gone,1\r\nDi gone,1\r\n");
  ChildRun sql = De4({"sql", dbs, "--deleted", "only", "--schema-only", "-q"});
  // In SQL the stored name loses its underscore and would no longer clash, yet the flag keeps its
  // _2, the same name as in csv.
  EXPECT_NE(sql.out.find("\"deleted\" text,\n  \"pick\" text,\n  \"_deleted_2\" boolean\n"),
            std::string::npos)
      << sql.out;
}

// A deleted slot whose bytes no longer decode: the default run never reads
// it; with the deleted records it is a damaged record like any other.
TEST_F(DeletedTest, ADeletedSlotThatNoLongerDecodesIsADamagedRecord) {
  const std::string dbs = Install(Slots("NAME", 1), "SPOILT");
  const std::string data = dir_.string() + "/SPOILT.dbm";
  // Exit 0 shows that the bad choice in the fourth slot goes unnoticed while deleted slots are
  // passed over.
  EXPECT_EQ(De4({"csv", dbs, "-q"}).exitCode, 0);

  // PICK is not among the columns, yet its bad value still stops the run: a record is damaged as a
  // whole, whichever fields are written.
  ChildRun stops = De4({"csv", dbs, "--deleted", "include", "--columns", "1,2"});
  EXPECT_EQ(stops.exitCode, 6);
  EXPECT_EQ(stops.out, "CODE,NAME\r\n1,Ann\r\n2,Bob gone\r\n3,Cy\r\n");
  // Three records of 14 bytes lie before the damaged one: 3 * 14 = 42.
  EXPECT_NE(stops.err.find("reading stopped at byte 42 of " + data), std::string::npos)
      << stops.err;
  EXPECT_NE(stops.err.find("dropped); --skip-damaged goes on with the records after it\n"),
            std::string::npos)
      << stops.err;

  ChildRun goesOn = De4({"csv", dbs, "--deleted", "only", "--columns", "1,2", "--skip-damaged"});
  // Going on does not hide the damage: the exit code stays 6, as in the run that stopped.
  EXPECT_EQ(goesOn.exitCode, 6);
  EXPECT_EQ(goesOn.out, "CODE,NAME\r\n2,Bob gone\r\n");
  EXPECT_NE(goesOn.err.find("passed over a damaged record at byte 42 of " + data + " (14 bytes)"),
            std::string::npos)
      << goesOn.err;
}

TEST_F(DeletedTest, EachFormOfAnOutputDirectoryGetsItsOwnDeletedRecords) {
  DatabaseBuilder other;
  other.Field({.name = "N", .kind = 3, .displayLength = 4, .width = 2, .integerDigits = 4});
  // Status 3 is deleted and 0 is live, so 7 alone may reach SECOND.csv.
  other.AddRecord(3, {Le16(7)}).AddRecord(0, {Le16(8)}).AddRaw({0x1A});
  const std::string first = Install(Slots(), "FIRST");
  const std::string second = Install(other, "SECOND");
  const fs::path out = dir_ / "out";
  ChildRun run = De4({"csv", first, second, "--output-dir", out.string(), "-j", "2", "--deleted",
                      "only", "--columns", "1", "-q"});
  // --columns names the first field of each form.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The flag column is not selected here, which shows that the choice of records does not depend
  // on writing it.
  EXPECT_EQ(ReadText(out / "FIRST.csv"), "CODE\r\n2\r\n4\r\n");
  EXPECT_EQ(ReadText(out / "SECOND.csv"), "N\r\n7\r\n");
}

}  // namespace

#endif
