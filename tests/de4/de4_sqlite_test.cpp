// de4 sqlite: the value types of the table, names that take any field or
// file name, every value that json --lines gives, tables that exist
// already, two files of one name, a full disk, folders and databases that
// may not be written, and a database that stays whole when the export is
// killed.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

TEST_F(CliTest, SqliteExportOfTheSampleKeepsEachValueTypeAndCanBeReplaced) {
  const fs::path db = dir_ / "customer.db";
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    // The values as stored: the typed ones are the survey's tests'.
    std::vector<std::string> arguments = {"sqlite",    "samples/CUSTOMER.DBS",
                                          "-o",        db.string(),
                                          "--names",   "as-is",
                                          "--dates",   "stored",
                                          "--numbers", "stored"};
    if (pass == 2) arguments.push_back("--replace");
    ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
  }
  Sql sql(db);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), (std::vector<std::string>{"CUSTOMER"}));
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('CUSTOMER') "
                     "WHERE name IN ('CUST NO', 'NAME', 'BALANCE', 'DISCOUNT')"),
            (std::vector<std::string>{"CUST NO|INTEGER", "NAME|TEXT", "BALANCE|BLOB",
                                      "DISCOUNT|BLOB"}));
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
  db.Field({.name = "A\"B", .kind = 1, .width = 8})
      .Field({.name = "C]D", .kind = 1, .width = 8})
      .Field({.name = "x); DROP TABLE t; --", .kind = 1, .width = 8})
      .Field({.name = "[E'F]", .kind = 3, .width = 2})
      .Field({.name = "a\"b", .kind = 1, .width = 8})  // same as A"B to SQL
      .Field({.name = "", .kind = 1, .width = 8});
  db.AddRecord(0, {Text("it's"), Text("\"q\""), Text("'); --"), Le16(7), Text("dup"), Text("anon")})
      .AddRaw({0x1A});
  const std::string dbs = Install(db, "Q'T\"]X");

  const fs::path out = dir_ / "odd.db";
  ChildRun run = De4({"sqlite", dbs, "-o", out.string(), "--names", "as-is", "--encoding",
                      "cp437"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Sql sql(out);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master WHERE type = 'table'"),
            (std::vector<std::string>{"Q'T\"]X"}));
  EXPECT_EQ(sql.Rows("SELECT name, type FROM pragma_table_info('Q''T\"]X')"),
            (std::vector<std::string>{"A\"B|TEXT", "C]D|TEXT", "x); DROP TABLE t; --|TEXT",
                                      "[E'F]|INTEGER", "a\"b_2|TEXT", "field6|TEXT"}));
  EXPECT_EQ(sql.Rows("SELECT * FROM \"Q'T\"\"]X\""),
            (std::vector<std::string>{"it's|\"q\"|'); --|7|dup|anon"}));
  // Each column that is not its field's own name is said.
  const std::string renamed =
      "de4: " + dbs +
      ": field 5 written as the column a\"b_2: the name a\"b is taken by an "
      "earlier field (names are compared without regard to case)\n"
      "de4: " +
      dbs + ": field 6 written as the column field6: the field has no name\n";
  EXPECT_EQ(run.err.substr(0, renamed.size()), renamed);

  // The same names key the JSON objects.
  ChildRun json = De4({"json", dbs, "--encoding", "cp437"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err.substr(0, renamed.size()), renamed);
  EXPECT_EQ(json.out,
            "[\n  {\"A\\\"B\": \"it's\", \"C]D\": \"\\\"q\\\"\", "
            "\"x); DROP TABLE t; --\": \"'); --\", \"[E'F]\": 7, "
            "\"a\\\"b_2\": \"dup\", \"field6\": \"anon\"}\n]\n");
}

// Records enough for several of the writers' batches and some over, every
// kind of value among them, missing ones too, in an order that shows a row
// put in the wrong place.
DatabaseBuilder ManyRecordsDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "N", .kind = 3, .displayLength = 6, .width = 2})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 10,
              .width = 8,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  for (int i = 0; i < 203; ++i) {
    const std::string text = std::string(static_cast<std::size_t>(i % 21),
                                         static_cast<char>('a' + i % 26));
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
  ChildRun run = De4({"sqlite", "samples/CUSTOMER.DBS", blanks, many, "-o", db.string(), "--names",
                      "as-is"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  for (const auto &[dbs, table] :
       {std::pair<std::string, std::string>{"samples/CUSTOMER.DBS", "CUSTOMER"},
        {blanks, "BLANKS"},
        {many, "MANY"}}) {
    SCOPED_TRACE(table);
    ChildRun json = De4({"json", "--lines", dbs});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    std::vector<nlohmann::json> records;
    std::istringstream lines(json.out);
    for (std::string line; std::getline(lines, line);)
      records.push_back(nlohmann::json::parse(line));

    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(),
                                 -1, &statement, nullptr),
              SQLITE_OK);
    std::size_t row = 0;
    for (; sqlite3_step(statement) == SQLITE_ROW; ++row) {
      ASSERT_LT(row, records.size());
      const nlohmann::json &record = records[row];
      ASSERT_EQ(static_cast<std::size_t>(sqlite3_column_count(statement)), record.size());
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const std::string name = sqlite3_column_name(statement, c);
        SCOPED_TRACE(name + " of record " + std::to_string(row));
        const nlohmann::json &expected = record.at(name);
        switch (sqlite3_column_type(statement, c)) {
          case SQLITE_NULL: EXPECT_TRUE(expected.is_null()); break;
          case SQLITE_INTEGER: EXPECT_EQ(expected, sqlite3_column_int64(statement, c)); break;
          case SQLITE_TEXT:
            EXPECT_EQ(expected, reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            break;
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
          // The numbers the survey typed: JSON writes the shortest form
          // that reads back the same double.
          case SQLITE_FLOAT: EXPECT_EQ(expected, sqlite3_column_double(statement, c)); break;
          default: ADD_FAILURE() << "a value of no known type";
        }
      }
    }
    EXPECT_EQ(row, records.size());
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
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE keep (x); INSERT INTO keep VALUES ('mine');"
                           "CREATE TABLE blanks (y); INSERT INTO blanks VALUES ('old');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  // BLANKS clashes with blanks (SQL names ignore case): nothing is written,
  // not even the table that would not clash.
  ChildRun refused = De4({"sqlite", "samples/CUSTOMER.DBS", blanks, "-o", db.string(), "--names",
                          "as-is"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "de4: the table BLANKS already exists in " + db.string() +
                             " (left as it was; --replace replaces it)\n");
  {
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"blanks", "keep"}));
    EXPECT_EQ(sql.Rows("SELECT y FROM blanks"), (std::vector<std::string>{"old"}));
  }

  ChildRun replaced = De4({"sqlite", "samples/CUSTOMER.DBS", blanks, "-o", db.string(), "--replace",
                           "--names", "as-is"});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  Sql sql(db);
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
            (std::vector<std::string>{"BLANKS", "CUSTOMER", "keep"}));
  EXPECT_EQ(sql.Rows("SELECT x FROM keep"), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(sql.Rows("SELECT count(*) FROM CUSTOMER"), (std::vector<std::string>{"4"}));
  EXPECT_EQ(sql.Rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));

  // --table names the one table of one file.
  ChildRun named = De4({"sqlite", blanks, "--table", "Other name", "-o", db.string()});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(sql.Rows("SELECT count(*) FROM \"Other name\""), (std::vector<std::string>{"2"}));
}

