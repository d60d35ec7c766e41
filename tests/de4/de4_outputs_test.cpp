// de4's outputs of the bundled sample byte for byte (de4/golden holds
// them), NULL and the empty text kept apart in each, the table that show
// sizes, and an output file that cannot be finished.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

std::string Golden(const std::string &name) { return ReadText(fs::path(DE4_GOLDEN_DIR) / name); }

}  // namespace

// With the defaults, each output is its golden file in golden/defaults;
// with the flags that keep the values as stored, it is byte for byte what
// it was before the values were typed by default (the files in golden).
TEST_F(CliTest, EveryCommandGivesExactlyTheGoldenOutputForTheSample) {
  const std::string out = (dir_ / "out").string();
  const std::string texts = "de4: samples/CUSTOMER.DBS: texts cp437 (score 100)";
  const std::string readings =
      "BALANCE numbers (IEEE double); DISCOUNT numbers (IEEE single); SINCE dates month first "
      "(mdy), pivot 30; CALL AT times of day\n";
  const std::string delivered =
      "de4: samples/CUSTOMER.DBS: 4 records delivered from samples/CUSTOMER.dbm; texts "
      "converted from cp437 to UTF-8\n";
  const std::string S = "samples/CUSTOMER.DBS";
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *golden;
    bool toFile;
    std::string err;  // with the defaults
    // The flags of asStored it takes, in their order: all for the commands
    // that write values, the typed values and the encoding for fields.
    std::size_t flags = 4;
    // With the defaults; none: the same name in golden/defaults.
    const char *defaultsGolden = nullptr;
  } cases[] = {
      // fields reads the records for the survey alone, and info tells their
      // count on stdout.
      {"fields", {"fields", S}, "CUSTOMER.fields.txt", false, texts + "\n", 3},
      {"fields as JSON", {"fields", S, "--json"}, "CUSTOMER.fields.json", false, texts + "\n", 3},
      {"info", {"info", S}, "CUSTOMER.info.txt", false, texts + "\n", 1},
      {"show", {"show", S}, "CUSTOMER.show.txt", false, texts + "; " + readings + delivered},
      {"csv to stdout", {"csv", S}, "CUSTOMER.csv", false, texts + "; " + readings + delivered},
      {"csv to a file",
       {"csv", S, "-o", out},
       "CUSTOMER.csv",
       true,
       texts + "; " + readings + delivered},
      {"csv with a delimiter, no header and a text for NULL",
       {"--delimiter", ";", "csv", S, "--no-header", "--null", "NULL"},
       "CUSTOMER.semicolon.csv",
       false,
       texts + "; " + readings + delivered},
      // Chosen columns that hold neither numbers nor dates get no reading.
      {"csv of chosen columns, the first records",
       {"csv", "--columns", "notes,1,NAME,13", S, "--limit", "3"},
       "CUSTOMER.columns.csv",
       false,
       texts + "\n" +
           "de4: samples/CUSTOMER.DBS: 3 records delivered from samples/CUSTOMER.dbm (the "
           "--limit); texts converted from cp437 to UTF-8\n"},
      {"show of chosen columns, the first records",
       {"show", S, "--columns", "NAME,REGION,POINTS,notes", "--limit", "3"},
       "CUSTOMER.columns.show.txt",
       false,
       texts + "\n" +
           "de4: samples/CUSTOMER.DBS: 3 records delivered from samples/CUSTOMER.dbm (the "
           "--limit); texts converted from cp437 to UTF-8\n"},
      {"tsv", {"tsv", S}, "CUSTOMER.tsv", false, texts + "; " + readings + delivered},
      {"tsv of chosen columns, no header",
       {"tsv", S, "--no-header", "--columns", "14,1"},
       "CUSTOMER.columns.tsv",
       false,
       texts + "\n" + delivered},
      {"json to stdout", {"json", S}, "CUSTOMER.json", false, texts + "; " + readings + delivered},
      // A page named is not said.
      {"json to a file",
       {"--encoding", "cp437", "json", S, "-o", out},
       "CUSTOMER.json",
       true,
       "de4: samples/CUSTOMER.DBS: " + readings + delivered},
      {"json lines",
       {"json", S, "--lines"},
       "CUSTOMER.jsonl",
       false,
       texts + "; " + readings + delivered},
      {"quiet", {"-q", "csv", S}, "CUSTOMER.csv", false, ""},
      // The dumps name tables and columns in snake case unless told.
      {"sql",
       {"sql", S},
       "CUSTOMER.sql",
       false,
       texts + "; " + readings + delivered,
       4,
       "CUSTOMER.snake.sql"},
      {"sql for sqlite",
       {"sql", "--dialect", "sqlite", S},
       "CUSTOMER.sqlite.sql",
       false,
       texts + "; " + readings + delivered,
       4,
       "CUSTOMER.snake.sqlite.sql"},
  };
  // The flags that give the output as it was before the defaults typed
  // the values, found the code page and laundered the names.
  const std::vector<std::string> asStored = {"--encoding", "cp437",  "--numbers", "stored",
                                             "--dates",    "stored", "--names",   "as-is"};
  for (bool stored : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (stored ? ", as stored" : ", the defaults"));
      fs::remove(out);
      std::vector<std::string> arguments = c.arguments;
      if (stored)
        for (std::size_t i = 0; i < 2 * c.flags; i += 2)
          if (std::find(arguments.begin(), arguments.end(), asStored[i]) == arguments.end())
            arguments.insert(arguments.end(), {asStored[i], asStored[i + 1]});
      ChildRun run = De4(arguments);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      const std::string golden = stored             ? c.golden
                                 : c.defaultsGolden ? c.defaultsGolden
                                                    : std::string("defaults/") + c.golden;
      EXPECT_EQ(c.toFile ? ReadText(out) : run.out, Golden(golden));
      if (c.toFile) {
        EXPECT_EQ(run.out, "");
      }
      if (!stored) {
        EXPECT_EQ(run.err, c.err);
      }
    }
}

