// de4 sql and the typed flags, checked against the real thing: the dump is
// loaded with psql into a PostgreSQL server and with the sqlite3 shell, every
// row is read back and compared value by value with `de4 json --lines` of
// the same file and flags.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// A build without de4 still has one test under this suite's name, and it reports itself as
// skipped. Everything below, the JSON and SQL support headers included, is compiled only when
// DE4_CLI is defined.
TEST(SqlDump, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "de4/de4_databases.h"
#include "reader/name_style.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/sql_programs.h"
#include "support/sqlite_rows.h"

using namespace de4test;
using Json = nlohmann::ordered_json;

namespace {

const std::string kSample = std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.DBS";

// Runs de4 in a scratch directory, dir_, and supplies the reference side of the comparisons. The
// JSON output is what the databases are measured against, so a test must pass the same flags here
// as it passed to the dump.
class SqlDumpTest : public De4Test {
 protected:
  SqlDumpTest() : De4Test("de4-sql") {}

  // `de4 json --lines` of `file` with `flags`: one object per record.
  std::vector<Json> JsonLines(const std::string &file, const std::vector<std::string> &flags) {
    std::vector<std::string> arguments = {"json", "--lines", file};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    ChildRun run = De4(arguments);
    // Exit code 6 means that the output was written but some values did not fit and are null in
    // it, so its rows can still be compared. This is an EXPECT because ASSERT returns without a
    // value and cannot stand in a function that returns one.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 6) << run.err;
    std::vector<Json> rows;
    // Json is the ordered kind, so the keys stay in the order of the line. ExpectSameRows depends
    // on that, since it pairs columns by position.
    for (const std::string &line : Lines(run.out)) rows.push_back(Json::parse(line));
    return rows;
  }
};

// A value as both sides can agree on: numbers by their value, stored bytes
// by their hex digits.
std::string Canonical(const Json &value, const std::string &type) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";  // SQLite's 1 and 0 alike
  // The shortest text that reads back as the same double stands for the number, so 7 from one side
  // and 7.0 from the other both become "7". That text has at most 24 characters, and to_chars ends
  // it with no zero byte, hence the string made from two pointers.
  if (value.is_number()) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value.get<double>()).ptr;
    return std::string(text, end);
  }
  std::string text = value.get<std::string>();
  // PostgreSQL gives a bytea as \x and then hex digits, so "\x4142" becomes "4142". Text without
  // that prefix passes through unchanged, which lets the same call serve both sides.
  if (type == "bytea" && text.rfind("\\x", 0) == 0) return text.substr(2);
  if (type == "real" || type == "double precision" || type == "REAL") {
    // Read back as text; the same number when it reads as the same double.
    // from_chars, not stod, which refuses the subnormal numbers.
    double number = 0;
    // from_chars also reads "NaN" and "Infinity", which come out below as "nan" and "inf".
    // Comparing these texts lets a NaN equal a NaN, which comparing doubles would not. Text that
    // is no number keeps its content in the result, so that a failure shows it.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
      return "not a number: " + text;
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
  }
  return text;
}

// Compares the rows by position, in row order and in column order. `types` are the column types of
// the loaded table, one for each column, and the loop over a row takes its bound from them. A
// failed ASSERT leaves this function but not the test that called it, so the tests call it last.
void ExpectSameRows(const std::vector<Json> &loaded, const std::vector<std::string> &types,
                    const std::vector<Json> &expected) {
  ASSERT_EQ(loaded.size(), expected.size());
  for (std::size_t r = 0; r < loaded.size(); ++r) {
    // The two iterators below advance together, so the rows must have the same number of columns
    // first. The keys are not compared, because the SQLite test names its columns c0, c1 and so
    // on.
    ASSERT_EQ(loaded[r].size(), expected[r].size()) << "row " << r;
    auto got = loaded[r].begin();
    auto want = expected[r].begin();
    // The database's type decides how both values are read. A double that arrives as text on one
    // side and as a JSON number on the other thus ends in the same shortest form.
    for (std::size_t c = 0; c < types.size(); ++c, ++got, ++want)
      EXPECT_EQ(Canonical(*got, types[c]), Canonical(*want, types[c]))
          << "row " << r << ", column " << want.key() << " (" << types[c] << ")";
  }
}

