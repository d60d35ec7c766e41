// Runs the built de4 program, as a user does, on the bundled sample and on
// small databases written for the case at hand.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/database_builder.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// What one run of the program left behind. exitCode stays -1 if it could not be started by fork or
// was ended by a signal; a real exit code is 0 to 255, so the two cannot be confused.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The bytes of a file, line ends untouched. A file that cannot be opened reads as the empty text
// and reports no failure here.
std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const fs::path &path, const Bytes &bytes) {
  // Truncates, so a test can install a second database under a name it used before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a new directory for its databases, its output files and the captured stdout and
// stderr, and the directory goes when the test ends.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the string must be writable, and afterwards it holds
    // the real name.
    std::string pattern = (fs::temp_directory_path() / "de4-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // de4 with `arguments`, started in `workingDir` (default: the source
  // tree, so that samples/CUSTOMER.DBS names the bundled sample).
  Outcome De4(const std::vector<std::string> &arguments,
          const fs::path &workingDir = DE4_SOURCE_ROOT) {
    // Output goes to files and not to pipes: nobody reads until the child has ended, and a full
    // pipe would block it. The next run overwrites both files, which is why their contents are
    // copied into the Outcome.
    const fs::path outFile = dir_ / "stdout";
    const fs::path errFile = dir_ / "stderr";
    pid_t child = fork();
    if (child == 0) {
      // Opened before chdir, so that a relative path would still be taken from the parent's
      // directory.
      int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(workingDir.c_str()) != 0)
        _exit(127);
      std::vector<char *> argv;
      std::string program = DE4_CLI;
      argv.push_back(program.data());
      // execv wants pointers to writable characters. They point into these copies, so the vector
      // must not grow once the first pointer is taken.
      std::vector<std::string> copies = arguments;
      for (std::string &a : copies) argv.push_back(a.data());
      // execv finds the end of the arguments by this null pointer.
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only if execv failed. _exit ends the child without running the exit handlers or
      // flushing the buffers it inherited from the test program; 127 is the shell's code for a
      // command that cannot be run.
      _exit(127);
    }
    Outcome run;
    int status = 0;
    // A failed fork returns -1 and is not waited for. WEXITSTATUS has a meaning only after a
    // normal exit.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
      run.exitCode = WEXITSTATUS(status);
    run.out = ReadAll(outFile);
    run.err = ReadAll(errFile);
    return run;
  }

  // Writes NAME.DBS and NAME.dbm into the test's directory; the path of
  // the definition file.
  std::string Install(const DatabaseBuilder &db, const std::string &name) {
    // The shared base name is what leads de4 from the definition to its data: given NAME.DBS it
    // tries NAME.dbm, then NAME.DBM.
    WriteAll(dir_ / (name + ".DBS"), db.Definition());
    WriteAll(dir_ / (name + ".dbm"), db.data);
    return (dir_ / (name + ".DBS")).string();
  }

  fs::path dir_;
};

std::string Golden(const std::string &name) {
  return ReadAll(fs::path(DE4_GOLDEN_DIR) / name);
}

// A small database with a text field and a plain formatted text field:
// the first never gives NULL (spaces give the empty text), the second
// gives NULL when its data holds a 0 byte.
DatabaseBuilder NullAndEmptyDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  // The first record puts the empty text and the NULL side by side, the second has ordinary values
  // in both columns. The last raw byte, a status of 16 or more, ends the data.
  db.AddRecord(0, {Text("    "), {0, 0, 0}})
      .AddRecord(0, {Text("x"), Text("abc")})
      .AddRaw({0x1A});
  return db;
}

// SQLite, for checking what de4 wrote.
class Sql {
 public:
  // Read-only, so a database de4 failed to write is an error here and is not created empty. EXPECT
  // is used because gtest's fatal assertions cannot stand in a constructor.
  explicit Sql(const fs::path &path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
  }
  // Closing needs every statement finalized first, which Rows does before it returns. SQLite also
  // wants a handle closed whose opening failed.
  ~Sql() { sqlite3_close(db_); }
  // Every row of `query`, its columns joined by '|'; NULL as "<null>".
  std::vector<std::string> Rows(const std::string &query) {
    std::vector<std::string> rows;
    sqlite3_stmt *statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, query.c_str(), -1, &statement, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db_);
    // After a failed prepare the statement is null: the loop is skipped, finalize does nothing,
    // and the caller sees no rows.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (c > 0) row += '|';
        // SQLite turns numbers into text here and returns a null pointer for NULL. The text lasts
        // only until the next step, so it is copied into the row.
        const unsigned char *text = sqlite3_column_text(statement, c);
        row += text != nullptr ? reinterpret_cast<const char *>(text) : "<null>";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3 *db_ = nullptr;
};

}  // namespace