TEST_F(CliTest, NullAndTheEmptyTextStayApartInEveryOutput) {
  const std::string dbs = Install(NullAndEmptyDatabase(), "BLANKS");

  ChildRun csv = De4({"csv", dbs});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.out, "TEXT,PLAIN\r\n\"\",\r\nx,abc\r\n");

  // A text that reads like the text given for NULL is quoted.
  ChildRun csvNull = De4({"csv", dbs, "--null", "x"});
  ASSERT_EQ(csvNull.exitCode, 0) << csvNull.err;
  EXPECT_EQ(csvNull.out, "TEXT,PLAIN\r\n\"\",x\r\n\"x\",abc\r\n");

  ChildRun tsv = De4({"tsv", dbs});
  ASSERT_EQ(tsv.exitCode, 0) << tsv.err;
  EXPECT_EQ(tsv.out, "TEXT\tPLAIN\n\t\\N\nx\tabc\n");

  ChildRun json = De4({"json", dbs});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"TEXT\": \"\", \"PLAIN\": null},\n"
            "  {\"TEXT\": \"x\", \"PLAIN\": \"abc\"}\n]\n");

  ChildRun lines = De4({"json", "--lines", dbs});
  ASSERT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(lines.out,
            "{\"TEXT\": \"\", \"PLAIN\": null}\n{\"TEXT\": \"x\", \"PLAIN\": \"abc\"}\n");

  ChildRun show = De4({"show", dbs});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, "TEXT  PLAIN\n----  -----\n\"\"    NULL\nx     abc\n");

  const fs::path db = dir_ / "blanks.db";
  ChildRun sqlite = De4({"sqlite", dbs, "-o", db.string(), "--names", "as-is"});
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  Sql sql(db);
  EXPECT_EQ(sql.Rows("SELECT typeof(TEXT), length(TEXT), typeof(PLAIN) "
                     "FROM BLANKS ORDER BY rowid"),
            (std::vector<std::string>{"text|0|null", "text|1|text"}));
}

// Columns are as wide as the header and the first 256 records need; a later
// value that is wider is written whole rather than cut.
TEST_F(CliTest, ShowSizesItsColumnsFromTheFirstRecordsAndNeverCutsALaterValue) {
  DatabaseBuilder db;
  db.Field({.name = "T", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "N", .kind = 3, .width = 2});
  for (int i = 0; i < 256; ++i) db.AddRecord(0, {Text("ab"), Le16(7)});
  db.AddRecord(0, {Text("abcdefgh"), Le16(7)}).AddRaw({0x1A});
  ChildRun run = De4({"show", Install(db, "WIDE")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string expected = "T   N\n--  -\n";
  for (int i = 0; i < 256; ++i) expected += "ab  7\n";
  expected += "abcdefgh  7\n";
  EXPECT_EQ(run.out, expected);
}

// Outputs to -o appear whole or not at all: the old file stays until the new
// one is complete, and nothing is left beside it.
TEST_F(CliTest, AnOutputFileThatCannotBeFinishedLeavesTheOldOneAndNoLeftovers) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path out = dir_ / "out" / "BIG.csv";
  fs::create_directory(dir_ / "out");
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_ / "out"))
      names.push_back(entry.path().filename().string());
    return names;
  };

  {
    SCOPED_TRACE("the file system refuses more bytes");
    WriteFile(out, Text("old"));
    ChildRun run = De4({"csv", dbs, "-o", out.string()}, DE4_SOURCE_ROOT, 1 << 20);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write to " + out.string()), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "old");
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"BIG.csv"}));
  }
  // Signals: de4_signals_test.
  {
    SCOPED_TRACE("a complete run");
    ChildRun run = De4({"csv", dbs, "-o", out.string(), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::file_size(out), 6 + 400000 * 39u);  // 37 characters and CRLF
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"BIG.csv"}));
  }
}

#endif
