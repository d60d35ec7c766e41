// Runs the built de4 program, as a user does, on the bundled sample and on
// small databases written for the case at hand.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <iconv.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// The program's path goes first, as argv[0], and the arguments follow in their order.
std::vector<std::string> Argv(const std::string &program,
                              const std::vector<std::string> &arguments) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Long enough for the largest export in an ASan build on a busy machine.
constexpr std::chrono::minutes kRunLimit{5};

// Fixture for the tests below. googletest builds a new one for each test, so scratch_ gives each a
// directory of its own, and dir_ is its path. De4 and De4Program run a child to its end under
// kRunLimit and return its exit code, stdout and stderr; Start returns while the child may still
// be running; Install puts a built database where a command line can name it.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running, so no test goes on to build
    // paths from an empty directory name.
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
  }

  // de4 with `arguments`, started in `workingDir` (default: the source
  // tree, so that samples/CUSTOMER.DBS names the bundled sample).  With
  // `fileSizeLimit`, writing past that many bytes fails (EFBIG).
  ChildRun De4(const std::vector<std::string> &arguments,
               const fs::path &workingDir = DE4_SOURCE_ROOT, rlim_t fileSizeLimit = 0) {
    return De4Program(DE4_CLI, arguments, workingDir, fileSizeLimit);
  }

  // Takes the program as a parameter so that a test can run a copy of de4 from another place, as
  // the search for the module needs.
  ChildRun De4Program(const std::string &program, const std::vector<std::string> &arguments,
                      const fs::path &workingDir = DE4_SOURCE_ROOT, rlim_t fileSizeLimit = 0) {
    return RunChild(Argv(program, arguments), dir_, kRunLimit,
                    {.workingDir = workingDir, .fileSizeLimit = fileSizeLimit});
  }

  // Starts de4; its stdout and stderr go to files in the test's directory.
  pid_t Start(const std::vector<std::string> &arguments) {
    // No time limit is passed here: whoever calls Start has to end the child and wait for it.
    return StartChild(Argv(DE4_CLI, arguments), dir_, {.workingDir = DE4_SOURCE_ROOT});
  }

  // Writes NAME.DBS and NAME.dbm into the test's directory; the path of
  // the definition file.
  std::string Install(const DatabaseBuilder &db, const std::string &name) {
    return InstallDatabase(dir_, db, name);
  }

  ScratchDir scratch_{"de4-cli"};
  fs::path dir_;
};

std::string Golden(const std::string &name) {
  return ReadText(fs::path(DE4_GOLDEN_DIR) / name);
}

// A small database with a text field and a plain formatted text field:
// the first never gives NULL (spaces give the empty text), the second
// gives NULL when its data holds a 0 byte.
DatabaseBuilder NullAndEmptyDatabase() {
  // Record 1 holds four spaces and three 0 bytes, so it reads as the empty text and NULL; record 2
  // holds "x" and "abc". The tests that use it expect exactly these four values, in this order.
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  db.AddRecord(0, {Text("    "), {0, 0, 0}})
      .AddRecord(0, {Text("x"), Text("abc")})
      .AddRaw({0x1A});
  return db;
}

// SQLite, for checking what de4 wrote.
class Sql : public SqliteRows {
 public:
  // Opened read only, so that a check cannot create the file it looks for or change what de4
  // wrote.
  explicit Sql(const fs::path &path) : SqliteRows(path, Access::kReadOnly) {
    EXPECT_TRUE(opened()) << error();
  }
  // Hides the base class's Rows and adds a check of the error. Without it a query that fails could
  // pass for one that finds no rows. A row comes back as one string with its values joined by "|",
  // a missing value as "<null>".
  std::vector<std::string> Rows(const std::string &query) {
    std::vector<std::string> rows = SqliteRows::Rows(query);
    EXPECT_EQ(error(), "") << query;
    return rows;
  }
};

}  // namespace

// Compares stdout, or the file given to -o, with a golden file byte for byte, and the whole of
// stderr with the text in the case. A change in a message's wording therefore fails here as surely
// as a change in the data.
TEST_F(CliTest, EveryCommandGivesExactlyTheGoldenOutputForTheSample) {
  const std::string out = (dir_ / "out").string();
  // Two lines: the count with the encoding, and the hint about columns written as stored. Commands
  // that deliver all columns without typing numbers or dates give both.
  const std::string delivered =
      "de4: samples/CUSTOMER.DBS: 4 records delivered from samples/CUSTOMER.dbm; texts "
      "converted from cp437 to UTF-8\n"
      "de4: samples/CUSTOMER.DBS: written as stored: BALANCE, DISCOUNT (--numbers ieee gives "
      "numbers); SINCE, CALL AT (--dates iso gives dates and times)\n";
  // Chosen columns that hold neither numbers nor dates get no hint.
  const std::string deliveredAll =
      "de4: samples/CUSTOMER.DBS: 4 records delivered from samples/CUSTOMER.dbm; texts "
      "converted from cp437 to UTF-8\n";
  const std::string S = "samples/CUSTOMER.DBS";
  // toFile tells where the output is looked for: in the file out, or on stdout.
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *golden;
    bool toFile;
    std::string err;
  } cases[] = {
      // fields reads no records, and info tells its count on stdout.
      {"fields", {"fields", S}, "CUSTOMER.fields.txt", false, ""},
      {"fields as JSON", {"fields", S, "--json"}, "CUSTOMER.fields.json", false, ""},
      {"info", {"info", S}, "CUSTOMER.info.txt", false, ""},
      {"show", {"show", S}, "CUSTOMER.show.txt", false, delivered},
      {"csv to stdout", {"csv", S}, "CUSTOMER.csv", false, delivered},
      {"csv to a file", {"csv", S, "-o", out}, "CUSTOMER.csv", true, delivered},
      {"csv with a delimiter, no header and a text for NULL",
       {"--delimiter", ";", "csv", S, "--no-header", "--null", "NULL"},
       "CUSTOMER.semicolon.csv", false, delivered},
      {"csv of chosen columns, the first records",
       {"csv", "--columns", "notes,1,NAME,13", S, "--limit", "3"}, "CUSTOMER.columns.csv",
       false,
       "de4: samples/CUSTOMER.DBS: 3 records delivered from samples/CUSTOMER.dbm (the "
       "--limit); texts converted from cp437 to UTF-8\n"},
      {"show of chosen columns, the first records",
       {"show", S, "--columns", "NAME,REGION,POINTS,notes", "--limit", "3"},
       "CUSTOMER.columns.show.txt", false,
       "de4: samples/CUSTOMER.DBS: 3 records delivered from samples/CUSTOMER.dbm (the "
       "--limit); texts converted from cp437 to UTF-8\n"},
      {"tsv", {"tsv", S}, "CUSTOMER.tsv", false, delivered},
      {"tsv of chosen columns, no header", {"tsv", S, "--no-header", "--columns", "14,1"},
       "CUSTOMER.columns.tsv", false, deliveredAll},
      {"json to stdout", {"json", S}, "CUSTOMER.json", false, delivered},
      {"json to a file", {"--encoding", "cp437", "json", S, "-o", out}, "CUSTOMER.json", true,
       delivered},
      {"json lines", {"json", S, "--lines"}, "CUSTOMER.jsonl", false, delivered},
      {"quiet", {"-q", "csv", S}, "CUSTOMER.csv", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases write to the same path. Without the removal, a run that wrote nothing could pass
    // on the file an earlier case left.
    fs::remove(out);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(c.toFile ? ReadText(out) : run.out, Golden(c.golden));
    if (c.toFile) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, c.err);
  }
}