TEST_F(CliTest, EveryCommandGivesExactlyTheGoldenOutputForTheSample) {
  const std::string out = (dir_ / "out").string();
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *golden;
    bool toFile;
  } cases[] = {
      {"fields", {"fields", "samples/CUSTOMER.DBS"}, "CUSTOMER.fields.txt", false},
      {"show", {"show", "samples/CUSTOMER.DBS"}, "CUSTOMER.show.txt", false},
      {"csv to stdout", {"csv", "samples/CUSTOMER.DBS"}, "CUSTOMER.csv", false},
      {"csv to a file", {"csv", "samples/CUSTOMER.DBS", "-o", out}, "CUSTOMER.csv", true},
      {"json to stdout", {"json", "samples/CUSTOMER.DBS"}, "CUSTOMER.json", false},
      {"json to a file", {"--encoding", "cp437", "json", "samples/CUSTOMER.DBS", "-o", out},
       "CUSTOMER.json", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cases with -o share one path; an output left by the case before must not pass for this
    // one's.
    fs::remove(out);
    Outcome run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The same golden file serves stdout and -o, so both ways must give identical bytes.
    EXPECT_EQ(c.toFile ? ReadAll(out) : run.out, Golden(c.golden));
    if (c.toFile) {
      EXPECT_EQ(run.out, "");
    }
    // fields reads no records, so it has nothing to count.
    EXPECT_EQ(run.err, c.arguments[0] == "fields"
                           ? ""
                           : "de4: samples/CUSTOMER.DBS: 4 records delivered from "
                             "samples/CUSTOMER.dbm; texts converted from cp437 to "
                             "UTF-8\n");
  }
}

TEST_F(CliTest, NullAndTheEmptyTextStayApartInEveryOutput) {
  const std::string dbs = Install(NullAndEmptyDatabase(), "BLANKS");

  Outcome csv = De4({"csv", dbs});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // The empty text is written as a pair of quotes and NULL as nothing between the comma and the
  // line end; without the quotes the two would look alike.
  EXPECT_EQ(csv.out, "TEXT,PLAIN\r\n\"\",\r\nx,abc\r\n");

  Outcome json = De4({"json", dbs});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"TEXT\": \"\", \"PLAIN\": null},\n"
            "  {\"TEXT\": \"x\", \"PLAIN\": \"abc\"}\n]\n");

  Outcome show = De4({"show", dbs});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, "TEXT  PLAIN\n----  -----\n\"\"    NULL\nx     abc\n");

  const fs::path db = dir_ / "blanks.db";
  Outcome sqlite = De4({"sqlite", dbs, "-o", db.string()});
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  Sql sql(db);
  // typeof tells the two apart directly: the empty text is of type text with length 0, while the 0
  // bytes of PLAIN arrive as null.
  EXPECT_EQ(sql.Rows("SELECT typeof(TEXT), length(TEXT), typeof(PLAIN) "
                     "FROM BLANKS ORDER BY rowid"),
            (std::vector<std::string>{"text|0|null", "text|1|text"}));
}

TEST_F(CliTest, SqliteExportOfTheSampleKeepsEachValueTypeAndCanBeReplaced) {
  const fs::path db = dir_ / "customer.db";
  // The first pass creates the file, the second writes over it with --replace; the queries below
  // see the result of the second.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<std::string> arguments = {"sqlite", "samples/CUSTOMER.DBS", "-o", db.string()};
    if (pass == 2) arguments.push_back("--replace");
    Outcome run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
  }
  Sql sql(db);
  // One row means one table and no index or other object, also after the replacement.
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"),
            (std::vector<std::string>{"CUSTOMER"}));
  // BALANCE and DISCOUNT are BLOB because their stored bytes are handed over undecoded.
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('CUSTOMER') "
                     "WHERE name IN ('CUST NO', 'NAME', 'BALANCE', 'DISCOUNT')"),
            (std::vector<std::string>{"CUST NO|INTEGER", "NAME|TEXT",
                                      "BALANCE|BLOB", "DISCOUNT|BLOB"}));
  // The hex columns show little-endian IEEE bytes as stored: 1875.5 is 409D4E0000000000 and
  // appears as 00000000004E9D40. The lowest signed value of a field's width means missing, so 0x80
  // in VISITS and 0x80000000 in POINTS come out as NULL, as does selector 0 in STATUS. Notes of
  // nothing but spaces stay a text of length 0.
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