struct DumpCase {
  // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char *name;
  bool sample;  // else EveryKindDatabase
  // Given to the dump and to the JSON run alike. Table() and the quoted names in the queries need
  // "--names as-is" to be among them.
  std::vector<std::string> flags;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages. Without
// it, it would print the bytes of the struct.
void PrintTo(const DumpCase &c, std::ostream *out) { *out << c.name; }

// Joins the de4 helpers with GoogleTest's parameter, so that the three tests below run once for
// each DumpCase.
class SqlDumpLoads : public SqlDumpTest, public ::testing::WithParamInterface<DumpCase> {
 protected:
  // For the database that is built, the call writes the file into the scratch directory and gives
  // its path. A test calls it once and hands that path to both the dump and the JSON run.
  std::string File() {
    return GetParam().sample ? kSample : Install(EveryKindDatabase(), "EVERY KIND");
  }
  // The table takes the file's name as it is stored. The space in EVERY KIND means that the name
  // must be quoted wherever SQL uses it as an identifier.
  std::string Table() { return GetParam().sample ? "CUSTOMER" : "EVERY KIND"; }
};

TEST_P(SqlDumpLoads, IntoPostgresWithTheValuesOfTheJsonOutput) {
  DE4_REQUIRE_POSTGRES(dir_);
  PostgresDatabase db(dir_);
  ASSERT_TRUE(db.created());
  const std::string file = File();
  std::vector<std::string> arguments = {"sql", file, "-o", (dir_ / "dump.sql").string()};
  arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
  ChildRun dump = De4(arguments);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  ChildRun load = db.Load(dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;

  // Double quotes make this an identifier and keep its capitals, which PostgreSQL would otherwise
  // fold to lower case. The query on information_schema below compares the name as a plain string
  // and so uses single quotes.
  std::string quoted = "\"" + Table() + "\"";
  ChildRun rows = db.RowsAsJson(quoted);
  ASSERT_EQ(rows.exitCode, 0) << rows.err;
  // The order by ordinal_position gives line c of the answer the type of column c, which is how
  // ExpectSameRows looks types up.
  ChildRun types = db.Query(
      "SELECT data_type FROM information_schema.columns WHERE table_name = '" + Table() +
      "' ORDER BY ordinal_position");
  ASSERT_EQ(types.exitCode, 0) << types.err;
  std::vector<Json> loaded;
  for (const std::string &line : Lines(rows.out)) loaded.push_back(Json::parse(line));
  ExpectSameRows(loaded, Lines(types.out), JsonLines(file, GetParam().flags));
}

TEST_P(SqlDumpLoads, IntoSqliteWithTheValuesOfTheJsonOutput) {
  const std::string file = File();
  std::vector<std::string> arguments = {"sql", "--dialect", "sqlite",
                                        file,  "-o",        (dir_ / "dump.sql").string()};
  arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
  ChildRun dump = De4(arguments);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const std::string database = (dir_ / "loaded.db").string();
  // The dump goes in on the shell's standard input. With -bail the shell stops at the first
  // statement that fails and exits with an error, where it would otherwise go on to the next one
  // and leave a partly filled table.
  ChildRun load = RunProgram({"sqlite3", "-bail", database}, dir_, dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;

  std::string literal = "'" + Table() + "'";
  ChildRun columns = RunProgram({"sqlite3", "-json", database,
                                 "SELECT name, type FROM pragma_table_info(" + literal +
                                     ") ORDER BY cid"},
                                dir_);
  ASSERT_EQ(columns.exitCode, 0) << columns.err;
  // Builds a query that makes each column comparable with the JSON output. A BLOB column X in
  // third place, for example, adds: , CASE WHEN "X" IS NULL THEN NULL ELSE lower(hex("X")) END AS
  // c2.
  std::string select = "SELECT ";
  std::vector<std::string> types;
  std::size_t c = 0;
  for (const Json &column : Json::parse(columns.out)) {
    std::string name = column["name"];
    std::string quoted = "\"";
    // A double quote inside an identifier is written twice, so a column named a"b becomes "a""b"
    // in the query.
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    const std::string type = column["type"];
    types.push_back(type);
    // JSON cannot carry raw bytes, so a BLOB is read as lower case hex digits. Seventeen
    // significant digits are enough to tell any two doubles apart, and the ! in the format lets
    // SQLite's printf give more than its usual 16. The number arrives as text, which Canonical
    // reads back by the type REAL.
    std::string expression = type == "BLOB"   ? "lower(hex(" + quoted + "))"
                             : type == "REAL" ? "printf('%!.17g', " + quoted + ")"
                                              : quoted;
    // The CASE keeps a missing value missing: in SQLite hex(NULL) is the empty text and printf
    // makes a zero of a NULL, so both would hide it. The names c0, c1 and so on give every column
    // of a row a JSON key of its own.
    select += (c > 0 ? ", " : "") + std::string("CASE WHEN ") + quoted +
              " IS NULL THEN NULL ELSE " + expression + " END AS c" + std::to_string(c);
    ++c;
  }
  // SQL promises no order without ORDER BY. The rowid follows the order of the inserts, which is
  // the order of the records in the JSON output.
  select += " FROM \"" + Table() + "\" ORDER BY rowid";
  ChildRun rows = RunProgram({"sqlite3", "-json", database, select}, dir_);
  ASSERT_EQ(rows.exitCode, 0) << rows.err;
  std::vector<Json> loaded;
  for (const Json &row : Json::parse(rows.out)) loaded.push_back(row);
  ExpectSameRows(loaded, types, JsonLines(file, GetParam().flags));
}

// TSV is PostgreSQL's COPY text format: \copy into the tables of
// --schema-only gives, value by value, what loading the whole dump gives.
TEST_P(SqlDumpLoads, TsvCopiedIntoPostgresGivesTheValuesOfTheDump) {
  DE4_REQUIRE_POSTGRES(dir_);
  const std::string file = File();
  const std::string quoted = "\"" + Table() + "\"";
  // Runs one de4 command on the file with the flags of this case and writes to `out` in the
  // scratch directory. All three outputs get the same flags, so the columns of the schema match
  // the columns of the TSV rows.
  auto de4 = [&](std::vector<std::string> arguments, const std::string &out) {
    arguments.insert(arguments.end(), {file, "-o", (dir_ / out).string()});
    arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  };
  de4({"sql"}, "dump.sql");
  de4({"sql", "--schema-only"}, "schema.sql");
  // \copy would take a header line for a row of data, so the file is written without one.
  de4({"tsv", "--no-header"}, "rows.tsv");

  // Both loads create a table of the same name, so each gets a database of its own.
  PostgresDatabase dumped(dir_);
  ASSERT_TRUE(dumped.created());
  ChildRun load = dumped.Load(dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;
  PostgresDatabase copied(dir_);
  ASSERT_TRUE(copied.created());
  load = copied.Load(dir_ / "schema.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // \copy is a command of psql itself and reads the file on the client's side, so the server needs
  // no access to the scratch directory. Its default text format has tabs between values and \N for
  // a missing one.
  ChildRun copy = copied.Query("\\copy " + quoted + " from '" + (dir_ / "rows.tsv").string() + "'");
  ASSERT_EQ(copy.exitCode, 0) << copy.err;

  ChildRun want = dumped.RowsAsJson(quoted);
  ChildRun got = copied.RowsAsJson(quoted);
  ASSERT_EQ(want.exitCode, 0) << want.err;
  ASSERT_EQ(got.exitCode, 0) << got.err;
  const std::vector<std::string> wantRows = Lines(want.out), gotRows = Lines(got.out);
  ASSERT_EQ(gotRows.size(), wantRows.size());
  for (std::size_t r = 0; r < wantRows.size(); ++r) {
    const Json wanted = Json::parse(wantRows[r]), loaded = Json::parse(gotRows[r]);
    // The default "missing" turns a column that the copied table lacks into a failed comparison
    // that names the column. Access by key with at() would throw instead and end the test there.
    for (auto it = wanted.begin(); it != wanted.end(); ++it)
      EXPECT_EQ(loaded.value(it.key(), Json("missing")), *it)
          << "row " << r << ", column " << it.key();
  }
}

// The stored names, which the JSON keys and the tables' names here are.
const std::vector<std::string> kAsIs = {"--names", "as-is"};
// Dates and numbers are converted here, so the databases hold date and floating-point columns
// where the stored form would give texts. The names stay as stored, because the queries look for
// them that way.
const std::vector<std::string> kTyped = {"--dates", "iso", "--numbers", "ieee", "--names", "as-is"};
// The defaults, with the deleted records (the sample has two): _deleted a
// boolean in PostgreSQL, 1 and 0 in SQLite.
const std::vector<std::string> kDeleted = {"--names", "as-is", "--deleted", "include"};

// Five cases for three tests give fifteen runs. The last argument names each run after its case,
// so that one can be picked with a filter such as *SampleTyped.
INSTANTIATE_TEST_SUITE_P(Databases, SqlDumpLoads,
                         ::testing::Values(DumpCase{"Sample", true, kAsIs},
                                           DumpCase{"SampleTyped", true, kTyped},
                                           DumpCase{"SampleDeleted", true, kDeleted},
                                           DumpCase{"EveryKind", false, kAsIs},
                                           DumpCase{"EveryKindTyped", false, kTyped}),
                         [](const auto &test) { return std::string(test.param.name); });

// Texts with line ends of every kind, tabs and quotes: the dump loaded by
// the sqlite3 shell, which drops a CR that ends a line of its input, holds
// every byte that `de4 sqlite` writes; so does the PostgreSQL dump in psql.
TEST_F(SqlDumpTest, TextsWithLineEndsTabsAndQuotesKeepEveryByteThroughTheShells) {
  DatabaseBuilder db;
  db.Field({.name = "A", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "B", .kind = 1, .displayLength = 20, .width = 20});
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"x\r\ny", "plain"},      {"line\nfeed", "cr\ronly"},  {"\r\n", "\r"},
      {"ends\r", "\r\r\nboth"}, {"tab\there", "it's \"q\""}, {"a\t'\r\n'\"b\"", "\r\n\r\n"},
  };
  for (const auto &[a, b] : texts) db.AddRecord(0, {Text(a), Text(b)});
  db.AddRaw({0x1A});
  const std::string file = Install(db, "LINE ENDS");
  // The texts hold line ends, and both the shells and Lines() divide rows at line ends. Read as
  // hex digits, a row stays on one line whatever its texts contain.
  const std::string select = "SELECT hex(A), hex(B) FROM \"LINE ENDS\" ORDER BY rowid";

  const fs::path direct = dir_ / "direct.db";
  ChildRun written = De4({"sqlite", file, "-o", direct.string(), "--names", "as-is"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  // This database is read through the library and not through the shell under test, so its rows
  // can serve as the reference for both dumps.
  SqliteRows want(direct, SqliteRows::Access::kReadOnly);
  const std::vector<std::string> rows = want.Rows(select);
  ASSERT_EQ(rows.size(), texts.size()) << want.error();
  // Checks one row against known bytes: x, CR, LF, y is 78 0D 0A 79. Without it, the comparisons
  // below would pass if all outputs lost the same byte.
  EXPECT_EQ(rows[0], "780D0A79|706C61696E");

  ChildRun dump = De4({"sql", "--dialect", "sqlite", file, "-o", (dir_ / "dump.sql").string(),
                       "--names", "as-is"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const fs::path loaded = dir_ / "loaded.db";
  ChildRun load = RunProgram({"sqlite3", "-bail", loaded.string()}, dir_, dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;
  SqliteRows got(loaded, SqliteRows::Access::kReadOnly);
  EXPECT_EQ(got.Rows(select), rows);
  // hex() gives the same digits for a text and for a blob with the same bytes, so the types need a
  // check of their own. DISTINCT leaves a single row when all the records agree.
  EXPECT_EQ(got.Rows("SELECT DISTINCT typeof(A), typeof(B) FROM \"LINE ENDS\""),
            std::vector<std::string>{"text|text"});

  // What needs a PostgreSQL server stands last, after the checks on SQLite are done.
  DE4_REQUIRE_POSTGRES(dir_);
  PostgresDatabase postgres(dir_);
  ASSERT_TRUE(postgres.created());
  ASSERT_EQ(De4({"sql", file, "-o", (dir_ / "dump-pg.sql").string(), "--names", "as-is"}).exitCode,
            0);
  ChildRun pgLoad = postgres.Load(dir_ / "dump-pg.sql");
  ASSERT_EQ(pgLoad.exitCode, 0) << pgLoad.err;
  // convert_to gives the bytes of the text in UTF-8 and encode their digits in lower case, hence
  // upper() to match SQLite's hex(). In a table just loaded and not updated since, ctid follows
  // the order of loading, so it does here what rowid does in SQLite.
  ChildRun pgRows = postgres.Query(
      "SELECT upper(encode(convert_to(\"A\", 'UTF8'), 'hex')), "
      "upper(encode(convert_to(\"B\", 'UTF8'), 'hex')) FROM \"LINE ENDS\" ORDER BY ctid");
  ASSERT_EQ(pgRows.exitCode, 0) << pgRows.err;
  EXPECT_EQ(Lines(pgRows.out), rows);
}

// Values that are there but are no date, no time of day, or a number the
// output cannot hold.
DatabaseBuilder MisfitDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "X", .kind = 3, .displayLength = 10, .width = 8, .subtype = 1});
  // The first record fits in every field. The second has month 13, hour 25 and NaN. The third has
  // letters for the month, a time with no digits and Infinity. In the fourth only the date is
  // wrong. That makes six misfits for JSON: three, two and one.
  db.AddRecord(0, {Text("010224"), Text("120000"), LeDouble(1.5)})
      .AddRecord(0, {Text("130124"), Text("250000"),
                     LeDouble(std::numeric_limits<double>::quiet_NaN())})
      .AddRecord(0,
                 {Text("ab0224"), Text("  :  "), LeDouble(std::numeric_limits<double>::infinity())})
      // A terminal's escape sequence in place of a date.
      .AddRecord(0, {Text("\x1b[2J12"), Text("      "), LeDouble(2)})
      .AddRaw({0x1A});
  return db;
}

// Counts the places where `part` begins. The search goes on one character after each find, so
// overlapping finds count too: "aa" is in "aaa" twice.
std::size_t Count(const std::string &text, const std::string &part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(SqlDumpTest, ValuesThatDoNotFitAreMissingReportedAndCounted) {
  const DatabaseBuilder db = MisfitDatabase();
  const std::string file = Install(db, "MISFIT");
  // The offsets count from the first record, which is at byte 0. The second record therefore
  // starts one record length in, and the third two.
  const std::string second = "record at byte " + std::to_string(db.RecordLength());
  const std::string third = "record at byte " + std::to_string(2 * db.RecordLength());

  ChildRun json = De4({"json", "--lines", file, "--dates", "iso", "--numbers", "ieee"});
  EXPECT_EQ(json.exitCode, 6) << json.err;
  // The lines of all four records are there although the exit code is 6: a misfit empties its own
  // field and leaves the rest of the record, as the X of 2 in the last line shows.
  EXPECT_EQ(json.out,
            "{\"WHEN\": \"2024-01-02\", \"AT\": \"12:00:00\", \"X\": 1.5}\n"
            "{\"WHEN\": null, \"AT\": null, \"X\": null}\n"
            "{\"WHEN\": null, \"AT\": null, \"X\": null}\n"
            "{\"WHEN\": null, \"AT\": null, \"X\": 2}\n");
  // Each case once, with the record's offset and the field's name; a time
  // of blanks is no case.
  EXPECT_EQ(Count(json.err, "; written as missing"), 6u) << json.err;
  EXPECT_NE(json.err.find(second + ", field \"WHEN\": \"13/01/24\" is not a date (mdy)"),
            std::string::npos)
      << json.err;
  EXPECT_NE(json.err.find(second + ", field \"AT\": \"25:00:00\" is not a time of day"),
            std::string::npos)
      << json.err;
  EXPECT_NE(json.err.find(second + ", field \"X\": NaN has no place in JSON"), std::string::npos)
      << json.err;
  EXPECT_NE(json.err.find(third + ", field \"WHEN\": \"ab/02/24\""), std::string::npos);
  EXPECT_NE(json.err.find(third + ", field \"X\": Infinity has no place in JSON"),
            std::string::npos)
      << json.err;
  // The six stored bytes are shown like any date, in pairs with slashes between them: the escape
  // byte and [, then 2J, then 12. The escape byte itself is spelled out as the four characters
  // \x1b.
  EXPECT_NE(json.err.find("field \"WHEN\": \"\\x1b[/2J/12\" is not a date"), std::string::npos)
      << json.err;
  // The raw escape byte must not reach the error output, where a terminal would obey it and clear
  // the screen.
  EXPECT_EQ(json.err.find('\x1b'), std::string::npos);
  EXPECT_NE(json.err.find("6 value(s) did not fit"), std::string::npos) << json.err;

  // PostgreSQL holds NaN and the infinities: only the dates and the time
  // are missing there.
  ChildRun sql = De4({"sql", file, "--dates", "iso", "--numbers", "ieee"});
  EXPECT_EQ(sql.exitCode, 6) << sql.err;
  // Three dates and the one time of 25:00:00 are left of the six, since NaN and Infinity are now
  // stored as values.
  EXPECT_NE(sql.err.find("4 value(s) did not fit"), std::string::npos) << sql.err;
  // \N is how COPY's text format writes a missing value. The line end at the front ties the first
  // date to the start of a row.
  EXPECT_NE(sql.out.find("\n2024-01-02\t12:00:00\t1.5\n\\N\t\\N\tNaN\n\\N\t\\N\tInfinity\n"),
            std::string::npos)
      << sql.out;
}

// The misfits that elsewhere give exit code 6 and a complete output must give exit code 1 and no
// file here. The json case relies on the numbers, as NaN has no place in JSON, and the other three
// on the dates.
TEST_F(SqlDumpTest, StrictMakesAValueThatDoesNotFitAnErrorAndWritesNothing) {
  const std::string file = Install(MisfitDatabase(), "MISFIT");
  struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"json", file, "--numbers", "ieee", "--strict"}, "out.json"},
      {{"csv", file, "--dates", "iso", "--strict"}, "out.csv"},
      {{"sql", file, "--dates", "iso", "--strict"}, "out.sql"},
      {{"sqlite", file, "--dates", "iso", "--strict"}, "out.db"},
  };
  for (auto &c : cases) {
    const fs::path out = dir_ / c.output;
    c.arguments.push_back("-o");
    c.arguments.push_back(out.string());
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.output << ": " << run.err;
    EXPECT_NE(run.err.find("record at byte"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--strict"), std::string::npos) << run.err;
    // Not even an empty or half-written file may stay behind under the output's name.
    EXPECT_FALSE(fs::exists(out)) << c.output;
  }
}

TEST_F(SqlDumpTest, OnlyColumnsWhoseEveryValueHasTheShapeBecomeDatesOrTimes) {
  DatabaseBuilder db;
  db.Field({.name = "DATES", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "MIXED", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "TIMES", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "WIDER", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "REAL DATE", .kind = 4, .displayLength = 8, .width = 6});
  // One value is enough to keep a column as text: "Smith" does it for MIXED. WIDER holds the same
  // dates as DATES but is ten characters wide, not eight, and stays text as well.
  db.AddRecord(0, {Text("12/25/99"), Text("12/25/99"), Text("08:30:00"), Text("12/25/99"),
                   Text("122599")})
      .AddRecord(0, {Text("01/02/03"), Text("Smith"), Text("23:00:00"), Text("01/02/03"), {0}})
      // Blank, a text field gives the empty text, which a date column reads
      // as missing.
      .AddRecord(0, {Text("        "), Text(""), Text(""), Text(""), {0}})
      .AddRaw({0x1A});
  const std::string file = Install(db, "SHAPES");
  ChildRun run = De4({"sql", file, "--dates", "iso", "--schema-only", "--names", "as-is"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("CREATE TABLE \"SHAPES\" (\n"
                         "  \"DATES\" date,\n"
                         "  \"MIXED\" text,\n"
                         "  \"TIMES\" time,\n"
                         "  \"WIDER\" text,\n"
                         "  \"REAL DATE\" date\n);\n"),
            std::string::npos)
      << run.out;
  // With --schema-only no row may follow the table, and rows for PostgreSQL would come after a
  // COPY.
  EXPECT_EQ(run.out.find("COPY"), std::string::npos);

  // The column order and choice follow --columns.
  ChildRun csv = De4({"csv", file, "--dates", "iso", "--columns", "MIXED,DATES"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // In the last row the empty text of MIXED is written as "" and the missing date as nothing at
  // all, so that a reader can tell the two apart. The two-digit years 99 and 03 come out as 1999
  // and 2003.
  EXPECT_EQ(csv.out, "MIXED,DATES\r\n12/25/99,1999-12-25\r\nSmith,2003-01-02\r\n\"\",\r\n");
}

TEST_F(SqlDumpTest, TypedFlagsWorkForEveryOutput) {
  const std::vector<std::string> typed = {"--dates", "iso", "--numbers", "ieee", "--limit", "1"};
  // Takes the arguments by value, adds the typed flags and gives back the standard output. --limit
  // 1 keeps it to the first record, whose values the checks below look for.
  auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), typed.begin(), typed.end());
    ChildRun r = De4(arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  EXPECT_NE(run({"csv", kSample}).find(",1875.5,2.5,1989-03-15,09:30:00,"), std::string::npos);
  EXPECT_NE(run({"tsv", kSample}).find("\t1875.5\t2.5\t1989-03-15\t09:30:00\t"), std::string::npos);
  const std::string show = run({"show", kSample});
  EXPECT_NE(show.find("1875.5"), std::string::npos) << show;
  EXPECT_NE(show.find("1989-03-15"), std::string::npos) << show;

  const fs::path out = dir_ / "typed.db";
  run({"sqlite", kSample, "-o", out.string(), "--names", "as-is"});
  ChildRun back = RunProgram(
      {"sqlite3", out.string(),
       "SELECT typeof(BALANCE), BALANCE, typeof(DISCOUNT), DISCOUNT, SINCE, \"CALL AT\" "
       "FROM CUSTOMER; SELECT type FROM pragma_table_info('CUSTOMER') "
       "WHERE name IN ('BALANCE', 'SINCE')"},
      dir_);
  // typeof shows that the numbers are stored as numbers and not as texts that look alike. SQLite
  // has no date type, so SINCE is declared TEXT and holds the ISO form.
  EXPECT_EQ(back.out, "real|1875.5|real|2.5|1989-03-15|09:30:00\nREAL\nTEXT\n") << back.err;

  // Day first, the sample's dates do not fit: reported, and exit 6.
  ChildRun dmy = De4({"csv", kSample, "--dates", "iso", "--date-order", "dmy"});
  EXPECT_EQ(dmy.exitCode, 6);
  EXPECT_NE(dmy.err.find("\"03/15/89\" is not a date (dmy)"), std::string::npos) << dmy.err;
  // A date that fits both orders is read day first: 12/01/99 is 12 January here, and would be 1
  // December with the month first. 03/15/89 has no such reading, because there is no month 15.
  EXPECT_NE(dmy.out.find(",1999-01-12,"), std::string::npos) << dmy.out;
}

TEST_F(SqlDumpTest, SeveralFilesGoInOneTransactionThatRefusesExistingTables) {
  DE4_REQUIRE_POSTGRES(dir_);
  PostgresDatabase db(dir_);
  ASSERT_TRUE(db.created());
  // The copy keeps the file's name in another directory, so both files ask for the table CUSTOMER
  // and the second one gets CUSTOMER_2. The .dbm file is copied along with its .DBS.
  fs::create_directory(dir_ / "other");
  const std::string other = (dir_ / "other" / "CUSTOMER.DBS").string();
  fs::copy_file(kSample, other);
  fs::copy_file(std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.dbm",
                dir_ / "other" / "CUSTOMER.dbm");

  const std::string dump = (dir_ / "both.sql").string();
  ChildRun run = De4({"sql", kSample, other, "-o", dump, "--names", "as-is"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(db.Load(dump).exitCode, 0);
  const std::string counts =
      "SELECT (SELECT count(*) FROM \"CUSTOMER\"), (SELECT count(*) FROM \"CUSTOMER_2\")";
  // Four records each: the two deleted ones of the sample are left out by default.
  EXPECT_EQ(db.Query(counts).out, "4|4\n");

  // A second load meets the tables and changes nothing.
  ChildRun again = db.Load(dump);
  EXPECT_NE(again.exitCode, 0);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  // The counts are still 4 and not 8, so the failed load added no rows to the tables it met.
  EXPECT_EQ(db.Query(counts).out, "4|4\n");

  // The same for the sqlite3 shell, told to stop at the first error.
  const std::string lite = (dir_ / "both.db").string();
  const std::string liteDump = (dir_ / "both-sqlite.sql").string();
  ASSERT_EQ(De4({"sql", "--dialect", "sqlite", kSample, other, "-o", liteDump, "--names", "as-is"})
                .exitCode,
            0);
  const std::vector<std::string> load = {"sqlite3", "-bail", lite};
  ASSERT_EQ(RunProgram(load, dir_, liteDump).exitCode, 0);
  ChildRun liteAgain = RunProgram(load, dir_, liteDump);
  EXPECT_NE(liteAgain.exitCode, 0);
  EXPECT_NE(liteAgain.err.find("already exists"), std::string::npos) << liteAgain.err;
  EXPECT_EQ(RunProgram({"sqlite3", lite, counts}, dir_).out, "4|4\n");

  // The schema alone, then the data alone, give the same table.
  ChildRun schema = De4({"sql", kSample, "--table", "split", "--schema-only", "--dates", "iso",
                         "-o", (dir_ / "schema.sql").string(), "--names", "as-is"});
  // Both halves must be run with the same --dates and --names. The schema makes SINCE a date
  // column under its stored name, and the data has to bring ISO dates for that same column.
  ChildRun data = De4({"sql", kSample, "--table", "split", "--data-only", "--dates", "iso", "-o",
                       (dir_ / "data.sql").string(), "--names", "as-is"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  ASSERT_EQ(data.exitCode, 0) << data.err;
  ASSERT_EQ(db.Load(dir_ / "schema.sql").exitCode, 0);
  // The table is there and empty, which shows that the rows counted further down come from the
  // second file.
  EXPECT_EQ(db.Query("SELECT count(*) FROM split").out, "0\n");
  ChildRun loaded = db.Load(dir_ / "data.sql");
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  EXPECT_EQ(db.Query("SELECT count(*), min(\"SINCE\") FROM split").out, "4|1989-03-15\n");
}

// By default the tables and columns of sql and sqlite are named in snake
// case, which PostgreSQL and SQLite take unquoted: `de4 sql DIR | psql`, then
// plain queries.  The names SQL keeps for itself (order, select, group, and
// PostgreSQL's system column xmin) get a _ after them, names that collide
// once in snake case get _2, a leading digit a _ before it, and letters
// beyond ASCII their ASCII spelling, in table names too; an empty form
// makes an empty table.
TEST_F(SqlDumpTest, DefaultNamesNeedNoQuotesInPostgresqlOrSqlite) {
  fs::create_directory(dir_ / "shop");
  fs::copy_file(kSample, dir_ / "shop" / "CUSTOMER.DBS");
  fs::copy_file(std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.dbm",
                dir_ / "shop" / "CUSTOMER.dbm");
  DatabaseBuilder words;
  words.Field({.name = "ORDER", .kind = 3, .displayLength = 5, .width = 2})
      .Field({.name = "select", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "Group", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "Gr\x94\xE1"
                      "e",
              .kind = 1,
              .displayLength = 4,
              .width = 4})  // Größe in cp437
      .Field({.name = "CUST NO", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "cust-no", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "1st", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "XMIN", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "??", .kind = 1, .displayLength = 4, .width = 4});
  words
      .AddRecord(0, {Le16(7), Text("s"), Text("g"), Text("10cm"), Text("a"), Text("b"), Text("f"),
                     Text("x"), Text("q")})
      .AddRaw({0x1A});
  InstallDatabase(dir_ / "shop", words, "Order");
  DatabaseBuilder prices;  // Цена and Дата in cp866, and no records
  prices.Field({.name = "\x96\xA5\xAD\xA0", .kind = 3, .displayLength = 5, .width = 2})
      .Field({.name = "\x84\xA0\xE2\xA0", .kind = 1, .displayLength = 8, .width = 8})
      .AddRaw({0x1A});
  // The field names are in cp866 and the file's name is in UTF-8. The commands on this file pass
  // --encoding cp866, while those on the shop directory do without, so the two go in separate
  // runs.
  const std::string cyrillic = Install(prices, "\xD0\xA6\xD0\xB5\xD0\xBD\xD1\x8B");  // Цены

  const std::string columns = "order_,select_,group_,grosse,cust_no,cust_no_2,_1st,xmin_,field9\n";
  // No name here is quoted, which is the point of the test. The same text runs in SQLite and in
  // PostgreSQL and must give the same three answers, the last of them 0 from the table without
  // records.
  const std::string queries =
      "SELECT count(*) FROM customer WHERE cust_no > 1000 AND tax_id IS NOT NULL AND call_at "
      "IS NOT NULL;"
      "SELECT order_, select_, group_, grosse, cust_no, cust_no_2, _1st, xmin_, field9 "
      "FROM order_ WHERE order_ = 7 ORDER BY order_;"
      "SELECT count(*) FROM tseny WHERE tsena > 0 OR data IS NULL;";
  const std::string rows = "3\n7|s|g|10cm|a|b|f|x|q\n0\n";

  {
    SCOPED_TRACE("sqlite and the sqlite3 shell");
    const fs::path direct = dir_ / "direct.db";
    ChildRun written = De4({"sqlite", "shop", "-o", direct.string(), "-q"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // A word SQL keeps for itself gets a _, and the line says so.
    EXPECT_EQ(written.err,
              "de4: shop/Order.DBS: written to the table order_: Order is a word SQL keeps for "
              "itself\n"
              "de4: shop/Order.DBS: field 1 written as the column order_: ORDER is a word SQL "
              "keeps for itself\n"
              "de4: shop/Order.DBS: field 2 written as the column select_: select is a word SQL "
              "keeps for itself\n"
              "de4: shop/Order.DBS: field 3 written as the column group_: Group is a word SQL "
              "keeps for itself\n"
              "de4: shop/Order.DBS: field 6 written as the column cust_no_2: the "
              "name cust_no is taken by an earlier field (names are compared "
              "without regard to case)\n"
              "de4: shop/Order.DBS: field 8 written as the column xmin_: XMIN is a word SQL "
              "keeps for itself\n"
              "de4: shop/Order.DBS: field 9 written as the column field9: the name "
              "?? keeps no letter or digit in snake case\n");
    // Writes to the database that already holds the shop's tables. The queries below look for
    // customer, order_ and tseny in one file, so this run must add its table and keep the others.
    ASSERT_EQ(
        De4({"sqlite", cyrillic, "-o", direct.string(), "--encoding", "cp866", "-q"}).exitCode, 0);
    const fs::path loaded = dir_ / "loaded.db";
    // Both dumps are loaded into the same file, one after the other, so that it ends up with the
    // same tables as the one de4 wrote directly.
    for (const std::vector<std::string> &dump :
         {std::vector<std::string>{"sql", "--dialect", "sqlite", "shop", "-q"},
          std::vector<std::string>{"sql", "--dialect", "sqlite", cyrillic, "--encoding",
                                   "cp866"}}) {
      ChildRun run = De4(dump);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      WriteFile(dir_ / "dump.sql", run.out);
      ChildRun load = RunProgram({"sqlite3", "-bail", loaded.string()}, dir_, dir_ / "dump.sql");
      ASSERT_EQ(load.exitCode, 0) << load.err;
    }
    for (const fs::path &db : {direct, loaded}) {
      ChildRun names = RunProgram(
          {"sqlite3", db.string(),
           "SELECT group_concat(name, ',') FROM pragma_table_info('order_')"},
          dir_);
      EXPECT_EQ(names.out, columns) << names.err;
      ChildRun got = RunProgram({"sqlite3", db.string(), queries}, dir_);
      EXPECT_EQ(got.out, rows) << got.err;
    }
  }

  // A file name snake case leaves nothing of names the table as no name does.
  ChildRun nameless = De4({"sql", "--schema-only", Install(prices, "#1#"), "--encoding", "cp866"});
  // Of "#1#" only the digit is left, and a leading digit gets a _ before it, which gives _1. The
  // name "##" in the next check leaves nothing, and its table is called records.
  EXPECT_NE(nameless.out.find("CREATE TABLE \"_1\" (\n  \"tsena\" integer,\n  \"data\" text\n);"),
            std::string::npos)
      << nameless.out;
  ChildRun none = De4({"sql", "--schema-only", Install(prices, "##"), "--encoding", "cp866"});
  EXPECT_NE(none.out.find("CREATE TABLE \"records\" ("), std::string::npos) << none.out;

  DE4_REQUIRE_POSTGRES(dir_);
  SCOPED_TRACE("sql and psql");
  PostgresDatabase postgres(dir_);
  ASSERT_TRUE(postgres.created());
  for (const std::vector<std::string> &dump :
       {std::vector<std::string>{"sql", "shop", "-q"},
        std::vector<std::string>{"sql", cyrillic, "--encoding", "cp866"}}) {
    ChildRun run = De4(dump);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    WriteFile(dir_ / "dump.sql", run.out);
    // The dump on psql's standard input, as from a pipe.
    ChildRun load = RunProgram({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", postgres.name()},
                               dir_, dir_ / "dump.sql");
    ASSERT_EQ(load.exitCode, 0) << load.err;
  }
  ChildRun names = postgres.Query(
      "SELECT string_agg(column_name, ',' ORDER BY ordinal_position) "
      "FROM information_schema.columns WHERE table_name = 'order_'");
  EXPECT_EQ(names.out, columns) << names.err;
  ChildRun got = postgres.Query(queries);
  EXPECT_EQ(got.out, rows) << got.err;
  // The names as stored stay one flag away, quoted.
  ChildRun kept = De4({"sql", "shop/Order.DBS", "--names", "as-is", "--table", "kept"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  // The default names are written in quotes too, as _1 and records above show, but they work
  // without them. These stored names do not, since ORDER and select are words of SQL.
  EXPECT_NE(kept.out.find("CREATE TABLE \"kept\" (\n  \"ORDER\" integer,\n  \"select\" text,"),
            std::string::npos)
      << kept.out;
  WriteFile(dir_ / "kept.sql", kept.out);
  ASSERT_EQ(postgres.Load(dir_ / "kept.sql").exitCode, 0);
  // The column name is in UTF-8 here, C3 B6 and C3 9F, for the two letters stored as the single
  // bytes 94 and E1 in cp437. The literal is split so that the e is not taken for a hex digit.
  EXPECT_EQ(postgres
                .Query("SELECT \"ORDER\", \"Gr\xC3\xB6\xC3\x9F"
                       "e\" FROM kept")
                .out,
            "7|10cm\n");
}

// Each key word of the SQLite and the PostgreSQL at hand, in snake case,
// names a table and a column that both take without quotes: the list of
// reserved names holds every word they keep for themselves.
TEST_F(SqlDumpTest, EveryKeyWordInSnakeCaseNamesATableAndAColumnWithoutQuotes) {
  // Makes the statements for one word, with the name de4reader gives it in snake case. That name
  // stands unquoted as a table, as a column, in an insert list, in a condition and in ORDER BY,
  // because a word may be allowed in one of these places and reserved in another.
  auto script = [](const std::string &word) {
    const std::string name = de4reader::StyledName(word, de4reader::NameStyle::Snake);
    return "CREATE TABLE " + name + " (x integer, " + name + " integer);\nINSERT INTO " + name +
           " (x, " + name + ") VALUES (1, 2);\nSELECT " + name + " FROM " + name + " WHERE " +
           name + " = 2 ORDER BY " + name + ";\nSELECT count(*) FROM " + name + ";\n";
  };
  sqlite3 *lite = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
  for (int i = 0; i < sqlite3_keyword_count(); ++i) {
    const char *text = nullptr;
    int length = 0;
    ASSERT_EQ(sqlite3_keyword_name(i, &text, &length), SQLITE_OK);
    // sqlite3_keyword_name gives a pointer and a length, and the text does not end in a zero byte,
    // so the length must be used.
    std::string word(text, static_cast<std::size_t>(length));
    // SQLite lists its key words in capitals. The cast to unsigned char is needed because tolower
    // is undefined for negative values other than EOF.
    for (char &c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char *error = nullptr;
    // An EXPECT lets the loop go on, so one run names all the words that fail. The error text is
    // null after a success, and sqlite3_free accepts that.
    EXPECT_EQ(sqlite3_exec(lite, script(word).c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << word << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
  }
  sqlite3_close(lite);

  DE4_REQUIRE_POSTGRES(dir_);
  PostgresDatabase postgres(dir_);
  ASSERT_TRUE(postgres.created());
  ChildRun words = postgres.Query("SELECT word FROM pg_get_keywords() ORDER BY word");
  ASSERT_EQ(words.exitCode, 0) << words.err;
  // A list that came back short would let the test pass with little tried, so its size is checked
  // first.
  ASSERT_GT(Lines(words.out).size(), 400u) << words.out;
  std::string all;
  for (const std::string &word : Lines(words.out)) all += script(word);
  WriteFile(dir_ / "words.sql", all);
  ChildRun load = postgres.Load(dir_ / "words.sql");
  EXPECT_EQ(load.exitCode, 0) << load.err;
}

// Exit code 2 is for a command line that is wrong in itself, apart from 1 for a value refused by
// --strict and 6 for values left out. The cases cover unknown values, options that contradict each
// other, and options that belong to another command.
TEST_F(SqlDumpTest, CommandLinesThatCannotBeFollowedAreRefused) {
  struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"sql", kSample, "--encoding", "raw"}, "SQL texts must be UTF-8"},
      {{"sql", kSample, kSample, "--table", "t"}, "--table names the table of one"},
      {{"sql", kSample, "--dialect", "mysql"}, "--dialect is postgresql or sqlite"},
      {{"sql", kSample, "--schema-only", "--data-only"}, "leave nothing to write"},
      {{"csv", kSample, "--dates", "european"}, "--dates is auto, iso or stored"},
      {{"csv", kSample, "--dates", "stored", "--date-order", "dmy"},
       "--date-order tells how to read dates"},
      {{"csv", kSample, "--dates", "iso", "--century-pivot", "101"}, "--century-pivot takes"},
      {{"csv", kSample, "--numbers", "float"},
       "--numbers is auto, stored, hex, ieee, mbf or int64"},
      {{"csv", kSample, "--strict", "--dates", "stored", "--numbers", "hex"}, "--strict goes with"},
      {{"fields", kSample, "--trim"}, "--trim is not an option of fields"},
      {{"csv", kSample, "--dialect", "sqlite"}, "--dialect is not an option of csv"},
  };
  for (const auto &c : cases) {
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The refusal comes before any output, so a program reading from a pipe gets nothing.
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

#endif