// Puts the same two records through each output and checks that the empty text and NULL differ
// there: quotes against nothing in CSV, nothing against \N in TSV, "" against null in JSON, ""
// against NULL in show, and a text of length 0 against a null in SQLite.
TEST_F(CliTest, NullAndTheEmptyTextStayApartInEveryOutput) {
  const std::string dbs = Install(NullAndEmptyDatabase(), "BLANKS");

  ChildRun csv = De4({"csv", dbs});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // In the first record the empty text is written as two quotes and the NULL after the comma as
  // nothing at all. CSV lines end in CRLF, those of TSV below in a line feed.
  EXPECT_EQ(csv.out, "TEXT,PLAIN\r\n\"\",\r\nx,abc\r\n");

  // A text that reads like the text given for NULL is quoted.
  ChildRun csvNull = De4({"csv", dbs, "--null", "x"});
  ASSERT_EQ(csvNull.exitCode, 0) << csvNull.err;
  // Here x stands for NULL. The unquoted x in the first record is the missing value, and the
  // quoted one in the second is the stored text.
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
  EXPECT_EQ(lines.out, "{\"TEXT\": \"\", \"PLAIN\": null}\n{\"TEXT\": \"x\", \"PLAIN\": \"abc\"}\n");

  ChildRun show = De4({"show", dbs});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, "TEXT  PLAIN\n----  -----\n\"\"    NULL\nx     abc\n");

  const fs::path db = dir_ / "blanks.db";
  ChildRun sqlite = De4({"sqlite", dbs, "-o", db.string()});
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  Sql sql(db);
  // typeof tells the two apart where a printed value might not: row 1 has a text of length 0 and a
  // null, row 2 has two texts.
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
  // These 256 records fill the part that show measures: "ab" makes the first column 2 wide, and
  // "7" with its header "N" makes the second 1 wide. The next record, with 8 characters, comes one
  // too late to widen anything.
  for (int i = 0; i < 256; ++i) db.AddRecord(0, {Text("ab"), Le16(7)});
  db.AddRecord(0, {Text("abcdefgh"), Le16(7)}).AddRaw({0x1A});
  ChildRun run = De4({"show", Install(db, "WIDE")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The header T is padded to 2 characters and two spaces part the columns. The last line stands
  // out of line, because its 8 characters are followed by the same two spaces.
  std::string expected = "T   N\n--  -\n";
  for (int i = 0; i < 256; ++i) expected += "ab  7\n";
  expected += "abcdefgh  7\n";
  EXPECT_EQ(run.out, expected);
}

// The first pass creates the database and the second writes over it with --replace. The checks
// after the loop look at the result of the second pass, so they also show that replacing leaves
// one table with four rows and not eight.
TEST_F(CliTest, SqliteExportOfTheSampleKeepsEachValueTypeAndCanBeReplaced) {
  const fs::path db = dir_ / "customer.db";
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<std::string> arguments = {"sqlite", "samples/CUSTOMER.DBS", "-o", db.string()};
    if (pass == 2) arguments.push_back("--replace");
    ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
  }
  Sql sql(db);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"),
            (std::vector<std::string>{"CUSTOMER"}));
  // BALANCE and DISCOUNT are BLOB columns because neither --numbers nor --type asks for numbers:
  // the stored bytes are kept.
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('CUSTOMER') "
                     "WHERE name IN ('CUST NO', 'NAME', 'BALANCE', 'DISCOUNT')"),
            (std::vector<std::string>{"CUST NO|INTEGER", "NAME|TEXT",
                                      "BALANCE|BLOB", "DISCOUNT|BLOB"}));
  // The hex digits are little-endian IEEE numbers. 00000000004E9D40 read from its last byte is
  // 0x409D4E0000000000, which is 1875.5, and 00002040 is 0x40200000, which is 2.5. In the second
  // row VISITS is missing while NOTES is a text of length 0, so both kinds of nothing survive the
  // export.
  EXPECT_EQ(sql.Rows("SELECT \"CUST NO\", NAME, typeof(VISITS), POINTS, "
                     "hex(BALANCE), hex(DISCOUNT), SINCE, STATUS, "
                     "typeof(NOTES), length(NOTES) FROM CUSTOMER ORDER BY rowid"),
            (std::vector<std::string>{
                "1001|Ann Smith|integer|1500|00000000004E9D40|00002040|"
                "03/15/89|Active|text|22",
                "1003|J\xC3\xBCrgen M\xC3\xBCller|null|-250|00000000002045C0|"
                "00000000|<null>|Closed|text|0",
                "1004|O'Brien, Pat|integer|<null>|0000000000000000|00002041|"
                "12/01/99|<null>|text|26",
                "-32767|Chlo\xC3\xA9 Dubois|integer|2147483647|0000000080842E41|"
                "0000003F|02/29/00|Dormant|text|0"}));
}

// Field names, a file name and values that hold quotes, brackets and pieces of SQL must come back
// as they went in. A name pasted into a statement without quoting would break the CREATE TABLE or
// run as SQL of its own.
TEST_F(CliTest, SqliteExportTakesAnyFieldAndFileNameAsOneIdentifier) {
  DatabaseBuilder db;
  db.Field({.name = "A\"B", .kind = 1, .width = 8})
      .Field({.name = "C]D", .kind = 1, .width = 8})
      .Field({.name = "x); DROP TABLE t; --", .kind = 1, .width = 8})
      .Field({.name = "[E'F]", .kind = 3, .width = 2})
      .Field({.name = "a\"b", .kind = 1, .width = 8})  // same as A"B to SQL
      .Field({.name = "", .kind = 1, .width = 8});
  // The values hold quotes and a comment sign as well, so the rows test the way values are handed
  // to SQLite and not the names alone.
  db.AddRecord(0, {Text("it's"), Text("\"q\""), Text("'); --"), Le16(7),
                   Text("dup"), Text("anon")})
      .AddRaw({0x1A});
  const std::string dbs = Install(db, "Q'T\"]X");

  const fs::path out = dir_ / "odd.db";
  ChildRun run = De4({"sqlite", dbs, "-o", out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Sql sql(out);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master WHERE type = 'table'"),
            (std::vector<std::string>{"Q'T\"]X"}));
  // The table's name is a string literal here, so its single quote is doubled. In the SELECT below
  // it is an identifier, so there the double quote is doubled instead.
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('Q''T\"]X')"),
            (std::vector<std::string>{"A\"B|TEXT", "C]D|TEXT",
                                      "x); DROP TABLE t; --|TEXT", "[E'F]|INTEGER",
                                      "a\"b_2|TEXT", "field6|TEXT"}));
  EXPECT_EQ(sql.Rows("SELECT * FROM \"Q'T\"\"]X\""),
            (std::vector<std::string>{"it's|\"q\"|'); --|7|dup|anon"}));
  // Each column that is not its field's own name is said.
  const std::string renamed =
      "de4: " + dbs + ": field 5 written as the column a\"b_2: the name a\"b is taken by an "
      "earlier field (names are compared without regard to case)\n"
      "de4: " + dbs + ": field 6 written as the column field6: the field has no name\n";
  // Compares the beginning of stderr, as the lines about the delivered records come after the
  // renamings.
  EXPECT_EQ(run.err.substr(0, renamed.size()), renamed);

  // The same names key the JSON objects.
  ChildRun json = De4({"json", dbs});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err.substr(0, renamed.size()), renamed);
  // The keys are the column names of the table, with each double quote escaped as JSON wants it.
  // The second a"b has its suffix here too; without it, the object would hold two names that
  // differ in case alone.
  EXPECT_EQ(json.out,
            "[\n  {\"A\\\"B\": \"it's\", \"C]D\": \"\\\"q\\\"\", "
            "\"x); DROP TABLE t; --\": \"'); --\", \"[E'F]\": 7, "
            "\"a\\\"b_2\": \"dup\", \"field6\": \"anon\"}\n]\n");
}