TEST_F(CliTest, SqliteExportTakesAnyFieldAndFileNameAsOneIdentifier) {
  DatabaseBuilder db;
  // The names hold the characters SQL quotes with, a statement of their own, a repeat that differs
  // in case only, and no name at all.
  db.Field({.name = "A\"B", .kind = 1, .width = 8})
      .Field({.name = "C]D", .kind = 1, .width = 8})
      .Field({.name = "x); DROP TABLE t; --", .kind = 1, .width = 8})
      .Field({.name = "[E'F]", .kind = 3, .width = 2})
      .Field({.name = "a\"b", .kind = 1, .width = 8})  // same as A"B to SQL
      .Field({.name = "", .kind = 1, .width = 8});
  db.AddRecord(0, {Text("it's"), Text("\"q\""), Text("'); --"), Le16(7),
                   Text("dup"), Text("anon")})
      .AddRaw({0x1A});
  // The table is named after the file, so the file name carries quotes and a bracket too.
  const std::string dbs = Install(db, "Q'T\"]X");

  const fs::path out = dir_ / "odd.db";
  Outcome run = De4({"sqlite", dbs, "-o", out.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Sql sql(out);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master WHERE type = 'table'"),
            (std::vector<std::string>{"Q'T\"]X"}));
  // Inside a string literal the single quote is doubled. The fifth field folds to the same name as
  // the first and becomes a"b_2; the empty one is sixth, hence field6.
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('Q''T\"]X')"),
            (std::vector<std::string>{"A\"B|TEXT", "C]D|TEXT",
                                      "x); DROP TABLE t; --|TEXT", "[E'F]|INTEGER",
                                      "a\"b_2|TEXT", "field6|TEXT"}));
  // The same table as a quoted identifier: here it is the double quote that is doubled, and the
  // single one stays.
  EXPECT_EQ(sql.Rows("SELECT * FROM \"Q'T\"\"]X\""),
            (std::vector<std::string>{"it's|\"q\"|'); --|7|dup|anon"}));

  // The same names key the JSON objects.
  Outcome json = De4({"json", dbs});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "[\n  {\"A\\\"B\": \"it's\", \"C]D\": \"\\\"q\\\"\", "
            "\"x); DROP TABLE t; --\": \"'); --\", \"[E'F]\": 7, "
            "\"a\\\"b_2\": \"dup\", \"field6\": \"anon\"}\n]\n");
}

TEST_F(CliTest, DocumentsThatCannotBeOpenedGiveAClearMessageAndExitCode) {
  const fs::path sample = fs::path(DE4_SOURCE_ROOT) / "samples";
  // Only the definition is copied, so the search for the data file has to fail.
  fs::copy_file(sample / "CUSTOMER.DBS", dir_ / "NODATA.DBS");
  // Both files exist, so the definition is what gets refused and not a missing data file.
  WriteAll(dir_ / "EMPTY.DBS", {});
  WriteAll(dir_ / "EMPTY.dbm", {});
  Bytes definition;
  {
    std::ifstream in(sample / "CUSTOMER.DBS", std::ios::binary);
    definition.assign(std::istreambuf_iterator<char>(in), {});
  }
  definition.resize(60);  // ends inside the descriptor table
  WriteAll(dir_ / "CUT.DBS", definition);
  // The data file is whole; the fault lies in the definition alone.
  fs::copy_file(sample / "CUSTOMER.dbm", dir_ / "CUT.dbm");

  const std::string d = dir_.string();
  // The filter's results -5, -3 and -2 become exit codes 5, 3 and 4. Code 1 is for a definition or
  // filter that cannot be opened or loaded, 2 for a command line de4 does not accept.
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
    Outcome run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the beginning is compared, since what follows, such as the loader's own reason, can
    // differ between systems.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CliTest, AReadThatStopsBeforeTheEndOfTheDataSaysWhereAndExitsNonzero) {
  // Record length: 4 + 2 + 3 = 9 bytes.
  DatabaseBuilder cut;
  cut.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  // The deleted record in the middle is not delivered but still takes its 9 bytes, so the third
  // begins at byte 18.
  cut.AddRecord(0, {Text("one"), Le16(1)})
      .AddRecord(1, {Text("del"), Le16(2)})
      .AddRecord(0, {Text("two"), Le16(3)});
  cut.data.resize(22);  // the third record is cut short at 4 of its 9 bytes

  // A date field shown in 10 characters cannot be decoded: every record
  // is abandoned after the text before it was handed over.  One record of
  // 4 + 6 + 3 bytes and the end marker.
  DatabaseBuilder undecodable;
  // DecodeDateTime accepts just the length of its ab/cd/ef text, 8 characters, and returns 1 for
  // this field. NAME was handed over by then, which is the one dropped value in the warning.
  undecodable.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "DAY", .kind = 4, .displayLength = 10, .width = 6});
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
    // Both cases use the name CUT, and the second database replaces the first.
    const std::string dbs = Install(*c.db, "CUT");
    Outcome run = De4({"csv", dbs});
    // Records before the stop are still written; code 6 tells a script that they are not all.
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, c.csv);
    std::string err = c.err;
    // The directory's name is known only at run time, so the expected text says DIR and receives
    // the path here.
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;)
      err.replace(at, 3, dir_.string());
    EXPECT_EQ(run.err, "de4: " + dbs + ": " + err);
  }
}

TEST_F(CliTest, EncodingRawHandsTheStoredBytesOver) {
  Outcome run = De4({"--encoding", "raw", "csv", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The line end in front ties the match to the start of a row. 0x81 is the code page 437 byte for
  // ü, unconverted.
  EXPECT_NE(run.out.find("\r\n1003,J\x81rgen M\x81ller,"), std::string::npos);
  EXPECT_NE(run.err.find("texts passed through as stored (encoding raw)"),
            std::string::npos);

  Outcome latin1 = De4({"--encoding", "latin1", "fields", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(latin1.exitCode, 0) << latin1.err;
  // Only the first line is compared: it names the encoding and counts the sample's 14 fields.
  EXPECT_EQ(latin1.out.substr(0, latin1.out.find('\n')),
            "samples/CUSTOMER.DBS: 14 fields, encoding latin1 (names converted to UTF-8)");
}

#endif