// Two files that would fill one table (SQL names ignore case) go to two in
// sqlite and sql alike: the later one is renamed, and stderr says so.
TEST_F(CliTest, TwoFilesOfOneNameFillTwoTablesAndTheRenamingIsSaid) {
  const std::string root = DE4_SOURCE_ROOT;
  std::vector<std::string> inputs;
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
  ChildRun sqlite = De4({"sqlite", inputs[0], inputs[1], "-o", db.string(), "-q", "--names",
                         "as-is"});
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  EXPECT_EQ(sqlite.err, renamed);
  {
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"CUSTOMER", "customer_2"}));
    EXPECT_EQ(sql.Rows("SELECT (SELECT count(*) FROM CUSTOMER) || ' ' || "
                       "(SELECT count(*) FROM customer_2)"),
              (std::vector<std::string>{"4 4"}));
  }

  ChildRun dump = De4({"sql", "--dialect", "sqlite", "--schema-only", inputs[0], inputs[1],
                       "--names", "as-is", "-q"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_EQ(dump.err, renamed);
  EXPECT_NE(dump.out.find("CREATE TABLE \"CUSTOMER\" ("), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("CREATE TABLE \"customer_2\" ("), std::string::npos) << dump.out;
}

// A full disk (here a file-size limit, which fails SQLite's writes as a full
// file system would) part way through the second of three tables: that
// table is rolled back, and the message says so, which table the database
// keeps and which was not written; with --keep-going the third is written
// and the closing line counts the tables.
TEST_F(CliTest, AFullDiskRollsBackItsTableAndSaysWhichTablesAreKept) {
  const std::string a = Install(NullAndEmptyDatabase(), "A");
  const std::string big = Install(BigDatabase(), "BIG");
  const std::string c = Install(NullAndEmptyDatabase(), "C");
  constexpr rlim_t kLimit = 1 << 20;
  struct Case {
    const char *db;
    std::vector<std::string> flags;
    std::string said;
    std::vector<std::string> tables;
  } cases[] = {
      {"stopped.db", {}, "; the table BIG was rolled back; kept in @: A; not written: C\n", {"A"}},
      {"kept going.db",
       {"--keep-going"},
       "; the table BIG was rolled back\nde4: 2 forms written, 1 passed over",
       {"A", "C"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.db);
    const fs::path db = dir_ / k.db;
    std::vector<std::string> arguments = {"sqlite",    a,    big,       c,      "-o",
                                          db.string(), "-q", "--names", "as-is"};
    arguments.insert(arguments.end(), k.flags.begin(), k.flags.end());
    ChildRun run = De4(arguments, DE4_SOURCE_ROOT, kLimit);
    EXPECT_TRUE(run.end.exited) << run.end.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write " + db.string() + ": "), std::string::npos) << run.err;
    std::string said = k.said;
    if (const std::size_t at = said.find('@'); at != std::string::npos)
      said.replace(at, 1, db.string());
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    Sql sql(db);
    EXPECT_EQ(sql.Rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master ORDER BY name"), k.tables);
    for (const std::string &table : k.tables)
      EXPECT_EQ(sql.Rows("SELECT count(*) FROM " + table), (std::vector<std::string>{"2"}));
  }
}

// Runs de4 as a user whom mode bits bind: this one, or for root, whom they
// do not bind, the unprivileged user 65534 through setpriv.  Skips the test
// where that user cannot run de4.
class SqliteUnprivilegedTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    sample_ = dir_ / "CUSTOMER.DBS";
    fs::copy_file(std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.DBS", sample_);
    fs::copy_file(std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.dbm", dir_ / "CUSTOMER.dbm");
    if (geteuid() != 0) return;
    prefix_ = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    ChildRun probe = AsUser({"info", sample_.string(), "-q"});
    if (probe.exitCode != 0)
      GTEST_SKIP() << "SKIPPED: run as root, and de4 cannot run as the unprivileged user 65534 "
                      "here (setpriv, or a build it may not read): "
                   << probe.err;
  }

  ChildRun AsUser(const std::vector<std::string> &arguments) {
    std::vector<std::string> argv = prefix_;
    argv.push_back(DE4_CLI);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunChild(argv, captureDir_, kDe4RunLimit, {.workingDir = dir_, .searchPath = true});
  }

  // Makes `path` the user's that de4 runs as.
  void GiveToUser(const fs::path &path) {
    if (prefix_.empty()) return;
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0) << path;
  }

  std::vector<std::string> prefix_;
  fs::path sample_;
};

// A folder or a database that may not be written says why, as the system
// does, and is left as it was.
TEST_F(SqliteUnprivilegedTest, AFolderOrDatabaseThatMayNotBeWrittenSaysWhy) {
  const fs::path ro = dir_ / "ro", rw = dir_ / "rw";
  fs::create_directories(ro);
  fs::create_directories(rw);
  for (const fs::path &path : {ro / "old.db", rw / "locked.db"}) {
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE mine (x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);
    GiveToUser(path);
  }
  GiveToUser(ro);
  GiveToUser(rw);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(rw / "locked.db", fs::perms::owner_read);
  struct Case {
    fs::path db;
    std::string said;
  } cases[] = {
      {ro / "new.db", "cannot open " + (ro / "new.db").string() + ": Permission denied"},
      {ro / "old.db", "cannot write " + (ro / "old.db").string() +
                          ": SQLite's journal cannot be made beside it in " + ro.string() +
                          ": Permission denied"},
      {rw / "locked.db", "cannot write " + (rw / "locked.db").string() + ": Permission denied"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.db);
    ChildRun run = AsUser({"sqlite", sample_.string(), "-o", c.db.string(), "-q"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(ro / "new.db"));
  for (const fs::path &path : {ro / "old.db", rw / "locked.db"}) {
    Sql sql(path);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), (std::vector<std::string>{"mine"}));
  }
}

TEST_F(CliTest, ADatabaseStaysWholeWhenTheSqliteExportIsKilled) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path db = dir_ / "kept.db";
  {
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "CREATE TABLE keep (x); INSERT INTO keep VALUES ('mine');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
  }
  pid_t child = Start({"sqlite", dbs, "-o", db.string()});
  // Killed while its transaction is open: the journal is there.
  int status = 0;
  bool ended = false;
  while (!fs::exists(dir_ / "kept.db-journal") && !ended) {
    ended = waitpid(child, &status, WNOHANG) == child;
    usleep(200);
  }
  ASSERT_FALSE(ended) << "de4 ended before it could be killed";
  kill(child, SIGKILL);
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
  EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(sql.Rows("SELECT x FROM keep"), (std::vector<std::string>{"mine"}));
}

#endif