// One case for each way an input can fail before any record is read. The exit code is not the
// filter's result: result -2 ends with 4, result -3 with 3 and result -5 with 5.
TEST_F(CliTest, DocumentsThatCannotBeOpenedGiveAClearMessageAndExitCode) {
  const fs::path sample = fs::path(DE4_SOURCE_ROOT) / "samples";
  // The definition file without its data file, for the first case.
  fs::copy_file(sample / "CUSTOMER.DBS", dir_ / "NODATA.DBS");
  WriteFile(dir_ / "EMPTY.DBS", Bytes{});
  WriteFile(dir_ / "EMPTY.dbm", Bytes{});
  Bytes definition = ReadBytes(sample / "CUSTOMER.DBS");
  definition.resize(60);  // ends inside the descriptor table
  WriteFile(dir_ / "CUT.DBS", definition);
  // The data file is put there so that the damaged definition is the one thing wrong with CUT.
  fs::copy_file(sample / "CUSTOMER.dbm", dir_ / "CUT.dbm");

  const std::string d = dir_.string();
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {"no data file", {"csv", d + "/NODATA.DBS"}, 5,
       "de4: " + d + "/NODATA.DBS: data file not found (the filter's result -5); "
       "tried " + d + "/NODATA.dbm, " + d + "/NODATA.DBM\n"},
      {"not a definition file", {"json", d + "/EMPTY.DBS"}, 3,
       "de4: " + d + "/EMPTY.DBS: not a DataEase 4.x definition file, or it "
       "cannot be read (the filter's result -3)\n"},
      {"damaged definition file", {"show", d + "/CUT.DBS"}, 4,
       "de4: " + d + "/CUT.DBS: damaged DataEase 4.x definition file, or not "
       "one at all (the filter's result -2)\n"},
      {"no definition file", {"fields", d + "/GONE.DBS"}, 1,
       "de4: cannot open " + d + "/GONE.DBS: No such file or directory\n"},
      {"no filter", {"--filter", d + "/none.so", "csv", "samples/CUSTOMER.DBS"}, 1,
       "de4: cannot load the filter " + d + "/none.so: "},
      {"unknown encoding", {"--encoding", "no-such-code-page", "csv", "samples/CUSTOMER.DBS"},
       2, "de4: unknown encoding 'no-such-code-page'"},
      {"sqlite without -o", {"sqlite", "samples/CUSTOMER.DBS"}, 2,
       "de4: sqlite needs -o OUT.db"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Some expected messages stop before a part that depends on the system, such as the loader's
    // own words after "none.so: ", so the beginning is compared.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CliTest, AReadThatStopsBeforeTheEndOfTheDataSaysWhereAndExitsNonzero) {
  // Record length: 4 + 2 + 3 = 9 bytes.
  DatabaseBuilder cut;
  // The three records start at bytes 0, 9 and 18. The second has status 1, which marks it deleted,
  // so one record is delivered before the reading meets the cut one.
  cut.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  cut.AddRecord(0, {Text("one"), Le16(1)})
      .AddRecord(1, {Text("del"), Le16(2)})
      .AddRecord(0, {Text("two"), Le16(3)});
  // 22 bytes less the 18 of two whole records leave 4 bytes, which is why the warning names byte
  // 18 and a size of 22.
  cut.data.resize(22);  // the third record is cut short at 4 of its 9 bytes

  // A date field shown in 10 characters cannot be decoded: every record
  // is abandoned after the text before it was handed over.  One record of
  // 4 + 6 + 3 bytes and the end marker.
  DatabaseBuilder undecodable;
  undecodable.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "DAY", .kind = 4, .displayLength = 10, .width = 6});
  // Its size is 4 + 6 + 3 + 1 = 14 bytes. NAME is handed over before DAY fails, which is the 1
  // dropped value that the warning counts.
  undecodable.AddRecord(0, {Text("one"), Text("010190")}).AddRaw({0x1A});

  struct Case {
    const char *name;
    const DatabaseBuilder *db;
    std::string csv;
    std::string err;
  } cases[] = {
      {"last record cut short", &cut, "NAME,N\r\none,1\r\n",
       "1 record delivered from DIR/CUT.dbm; texts converted from cp437 to UTF-8\n"
       "de4: warning: reading stopped at byte 18 of DIR/CUT.dbm (22 bytes), "
       "before the end of the data: the record there could not be read, and "
       "nothing after it was delivered\n"},
      {"undecodable field", &undecodable, "NAME,DAY\r\n",
       "0 records delivered from DIR/CUT.dbm; texts converted from cp437 to UTF-8\n"
       "de4: warning: reading stopped at byte 0 of DIR/CUT.dbm (14 bytes), "
       "before the end of the data: the record there could not be read, and "
       "nothing after it was delivered (1 value(s) of that record were "
       "dropped)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(*c.db, "CUT");
    ChildRun run = De4({"csv", dbs});
    // Exit code 6 goes with output: what was read before the stop is on stdout, if only the header
    // line.
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, c.csv);
    std::string err = c.err;
    // The expected texts were written before the directory was known. The loop searches from the
    // start after each replacement and ends when no DIR is left.
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;)
      err.replace(at, 3, dir_.string());
    EXPECT_EQ(run.err, "de4: " + dbs + ": " + err);
  }
}

// Records of 4 + 2 + 3 = 9 bytes, named by `names`; a name "^" is a
// record slot whose status byte is an end marker.
DatabaseBuilder MarkedDatabase(const std::vector<std::string> &names, const Bytes &tail) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  int n = 0;
  // n counts the slots at end markers too, so the number in a delivered row tells which slot it
  // came from: one, ^, two gives one,1 and two,3. The text "lost" belongs to a marker's slot and
  // is in no expected output.
  for (const std::string &name : names)
    db.AddRecord(name == "^" ? 0x1A : 0, {Text(name == "^" ? "lost" : name), Le16(++n)});
  // The tail decides how the data ends. An empty one leaves the file without an end marker, so the
  // reading ends at the end of the file.
  db.AddRaw(tail);
  return db;
}

// Checks where the reading ends, what is delivered and what is said, with csv and then with info
// on the same file. Zeros, more end markers or less than one record after a marker count as a
// plain end of the data, with exit code 0 and no warning; records after it give exit code 6, with
// --skip-damaged or without.
TEST_F(CliTest, AnEndMarkerThatRecordsFollowIsReportedAndSkipDamagedReadsOnPastIt) {
  const Bytes zeros(27, 0);
  const Bytes markers(27, 0x1A);
  const Bytes shortTail = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};  // less than a record
  // The numbers in the warnings follow from slots of 9 bytes. Five slots and the last marker make
  // 46 bytes; a marker in the third slot stands at byte 18 and leaves 46 - 18 = 28 bytes, about 3
  // records. Markers in slots 2 and 4 stand at bytes 9 and 27 and leave 37 and 19.
  struct Case {
    const char *name;
    DatabaseBuilder db;
    bool skipDamaged;
    int exitCode;
    std::string csv;
    std::string ended;     // the token de4 info gives
    std::string warnings;  // stderr after the count, DIR for the directory
  } cases[] = {
      {"marker in the middle", MarkedDatabase({"one", "two", "^", "four", "five"}, {0x1A}),
       false, 6, "one,1\r\ntwo,2\r\n", "end_marker_data_follows",
       "de4: warning: DIR/M.DBS: reading ended at an end marker at byte 18 of DIR/M.dbm, "
       "but 28 bytes (about 3 records) from it on look like records and were not "
       "delivered; --skip-damaged reads on past it\n"},
      {"marker in the middle, skip damaged",
       MarkedDatabase({"one", "^", "two", "^", "four"}, {0x1A}), true, 6,
       "one,1\r\ntwo,3\r\nfour,5\r\n", "end_marker",
       "de4: warning: DIR/M.DBS: read on past an end marker at byte 9 of DIR/M.dbm: 37 bytes "
       "(about 4 records) from it on look like records\n"
       "de4: warning: DIR/M.DBS: read on past an end marker at byte 27 of DIR/M.dbm: 19 bytes "
       "(about 2 records) from it on look like records\n"
       "de4: warning: DIR/M.DBS: read on past 2 end marker(s) that records followed; the "
       "record at each marker was not delivered\n"},
      {"marker at the end", MarkedDatabase({"one", "two"}, {0x1A}), false, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"marker at the end, skip damaged", MarkedDatabase({"one", "two"}, {0x1A}), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"zeros after the marker", MarkedDatabase({"one", "two", "^"}, zeros), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"end markers after the marker", MarkedDatabase({"one", "two"}, markers), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"less than a record after the marker",
       MarkedDatabase({"one", "two"}, Cat({{0x1A}, shortTail})), true, 0, "one,1\r\ntwo,2\r\n",
       "end_marker", ""},
      {"no record after the end of the data file", MarkedDatabase({"one", "two"}, {}), false,
       0, "one,1\r\ntwo,2\r\n", "end_of_file", ""},
      {"marker before any record", MarkedDatabase({"^", "one", "two"}, {0x1A}), true, 6, "",
       "end_marker_data_follows",
       "de4: warning: DIR/M.DBS: reading ended at an end marker at byte 0 of DIR/M.dbm, "
       "but 28 bytes from it on look like records and were not delivered; no record before "
       "it tells the record length, so reading cannot go on past it\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(c.db, "M");
    std::vector<std::string> arguments = {"csv", "--no-header", dbs};
    if (c.skipDamaged) arguments.push_back("--skip-damaged");
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.csv);
    std::string warnings = c.warnings;
    for (std::size_t at; (at = warnings.find("DIR")) != std::string::npos;)
      warnings.replace(at, 3, dir_.string());
    // Every line but the count.
    std::string err = run.err;
    // The line with the count is found by its words, because warnings may stand before it as well
    // as after it: those about reading on past a marker come first.
    const std::size_t counted = err.find(" delivered from ");
    ASSERT_NE(counted, std::string::npos) << err;
    // The line begins after the line feed before the match, or at 0 when the match is in the first
    // line, where rfind finds nothing.
    const std::size_t lineStart = err.rfind('\n', counted) == std::string::npos
                                      ? 0
                                      : err.rfind('\n', counted) + 1;
    // The length runs up to and with the line feed that ends the count, so the lines around it
    // join without a gap.
    err.erase(lineStart, err.find('\n', counted) + 1 - lineStart);
    EXPECT_EQ(err, warnings);

    // Takes "csv" and "--no-header" off the front and puts "info" there. The path stays, and so
    // does --skip-damaged where the case has it, so info reads under the same terms.
    arguments.erase(arguments.begin(), arguments.begin() + 2);
    arguments.insert(arguments.begin(), "info");
    ChildRun info = De4(arguments);
    // info has to come to the same exit code as csv although it writes no records.
    EXPECT_EQ(info.exitCode, c.exitCode);
    EXPECT_NE(info.out.find("reading ended:  " + c.ended + ", at byte "), std::string::npos)
        << info.out;
  }
}

// The 3 bytes are the two in J\x81rgen M\x81ller, record 2, and the one for the é of Chloé in
// record 4. None of them is ASCII, and none is a valid UTF-8 sequence where it stands. Replacing
// them is a warning and leaves the exit code at 0.
TEST_F(CliTest, BytesWithoutACharacterAreCountedWithTheFirstFieldThatHeldOne) {
  for (const char *encoding : {"ascii", "utf-8"}) {
    SCOPED_TRACE(encoding);
    ChildRun run = De4({"--encoding", encoding, "csv", "samples/CUSTOMER.DBS"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("de4: warning: 3 stored byte(s) have no character in ") +
                           encoding +
                           " and were replaced by U+FFFD (the first in the field NAME of "
                           "record 2)\n"),
              std::string::npos)
        << run.err;
  }
}

TEST_F(CliTest, EncodingRawHandsTheStoredBytesOver) {
  ChildRun run = De4({"--encoding", "raw", "csv", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The byte 0x81 is ü in cp437. It has to arrive as that one byte, not as the two bytes that
  // UTF-8 has for ü.
  EXPECT_NE(run.out.find("\r\n1003,J\x81rgen M\x81ller,"), std::string::npos);
  EXPECT_NE(run.err.find("texts passed through as stored (encoding raw)"),
            std::string::npos);

  ChildRun latin1 = De4({"--encoding", "latin1", "fields", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(latin1.exitCode, 0) << latin1.err;
  // Compares the first line alone, which names the encoding; the list of the fields follows it.
  EXPECT_EQ(latin1.out.substr(0, latin1.out.find('\n')),
            "samples/CUSTOMER.DBS: 14 fields, encoding latin1 (names converted to UTF-8)");
}

// Records enough for several of the writers' batches and some over, every
// kind of value among them, missing ones too, in an order that shows a row
// put in the wrong place.
DatabaseBuilder ManyRecordsDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "N", .kind = 3, .displayLength = 6, .width = 2})
      .Field({.name = "AMOUNT", .kind = 3, .displayLength = 10, .width = 8, .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  // Status 1 marks a record deleted, here for i = 5, 22, 39 and so on: 12 of the 203, which leaves
  // 191 to deliver. N runs past the range of 16 bits and wraps, so it has both signs: i = 98 gives
  // 32438 and i = 99 gives -32767. AMOUNT goes up in quarters, which a double holds exactly, and
  // PLAIN is missing in one record of three.
  for (int i = 0; i < 203; ++i) {
    const std::string text = std::string(static_cast<std::size_t>(i % 21), static_cast<char>('a' + i % 26));
    db.AddRecord(i % 17 == 5 ? 1 : 0,
                 {Text(text + std::to_string(i)), Le16(static_cast<int16_t>(i * 331)),
                  LeDouble(i * 0.25),
                  i % 3 == 0 ? Bytes{0, 0, 0} : Text(std::to_string(i % 1000))});
  }
  db.AddRaw({0x1A});
  return db;
}

// Every value of the SQLite export, read back through the SQLite API, is the
// value of the same record and field in `json --lines`.
TEST_F(CliTest, SqliteExportHoldsEveryValueThatJsonLinesGives) {
  const std::string blanks = Install(NullAndEmptyDatabase(), "BLANKS");
  const std::string many = Install(ManyRecordsDatabase(), "MANY");
  const fs::path db = dir_ / "both.db";
  // One run writes three tables, so the values are also checked for landing in the right one.
  ChildRun run = De4({"sqlite", "samples/CUSTOMER.DBS", blanks, many, "-o", db.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  for (const auto &[dbs, table] : {std::pair<std::string, std::string>{"samples/CUSTOMER.DBS",
                                                                      "CUSTOMER"},
                                   {blanks, "BLANKS"},
                                   {many, "MANY"}}) {
    SCOPED_TRACE(table);
    // The JSON is made from the DataEase file again, not from the database, so it is a second
    // reading to compare with.
    ChildRun json = De4({"json", "--lines", dbs});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::vector<nlohmann::json> records;
    std::istringstream lines(json.out);
    for (std::string line; std::getline(lines, line);)
      records.push_back(nlohmann::json::parse(line));

    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    // The rowid follows the order of insertion, so row n of the table belongs to line n of the
    // JSON. The name is quoted because it is an identifier.
    ASSERT_EQ(sqlite3_prepare_v2(handle, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(),
                                 -1, &statement, nullptr),
              SQLITE_OK);
    std::size_t row = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++row) {
      // Ends the test when the table has more rows than there are JSON lines; records[row] would
      // otherwise reach past the end.
      ASSERT_LT(row, records.size());
      const nlohmann::json &record = records[row];
      // With equal counts, and each column found by its name in the object, no key of the JSON is
      // left without a column.
      ASSERT_EQ(static_cast<std::size_t>(sqlite3_column_count(statement)), record.size());
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const std::string name = sqlite3_column_name(statement, c);
        SCOPED_TRACE(name + " of record " + std::to_string(row));
        const nlohmann::json &expected = record.at(name);
        // Goes by the type SQLite stored for this value and not by the column's declared type,
        // because a missing value is a null in a column of any type.
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_NULL: EXPECT_TRUE(expected.is_null()); break;
          case SQLITE_INTEGER:
            EXPECT_EQ(expected, sqlite3_column_int64(statement, c));
            break;
          case SQLITE_TEXT:
            EXPECT_EQ(expected, reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            break;
          // JSON gives stored bytes as lower-case hex, two digits a byte: 4E 9D becomes "4e9d".
          // The bytes are read as uint8_t so that those from 0x80 up are not widened to negative
          // numbers, and digits has room for two digits and the closing zero.
          case SQLITE_BLOB: {
            const auto *bytes = static_cast<const uint8_t *>(sqlite3_column_blob(statement, c));
            std::string hex;
            for (int i = 0; i < sqlite3_column_bytes(statement, c); ++i) {
              char digits[3];
              std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
              hex += digits;
            }
            EXPECT_EQ(expected, hex);
            break;
          }
          // Without --numbers ieee the stored numbers go out as blobs, so a floating-point value
          // here means that some column was converted unasked.
          default: ADD_FAILURE() << "a REAL where none belongs";
        }
      }
    }
    // Catches a table with fewer rows than the JSON has lines, which the loop alone would not
    // notice.
    EXPECT_EQ(row, records.size());
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
  }
}

TEST_F(CliTest, AnExistingTableIsRefusedAndLeftAsItWasUnlessReplaced) {
  const std::string blanks = Install(NullAndEmptyDatabase(), "BLANKS");
  const fs::path db = dir_ / "kept.db";
  {
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // The table keep has nothing to do with the export and has to outlive it. The table blanks
    // differs from the export's BLANKS in case alone.
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE keep (x); INSERT INTO keep VALUES ('mine');"
                           "CREATE TABLE blanks (y); INSERT INTO blanks VALUES ('old');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  // BLANKS clashes with blanks (SQL names ignore case): nothing is written,
  // not even the table that would not clash.
  ChildRun refused = De4({"sqlite", "samples/CUSTOMER.DBS", blanks, "-o", db.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "de4: the table BLANKS already exists in " + db.string() +
                             " (left as it was; --replace replaces it)\n");
  {
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"blanks", "keep"}));
    EXPECT_EQ(sql.Rows("SELECT y FROM blanks"), (std::vector<std::string>{"old"}));
  }

  ChildRun replaced =
      De4({"sqlite", "samples/CUSTOMER.DBS", blanks, "-o", db.string(), "--replace"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  Sql sql(db);
  // Upper case sorts before lower case here. The replaced table has the new spelling BLANKS, and
  // no blanks is left beside it.
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
            (std::vector<std::string>{"BLANKS", "CUSTOMER", "keep"}));
  EXPECT_EQ(sql.Rows("SELECT x FROM keep"), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(sql.Rows("SELECT count(*) FROM CUSTOMER"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(sql.Rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));

  // --table names the one table of one file.
  ChildRun named = De4({"sqlite", blanks, "--table", "Other name", "-o", db.string()});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  // The connection was opened before this export, but a new query starts a new read, so it sees
  // the table that de4 has added since.
  EXPECT_EQ(sql.Rows("SELECT count(*) FROM \"Other name\""), (std::vector<std::string>{"2"}));
}

// Two files that would fill one table (SQL names ignore case) go to two in
// sqlite and sql alike: the later one is renamed, and stderr says so.
TEST_F(CliTest, TwoFilesOfOneNameFillTwoTablesAndTheRenamingIsSaid) {
  const std::string root = DE4_SOURCE_ROOT;
  std::vector<std::string> inputs;
  // The two stems lie in different directories because one directory cannot hold both on a file
  // system that ignores case. The names differ in case alone, so SQL takes them for the same
  // table.
  for (const std::string stem : {"a/CUSTOMER", "b/customer"}) {
    fs::create_directories((dir_ / stem).parent_path());
    fs::copy_file(root + "/samples/CUSTOMER.DBS", dir_ / (stem + ".DBS"));
    fs::copy_file(root + "/samples/CUSTOMER.dbm", dir_ / (stem + ".dbm"));
    inputs.push_back((dir_ / (stem + ".DBS")).string());
  }
  const std::string renamed = "de4: " + inputs[1] +
                              ": written to the table customer_2: the name customer is taken by "
                              "an earlier file (names are compared without regard to case)\n";

  const fs::path db = dir_ / "both.db";
  ChildRun sqlite = De4({"sqlite", inputs[0], inputs[1], "-o", db.string(), "-q"});
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  // The whole of stderr is the renaming: -q silences the count and the hint but not this line,
  // since a table's name is not what its file's name would suggest.
  EXPECT_EQ(sqlite.err, renamed);
  {
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"CUSTOMER", "customer_2"}));
    // Four records in each table show that the second file was neither added to the first one's
    // table nor written over it.
    EXPECT_EQ(sql.Rows("SELECT (SELECT count(*) FROM CUSTOMER) || ' ' || "
                       "(SELECT count(*) FROM customer_2)"),
              (std::vector<std::string>{"4 4"}));
  }

  ChildRun dump = De4({"sql", "--dialect", "sqlite", "--schema-only", inputs[0], inputs[1]});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // --schema-only reads out no records to count, so the renaming is the one line here even without
  // -q.
  EXPECT_EQ(dump.err, renamed);
  EXPECT_NE(dump.out.find("CREATE TABLE \"CUSTOMER\" ("), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("CREATE TABLE \"customer_2\" ("), std::string::npos) << dump.out;
}

// Enough records that a run is still writing when it is stopped.
DatabaseBuilder BigDatabase() {
  DatabaseBuilder big;
  big.Field({.name = "TEXT", .kind = 1, .displayLength = 40, .width = 40});
  // The record is encoded once and its bytes are copied 400000 times, which is much less work than
  // building each. At 40 + 3 bytes a record the data comes to 17,200,000 bytes and the end marker.
  const Bytes record = big.Record(0, {Text("a text long enough to fill some bytes")});
  for (int i = 0; i < 400000; ++i) big.data.insert(big.data.end(), record.begin(), record.end());
  big.AddRaw({0x1A});
  return big;
}

// Outputs to -o appear whole or not at all: the old file stays until the new
// one is complete, and nothing is left beside it.
TEST_F(CliTest, AnOutputFileThatCannotBeFinishedLeavesTheOldOneAndNoLeftovers) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path out = dir_ / "out" / "BIG.csv";
  fs::create_directory(dir_ / "out");
  // Lists the directory's whole content, so that a temporary file left beside the output would
  // show whatever its name.
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir_ / "out"))
      names.push_back(entry.path().filename().string());
    return names;
  };

  {
    SCOPED_TRACE("the file system refuses more bytes");
    WriteFile(out, Text("old"));
    // The limit of 1 << 20 bytes, 1 MiB, is far below the 15.6 million bytes of the full CSV, so
    // the writing fails part of the way through. The old content and the lone file name then show
    // that the unfinished output was dropped.
    ChildRun run = De4({"csv", dbs, "-o", out.string()}, DE4_SOURCE_ROOT, 1 << 20);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write to " + out.string()), std::string::npos) << run.err;
    EXPECT_EQ(ReadText(out), "old");
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"BIG.csv"}));
  }
  // Signals: de4_file_system_test.
  {
    SCOPED_TRACE("a complete run");
    ChildRun run = De4({"csv", dbs, "-o", out.string(), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The 6 bytes are the header "TEXT" with its CRLF. With 39 bytes for each of 400000 records
    // the file has 15,600,006 bytes.
    EXPECT_EQ(fs::file_size(out), 6 + 400000 * 39u);  // 37 characters and CRLF
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"BIG.csv"}));
  }
}

TEST_F(CliTest, ADatabaseStaysWholeWhenTheSqliteExportIsKilled) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path db = dir_ / "kept.db";
  {
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // Committed before de4 starts, so this table is what the rollback has to bring back unharmed.
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE keep (x); INSERT INTO keep VALUES ('mine');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  pid_t child = Start({"sqlite", dbs, "-o", db.string()});
  // Killed while its transaction is open: the journal is there.
  int status = 0;
  bool ended = false;
  // In SQLite's rollback mode the -journal file is there while a write is under way. Looking for
  // it every 200 microseconds catches the export in the middle, and the loop also ends if the
  // child does.
  while (!fs::exists(dir_ / "kept.db-journal") && !ended) {
    // With WNOHANG waitpid returns 0 at once while the child runs, and its pid when it has ended.
    ended = waitpid(child, &status, WNOHANG) == child;
    usleep(200);
  }
  ASSERT_FALSE(ended) << "de4 ended before it could be killed";
  // SIGKILL cannot be caught, so de4 gets no chance to tidy up and the journal has to do the work
  // alone.
  kill(child, SIGKILL);
  // Waits until the process is gone, and its file locks with it, before the database is opened
  // again.
  ASSERT_EQ(waitpid(child, &status, 0), child);

  // Read once for writing, so that SQLite rolls the journal back.
  {
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  Sql sql(db);
  EXPECT_EQ(sql.Rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
  // The table BIG was part of the open transaction, so nothing of it may be left.
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(sql.Rows("SELECT x FROM keep"), (std::vector<std::string>{"mine"}));
}

// A choice field whose list is empty abandons every record that selects an
// entry, so a record in the middle can be spoilt on purpose.
DatabaseBuilder DamagedInTheMiddle(bool damagedFirst) {
  DatabaseBuilder db;
  // The list has no entries, so PICK 0, nothing chosen, is the one value that can be read; 1 and 2
  // point to entries that do not exist.
  uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  // With this record the damaged ones start at bytes 16 and 32, after a good one has told the
  // length. Without it the deleted record stands at byte 0 and the first damaged one at byte 8,
  // and the file has 5 * 8 + 1 = 41 bytes.
  if (!damagedFirst) db.AddRecord(0, {Text("one"), {0}});
  db.AddRecord(1, {Text("del"), {0}})
      .AddRecord(0, {Text("bad"), {1}})
      .AddRecord(0, {Text("two"), {0}})
      .AddRecord(0, {Text("bad2"), {2}})
      .AddRecord(0, {Text("tri"), {0}})
      .AddRaw({0x1A});
  return db;
}

TEST_F(CliTest, SkipDamagedGoesOnAfterEachRecordThatCannotBeReadAndSaysWhere) {
  // Records of 4 + 1 + 3 = 8 bytes.
  const std::string dbs = Install(DamagedInTheMiddle(false), "HURT");
  const std::string data = dir_.string() + "/HURT.dbm";

  // Without the option the reading stops at the first damaged record: one is delivered, the
  // deleted one is passed over in silence, and the two good records further on are lost to the
  // output.
  ChildRun stops = De4({"csv", dbs});
  EXPECT_EQ(stops.exitCode, 6);
  EXPECT_EQ(stops.out, "NAME,PICK\r\none,\r\n");
  EXPECT_NE(stops.err.find("reading stopped at byte 16 of " + data), std::string::npos)
      << stops.err;

  const fs::path out = dir_ / "rescued.csv";
  ChildRun rescued = De4({"csv", dbs, "--skip-damaged", "-o", out.string()});
  EXPECT_EQ(rescued.exitCode, 6);
  // What was delivered is written, also with exit 6.
  EXPECT_EQ(ReadText(out), "NAME,PICK\r\none,\r\ntwo,\r\ntri,\r\n");
  // The damaged records are named in the order they are met, before the count, and their total
  // comes last. The slots at bytes 0, 24 and 40 give the 3 records delivered.
  EXPECT_EQ(rescued.err,
            "de4: warning: " + dbs + ": passed over a damaged record at byte 16 of " + data +
                " (8 bytes)\n"
                "de4: warning: " + dbs + ": passed over a damaged record at byte 32 of " + data +
                " (8 bytes)\n"
                "de4: " + dbs + ": 3 records delivered from " + data +
                "; texts converted from cp437 to UTF-8\n"
                "de4: warning: " + dbs + ": 2 damaged record(s) passed over\n");

  ChildRun info = De4({"info", dbs, "--skip-damaged"});
  EXPECT_EQ(info.exitCode, 6);
  // Deleted and damaged records are counted apart: the slot at byte 8 is the deleted one, those at
  // 16 and 32 the damaged ones.
  EXPECT_NE(info.out.find("deleted:        1 passed over\ndamaged:        2 passed over\n"),
            std::string::npos)
      << info.out;

  // Before any record was read its length is not known: nothing to skip by.
  const std::string first = Install(DamagedInTheMiddle(true), "FIRST");
  // The deleted record at byte 0 does not make the length known: the reading still stops at byte
  // 8.
  ChildRun unknown = De4({"json", "--lines", first, "--skip-damaged"});
  EXPECT_EQ(unknown.exitCode, 6);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("reading stopped at byte 8 of " + dir_.string() +
                             "/FIRST.dbm (41 bytes), before the end of the data: the record "
                             "there could not be read, and its length is not known yet"),
            std::string::npos)
      << unknown.err;
}

// All three spellings choose field 2, NAME, and the first record. Options stand on either side of
// the command and the path, and values come after a space or after an equals sign.
TEST_F(CliTest, OptionsMayComeBeforeOrAfterTheCommandAndItsFile) {
  const std::string S = "samples/CUSTOMER.DBS";
  const std::vector<std::vector<std::string>> orders = {
      {"--limit", "1", "-q", "tsv", S, "--columns", "2"},
      {"tsv", "--limit", "1", S, "-q", "--columns", "NAME"},
      {"tsv", S, "--columns=name", "--limit=1", "--quiet"},
  };
  for (const auto &arguments : orders) {
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "NAME\nAnn Smith\n");
    EXPECT_EQ(run.err, "");
  }
}

// Covers unknown words, options that a command does not take, options that exclude each other and
// values that cannot be read. All of them have to be refused before anything reaches stdout.
TEST_F(CliTest, CommandLinesThatCannotBeFollowedAreRefusedWithExitCode2) {
  const std::string S = "samples/CUSTOMER.DBS";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  std::vector<Case> cases = {
      {{"frob", S}, "unknown command 'frob'"},
      {{"csv", S, "--bogus"}, "unknown option --bogus"},
      {{"csv", S, S}, "csv with 2 forms needs --output-dir DIR (one file per form)"},
      {{"show", "samples", "samples"}, "show with 2 forms needs --output-dir DIR"},
      {{"csv", S, "-o", "x.csv", "--output-dir", "out"}, "-o names one output, --output-dir"},
      {{"info", S, S, "--data", "samples/CUSTOMER.dbm"},
       "--data names the data file of one FILE.DBS, not of several"},
      {{"list", S, "--keep-going"}, "--keep-going is not an option of list"},
      {{"sqlite", S, "-o", "x.db", "--output-dir", "out"},
       "--output-dir is not an option of sqlite"},
      {{"csv", S, "--columns", "NAME,NOPE"}, "--columns: no field is called 'NOPE'"},
      {{"csv", S, "--columns", "15"}, "--columns: there is no field 15 (the file has 14)"},
      {{"csv", S, "--limit", "ten"}, "--limit takes a number of records, not 'ten'"},
      {{"csv", S, "--delimiter", "::"}, "--delimiter takes one character"},
      {{"json", S, "--delimiter", ";"}, "--delimiter is not an option of json"},
      {{"json", S, "--encoding", "raw"}, "--encoding raw hands over the stored bytes, but JSON "
                                        "texts must be UTF-8"},
      {{"sqlite", S, "-o", "x.db", "--encoding", "raw"},
       "--encoding raw hands over the stored bytes, but SQLite texts must be UTF-8"},
      {{"sqlite", S, S, "-o", "x.db", "--table", "T"}, "--table names the table of one FILE.DBS"},
      {{"sqlite", S}, "sqlite needs -o OUT.db"},
      {{"sqlite", S, "--busy-timeout", "soon", "-o", "x.db"},
       "--busy-timeout takes a number of milliseconds, not 'soon'"},
      {{"sqlite", S, "-o", "-"}, "sqlite writes a database file, not standard output"},
  };
  // A missing value's text is written unquoted: none that would split or
  // add a field or a row.
  const char *kNullRefused = "--null cannot hold the delimiter, a quote or a line break";
  // Each of these holds at least one of the four characters that give a CSV line its shape: the
  // default comma, the quote, CR and LF.
  for (const char *text : {"x,y", "a\"b", "a\rb", "a\nb", ",", "\r\n"})
    cases.push_back({{"csv", S, "--null", text}, kNullRefused});
  // The delimiter in force is what counts, so the semicolon is refused here, and the comma is
  // accepted in the last run.
  cases.push_back({{"csv", S, "--delimiter", ";", "--null", "x;y"}, kNullRefused});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    // Five characters for "de4: " and then the length of the expected text; whatever follows it in
    // the message is left open.
    EXPECT_EQ(run.err.substr(0, 5 + c.message.size()), "de4: " + c.message) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A text that holds none of them goes through, the comma too when it is
  // not the delimiter.
  ChildRun run = De4({"csv", S, "--delimiter", ";", "--null", "x,y", "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// The help of a command and of de4 itself, the two lines of --version, and the places where a de4
// without its module looks for one.
TEST_F(CliTest, HelpVersionAndTheModuleSearch) {
  for (const char *command : {"info", "fields", "show", "csv", "tsv", "json", "sqlite"}) {
    ChildRun help = De4({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: de4 ") + command + " ", 0), 0u) << help.out;
  }
  ChildRun help = De4({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("exit codes:"), std::string::npos);

  ChildRun version = De4({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  const std::string module = fs::path(DE4_CLI).parent_path() / DE4_MODULE_FILE_NAME;
  // Everything before ", built " has to match exactly, and the module named has to be the one
  // beside the program, not one from the install directory.
  EXPECT_EQ(version.out.substr(0, version.out.find(", built ")),
            "de4 " DE4_EXPECTED_VERSION "\nfilter " + module);
  // A build time has no fixed value, so its form is tested: month, day with a blank or a digit in
  // front, year, and the time of day up to the end of the output.
  EXPECT_TRUE(std::regex_search(version.out,
                                std::regex(", built [A-Z][a-z]{2} [ 0-9]\\d \\d{4} "
                                           "\\d\\d:\\d\\d:\\d\\d\n$")))
      << version.out;

  // A de4 with no module next to it says where it looked.
  fs::copy_file(DE4_CLI, dir_ / "de4");
  ChildRun alone = De4Program((dir_ / "de4").string(), {"csv", "samples/CUSTOMER.DBS"});
  EXPECT_EQ(alone.exitCode, 1);
  // The program's own directory is the first place tried. The reason after the colon comes from
  // the system's loader, so the comparison ends before it.
  EXPECT_EQ(alone.err.rfind("de4: no filter module could be loaded (cannot load the filter " +
                                (dir_ / DE4_MODULE_FILE_NAME).string() + ": ",
                            0),
            0u)
      << alone.err;
  // The second place is the install directory, so a user sees both paths in one message.
  EXPECT_NE(alone.err.find("cannot load the filter " DE4_INSTALL_LIBDIR "/" DE4_MODULE_FILE_NAME),
            std::string::npos)
      << alone.err;
}


namespace {

// `utf8` in the code page `encoding`, as a DOS program would have stored it.
Bytes Encoded(const std::string &utf8, const char *encoding) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(encoding, "UTF-8");
  // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
  // that returns one. The failure value of iconv_open is -1 cast to its handle type, not a null
  // pointer.
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  // More than enough room: the code pages used here have one byte for a character, and UTF-8 has
  // at least one.
  std::string out(utf8.size() * 4 + 8, '\0');
  // iconv takes a pointer to non-const text, though it moves the pointer and does not write to the
  // text.
  char *in = const_cast<char *>(utf8.data());
  std::size_t inLeft = utf8.size();
  char *to = out.data();
  std::size_t toLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1))
      << utf8 << " in " << encoding;
  iconv_close(cd);
  // iconv has moved the pointer to one past the last byte written, so the distance from the start
  // is the length. The rest of the buffer is cut off.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return Bytes(out.begin(), out.end());
}

// Two text fields of 30 characters, one record for each pair of texts.
DatabaseBuilder TextsIn(const char *encoding, const std::vector<std::string> &texts) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "PLACE", .kind = 1, .displayLength = 30, .width = 30});
  // Takes the texts two at a time, so six texts give three records. The condition i + 1 < size
  // leaves out a last text without a partner.
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    db.AddRecord(0, {Encoded(texts[i], encoding), Encoded(texts[i + 1], encoding)});
  db.AddRaw({0x1A});
  return db;
}

// The name serves twice, as the name of the database's files and as the trace of a failing case,
// so it has to be fit for a file name.
struct CodePageCase {
  const char *name;
  const char *encoding;  // the one the texts were written in
  std::vector<std::string> texts;
};

// The Cyrillic case has to stay first: the test of --encoding auto takes entry 0 and looks for
// cp866 and for words of its texts. The first text of a case is also the one that the ranking's
// sample is compared with.
const CodePageCase kCodePageCases[] = {
    {"Cyrillic", "cp866",
     {"Иванов Пётр", "Москва, улица Ленина", "Смирнова Ольга", "Санкт-Петербург",
      "Кузнецов Сергей", "Новосибирск"}},
    {"Greek", "cp737",
     {"Παπαδόπουλος Γιώργος", "Αθήνα", "Κωνσταντίνου Μαρία", "Θεσσαλονίκη",
      "Νικολάου Ελένη", "Πάτρα"}},
    {"CentralEuropean", "cp852",
     {"Zażółć gęślą jaźń", "Łódź", "Příliš žluťoučký kůň", "Kraków, ulica Świętego Jana",
      "Dvořák Antonín", "Brno"}},
    {"Western", "cp850",
     {"Conceição Ângela", "São Paulo", "Ærø Øresund", "Île-de-France", "Müller Jürgen",
      "Zürich"}},
    {"BoxDrawing", "cp437",
     {"╒══════════╕", "Café Müller", "│ Total    │", "Zürich", "╘══════════╛", "München"}},
};

}  // namespace

// The right code page has to come first with a clear lead. Candidates that turn the bytes into
// other characters must score lower, while one marked same_as reads them alike and is left out of
// that comparison.
TEST_F(CliTest, EncodingsRanksTheCodePageThatWroteTheTextsFirst) {
  for (const CodePageCase &c : kCodePageCases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(TextsIn(c.encoding, c.texts), c.name);
    ChildRun run = De4({"encodings", dbs, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json ranking = nlohmann::json::parse(run.out);
    ASSERT_GE(ranking.size(), 21u);
    EXPECT_EQ(ranking[0]["encoding"], c.encoding) << run.out;
    // Better than every candidate that reads the texts otherwise.
    for (std::size_t i = 1; i < ranking.size(); ++i) {
      if (ranking[i]["same_as"].is_null()) {
        EXPECT_LT(ranking[i]["score"].get<int>(), ranking[0]["score"].get<int>()) << run.out;
      }
    }
    EXPECT_FALSE(ranking[0]["plain_ascii"].get<bool>());
    // The first candidate reads the texts as they were written.
    EXPECT_EQ(ranking[0]["sample"][0].get<std::string>(), c.texts[0]);
    // The list goes from the best score to the worst, and neighbours may be equal.
    for (std::size_t i = 1; i < ranking.size(); ++i)
      EXPECT_LE(ranking[i]["score"].get<int>(), ranking[i - 1]["score"].get<int>());

    // The text form: the name first, then the score and the texts.
    ChildRun text = De4({"encodings", dbs});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.rfind(std::string(c.encoding) + " ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find(c.texts[0]), std::string::npos) << text.out;
    // One line for each candidate of the JSON form, which also means that no sample text breaks
    // its line.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'),
              static_cast<long>(ranking.size()));
  }
}

TEST_F(CliTest, EncodingsSaysWhenTheTextsArePlainAsciiOrReadAlike) {
  const std::string ascii = Install(TextsIn("ASCII", {"Smith", "Boston", "Jones", "Leeds"}), "ASCII");
  ChildRun run = De4({"encodings", ascii});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // ASCII bytes mean the same in the code pages ranked, so all reach the same score. The first
  // shows the texts, field names included, and the next says whose reading it shares and does not
  // repeat them.
  EXPECT_EQ(run.out.rfind("cp437    100  NAME | PLACE | Smith | Boston\ncp737    100  (reads as cp437)\n", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "de4: " + ascii +
                         ": the texts are plain ASCII: every code page reads them alike\n");
  ChildRun json = De4({"encodings", ascii, "--json", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // -q silences the remark about plain ASCII; the JSON still tells it in plain_ascii.
  EXPECT_EQ(json.err, "");
  EXPECT_TRUE(nlohmann::json::parse(json.out)[0]["plain_ascii"].get<bool>());

  // ü and é are the same bytes in cp437 and cp850.
  const std::string alike = Install(TextsIn("cp437", {"Müller", "Café"}), "ALIKE");
  ChildRun both = De4({"encodings", alike});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // The texts are not ASCII here, yet two code pages agree on every byte in them. The remark on
  // stderr then names the candidates that cannot be told apart by these texts.
  EXPECT_NE(both.out.find("\ncp850    100  (reads as cp437)\n"), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("cp850"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find(" the texts exactly as cp437 does\n"), std::string::npos) << both.err;
}

TEST_F(CliTest, EncodingAutoReadsWithTheFirstCandidateAndNamesIt) {
  const CodePageCase &russian = kCodePageCases[0];
  const std::string dbs = Install(TextsIn(russian.encoding, russian.texts), "RU");
  ChildRun autoRun = De4({"csv", dbs, "--encoding", "auto"});
  ChildRun given = De4({"csv", dbs, "--encoding", "cp866"});
  ASSERT_EQ(autoRun.exitCode, 0) << autoRun.err;
  // auto chooses the code page and changes nothing else: the output is the same as with cp866
  // given by hand.
  EXPECT_EQ(autoRun.out, given.out);
  EXPECT_NE(autoRun.out.find("Иванов Пётр"), std::string::npos);
  // The line has to be the first on stderr. The score is left open, and so is the list of close
  // candidates, which may be missing.
  EXPECT_TRUE(std::regex_search(autoRun.err,
                                std::regex("^de4: --encoding auto: cp866 \\(score [0-9]+ of "
                                           "100\\)(; close: .*)?\n")))
      << autoRun.err;
  EXPECT_NE(autoRun.err.find("texts converted from cp866 to UTF-8"), std::string::npos);
  // Quiet: no word of it.
  ChildRun quiet = De4({"-q", "json", dbs, "--encoding", "auto"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(quiet.out.find("Москва"), std::string::npos);
}

// The hint lists columns that go out as stored bytes or stored date texts although an option could
// type them. A column that is typed, left out by --columns or set by --type is not in it, and an
// empty list gives no hint. In the third case field 9 is BALANCE, which --type 9=hex keeps as it
// is by choice, so the numbers drop out of the hint.
TEST_F(CliTest, AHintNamesTheColumnsLeftAsStoredOnStderrOnly) {
  const std::string S = "samples/CUSTOMER.DBS";
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *hint;  // null: none
  } cases[] = {
      {"numbers and dates", {"json", S},
       "de4: samples/CUSTOMER.DBS: written as stored: BALANCE, DISCOUNT (--numbers ieee gives "
       "numbers); SINCE, CALL AT (--dates iso gives dates and times)\n"},
      {"dates typed", {"csv", S, "--dates", "iso"},
       "de4: samples/CUSTOMER.DBS: written as stored: BALANCE, DISCOUNT (--numbers ieee gives "
       "numbers)\n"},
      {"numbers typed, one kept by choice", {"tsv", S, "--numbers", "ieee", "--type", "9=hex"},
       "de4: samples/CUSTOMER.DBS: written as stored: SINCE, CALL AT (--dates iso gives dates "
       "and times)\n"},
      {"everything typed", {"csv", S, "--numbers", "ieee", "--dates", "iso"}, nullptr},
      {"quiet", {"csv", S, "-q"}, nullptr},
      {"columns without either", {"csv", S, "--columns", "NAME"}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::size_t at = run.err.find("written as stored");
    if (c.hint == nullptr) {
      EXPECT_EQ(at, std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
    }
    // The hint must stay out of the data, which may be piped into another program.
    EXPECT_EQ(run.out.find("written as stored"), std::string::npos);
  }
}

TEST_F(CliTest, TrimAndBlankNullChangeOnlyTheTextsTheyAreFor) {
  // The sample's REGION is padded ("NE "), one PHONE ends in spaces, two
  // NOTES are empty texts, one REGION is missing.
  const std::vector<std::string> chosen = {"csv", "samples/CUSTOMER.DBS", "-q", "--columns",
                                           "REGION,PHONE,NOTES", "--line-end", "lf"};
  struct Case {
    const char *name;
    std::vector<std::string> flags;
    const char *csv;
  } cases[] = {
      {"as stored", {},
       "REGION,PHONE,NOTES\nNE ,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -    ,\"\"\nW  ,(555)-765-4321,Prefers e-mail; tab\tinside\n"
       "EU ,(555)-000-1111,\"\"\n"},
      {"trim: trailing spaces only", {"--trim"},
       "REGION,PHONE,NOTES\nNE,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -,\"\"\nW,(555)-765-4321,Prefers e-mail; tab\tinside\nEU,(555)-000-1111,\"\"\n"},
      {"blank-null: the empty texts go missing, padding stays", {"--blank-null"},
       "REGION,PHONE,NOTES\nNE ,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -    ,\nW  ,(555)-765-4321,Prefers e-mail; tab\tinside\nEU ,(555)-000-1111,\n"},
  };
  // The same records three times. --trim turns "NE " into "NE" and "(555)-9  -    " into "(555)-9
  // -", where the spaces inside stay. --blank-null turns the quoted empty NOTES into nothing and
  // leaves the padding. The REGION that was missing from the start is empty in all three.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = chosen;
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.csv);
  }
  ChildRun json = De4({"json", "samples/CUSTOMER.DBS", "--trim", "--blank-null", "--lines",
                       "--columns", "REGION,NOTES", "--limit", "2", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Both flags together, in the second record: REGION was missing already, and NOTES becomes null
  // because its text is empty.
  EXPECT_EQ(json.out,
            "{\"REGION\": \"NE\", \"NOTES\": \"Pays \\\"on time\\\", mostly\"}\n"
            "{\"REGION\": null, \"NOTES\": null}\n");
  // Trimming needs characters and raw hands over bytes, so the two together are refused as a wrong
  // command line.
  EXPECT_EQ(De4({"csv", "samples/CUSTOMER.DBS", "--trim", "--encoding", "raw"}).exitCode, 2);
}

TEST_F(CliTest, TypeSetsOneColumnOverTheSurveyAndTheFlags) {
  const std::string S = "samples/CUSTOMER.DBS";
  // SINCE holds dates, CALL AT times: --dates iso types both, unless
  // --type keeps one a text; a single number typed without --numbers.
  ChildRun schema = De4({"sql", "--schema-only", S, "--dates", "iso", "--type", "SINCE=text",
                         "--type", "BALANCE=number", "--type", "1=text"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  EXPECT_NE(schema.out.find("\"CUST NO\" text,"), std::string::npos) << schema.out;
  // --type BALANCE=number types this one column. DISCOUNT, a stored number too, stays bytea
  // because --numbers was not given.
  EXPECT_NE(schema.out.find("\"BALANCE\" double precision,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"DISCOUNT\" bytea,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"SINCE\" text,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"CALL AT\" time"), std::string::npos) << schema.out;

  // A text typed as a date without the flag; its misfits as with the flag.
  ChildRun dates = De4({"csv", S, "--type", "since=date", "--columns", "SINCE,NAME"});
  ASSERT_EQ(dates.exitCode, 0) << dates.err;
  // The header "SINCE,NAME" and its CRLF take 12 characters, so the search from 12 finds the end
  // of the first record, and the 2 keeps that CRLF in the comparison.
  EXPECT_EQ(dates.out.substr(0, dates.out.find("\r\n", 12) + 2),
            "SINCE,NAME\r\n1989-03-15,Ann Smith\r\n");
  ChildRun misfit = De4({"csv", S, "--type", "NAME=date", "--columns", "NAME"});
  // A text that is no date does not stop the run: it is reported and the exit code becomes 6. With
  // --strict below, the same misfit ends the run with exit code 1.
  EXPECT_EQ(misfit.exitCode, 6) << misfit.err;
  EXPECT_NE(misfit.err.find("field \"NAME\": \"Ann Smith\" is not a date (mdy)"),
            std::string::npos)
      << misfit.err;
  ChildRun strict = De4({"csv", S, "--type", "NAME=date", "--strict"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;

  // Pairings a field cannot take, and names that are no field.
  for (const std::vector<std::string> &bad : std::vector<std::vector<std::string>>{
           {"--type", "NAME=number"},
           {"--type", "BALANCE=date"},
           {"--type", "CUST NO=hex"},
           {"--type", "NAME=float"},
           {"--type", "NAME"},
           {"--type", "NOSUCH=text"},
           {"--type", "99=text"}}) {
    // The cases are a text as a number, a number as a date, an integer as hex, a type that does
    // not exist, a missing type, and a name and a number that belong to no field.
    std::vector<std::string> arguments = {"csv", S};
    arguments.insert(arguments.end(), bad.begin(), bad.end());
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 2) << bad[1] << ": " << run.err;
    EXPECT_EQ(run.out, "") << bad[1];
  }
}

TEST_F(CliTest, SnakeNamesInSqliteJsonAndTheCsvHeader) {
  const std::string db = (dir_ / "snake.db").string();
  ChildRun run = De4({"sqlite", "samples/CUSTOMER.DBS", "-o", db, "--names", "snake"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Sql sql(db);
  // --names applies to the table as well as to its columns: CUSTOMER becomes customer.
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), std::vector<std::string>{"customer"});
  EXPECT_EQ(sql.Rows("SELECT group_concat(name, ',') FROM pragma_table_info('customer')"),
            std::vector<std::string>{"cust_no,name,phone,tax_id,postcode,region,visits,points,"
                                     "balance,discount,since,call_at,status,notes"});
  EXPECT_EQ(sql.Rows("SELECT cust_no, name FROM customer LIMIT 1"),
            std::vector<std::string>{"1001|Ann Smith"});

  // The rule's edges: runs of other characters, both ends, a leading
  // digit, letters beyond ASCII, nothing left, and a collision.
  DatabaseBuilder names;
  // The first name becomes order_date: a run of other characters turns into one underscore, and
  // those at the ends go. "1st" gets an underscore in front, the byte 8E is Ä and becomes ä,
  // "#--#" leaves nothing and takes its position, field4, and "ORDER DATE" meets the first name
  // again and becomes order_date_2.
  names.Field({.name = "  Order  Date--", .kind = 1, .width = 4})
      .Field({.name = "1st", .kind = 1, .width = 4})
      .Field({.name = "\x8E" "RGER", .kind = 1, .width = 4})  // cp437
      .Field({.name = "#--#", .kind = 1, .width = 4})
      .Field({.name = "ORDER DATE", .kind = 1, .width = 4});
  names.AddRecord(0, {Text("a"), Text("b"), Text("c"), Text("d"), Text("e")}).AddRaw({0x1A});
  const std::string dbs = Install(names, "Odd Names");
  ChildRun json = De4({"json", "--lines", dbs, "--names", "snake"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"order_date\": \"a\", \"_1st\": \"b\", \"ärger\": \"c\", \"field4\": \"d\", "
            "\"order_date_2\": \"e\"}\n");
  ChildRun csv = De4({"csv", dbs, "--names", "lower", "--line-end", "lf"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // lower changes the case and nothing else, so spaces, dashes and the leading digit stay. The
  // first and the last name still differ in their spaces and dashes, so neither needs a suffix.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
            "  order  date--,1st,ärger,#--#,order date\n");
  const std::string db2 = (dir_ / "odd.db").string();
  ChildRun table = De4({"sqlite", dbs, "-o", db2, "--names", "snake"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The table's name comes from the file's name, "Odd Names", by the same rule as the columns.
  EXPECT_EQ(Sql(db2).Rows("SELECT name FROM sqlite_master"),
            std::vector<std::string>{"odd_names"});
}

TEST_F(CliTest, CsvForSpreadsheetsHasAByteOrderMarkAndItsLineEnd) {
  const std::string dbs = Install(NullAndEmptyDatabase(), "BLANKS");
  ChildRun bom = De4({"csv", dbs, "--bom"});
  ASSERT_EQ(bom.exitCode, 0) << bom.err;
  // EF BB BF is the byte order mark in UTF-8. It stands once, before the header, and the quoting
  // and the CRLF are those of a CSV without it.
  EXPECT_EQ(bom.out, "\xEF\xBB\xBFTEXT,PLAIN\r\n\"\",\r\nx,abc\r\n");
  ChildRun lf = De4({"csv", dbs, "--bom", "--no-header", "--line-end", "lf"});
  ASSERT_EQ(lf.exitCode, 0) << lf.err;
  // Without a header the mark comes right before the first record, so it belongs to the file and
  // not to the header line.
  EXPECT_EQ(lf.out, "\xEF\xBB\xBF\"\",\nx,abc\n");
  EXPECT_EQ(De4({"csv", dbs, "--line-end", "cr"}).exitCode, 2);
  // The mark says that UTF-8 follows, which raw bytes need not be, so the two are refused
  // together.
  EXPECT_EQ(De4({"csv", dbs, "--bom", "--encoding", "raw"}).exitCode, 2);
  EXPECT_EQ(De4({"tsv", dbs, "--bom"}).exitCode, 2);
}

#endif
