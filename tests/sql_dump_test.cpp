// de4 sql and the typed flags, checked against the real thing: the dump is
// loaded with psql into a PostgreSQL server and with the sqlite3 shell, every
// row is read back and compared value by value with `de4 json --lines` of
// the same file and flags.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Stands in for the whole suite when DE4_CLI is undefined, so the run reports a skip instead of
// nothing at all.
TEST(SqlDump, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sql_programs.h"
#include "support/database_builder.h"

using namespace de4sqltest;
using namespace de4test;
using Json = nlohmann::ordered_json;

namespace {

const std::string kSample = std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.DBS";

// The shifts emit the lowest byte first whatever the host's byte order: 1875.5 has the bits
// 0x409D4E0000000000 and becomes 00 00 00 00 00 4E 9D 40.
Bytes Double(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return bytes;
}

// Same byte order as Double, in four bytes: -2.5f is 0xC0200000 and becomes 00 00 20 C0.
Bytes Float(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  Bytes bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return bytes;
}

// Every kind of field, names SQL must quote, a repeated name, an empty one,
// and texts that end a column, a row, a literal or the COPY data unless
// they are escaped.  Texts are code page 437: 0x84 is a, 0x94 o with umlaut.
DatabaseBuilder EveryKindDatabase() {
  DatabaseBuilder db;
  // The number returned here links the list to the STATE field through its .style below.
  const uint8_t states = db.AddChoiceList({"open", "it's \"closed\""});
  db.Field({.name = "NO", .kind = 3, .displayLength = 5, .width = 2})
      .Field({.name = "na\"me 'x'", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "NOTES", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "notes", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "TINY", .kind = 3, .displayLength = 3, .width = 1})
      .Field({.name = "BIG", .kind = 3, .displayLength = 10, .width = 4})
      .Field({.name = "AMOUNT", .kind = 3, .displayLength = 10, .width = 8,
              .subtype = 1, .integerDigits = 7})
      .Field({.name = "RATE", .kind = 3, .displayLength = 6, .width = 4, .subtype = 2,
              .integerDigits = 3})
      .Field({.name = "RAW", .kind = 3, .displayLength = 8, .width = 8})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "STATE", .kind = 8, .displayLength = 14, .width = 1, .style = states})
      .Field({.name = "FORM", .kind = 2, .displayLength = 5, .width = 5})
      .Field({.name = "", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "GONE", .kind = 6, .displayLength = 4, .width = 4});
  // Values follow the order of the fields above. The last record holds the lowest integer of each
  // width (0x80, -32768, 0x80000000) and 5e-324, the smallest subnormal double; the one before it
  // has 1.0 / 3, which no finite decimal states exactly.
  db.AddRecord(0, {Le16(1), Text("it's \"q\""), Text("back\\slash\ttab\nline\rcr"),
                   Text("\\."), {0x81}, Le32(0x7FFFFFFF), Double(1875.5), Float(0.1f),
                   Double(-1e300), Text("022900"), Text("235959"), {2}, Text("ab"),
                   Text("x"), Text("gone")})
      .AddRecord(1, {Le16(9), Text("deleted")})
      .AddRecord(0, {Le16(-32767), Text("J\x84rgen M\x94ller"), Text("\\N"),
                     Text("'); DROP TABLE t; --"), {0xFF}, Le32(0x80000001),
                     Double(1.0 / 3), Float(-2.5f), Double(0), Text("123199"),
                     Text("000000"), {1}, Text("12345"), Text(""), Text("")})
      .AddRecord(0, {Le16(-32768), Text(""), Text(""), Text(""), {0x80}, Le32(0x80000000),
                     Double(-0.0), Float(3e38f), Double(5e-324), Text("      "),
                     {0, 0, 0, 0, 0, 0}, {0}, {0, 0, 0, 0, 0}, Text("    "),
                     Text("")})
      .AddRaw({0x1A});
  return db;
}

class SqlDumpTest : public ::testing::Test {
 protected:
  // Each run overwrites the same two output files in dir_, but the returned ProgramRun holds their
  // text as strings, so earlier results stay valid.
  ProgramRun De4(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DE4_CLI);
    return RunProgram(arguments, dir_.path());
  }

  // Both files share the stem `name`, and only the definition's path is returned.
  // SqlDumpLoads::Table() has to name the same stem.
  std::string Install(const DatabaseBuilder &db, const std::string &name) {
    const fs::path definition = dir_ / (name + ".DBS");
    const Bytes bytes = db.Definition();
    WriteFile(definition, std::string(bytes.begin(), bytes.end()));
    WriteFile(dir_ / (name + ".dbm"), std::string(db.data.begin(), db.data.end()));
    return definition.string();
  }

  // `de4 json --lines` of `file` with `flags`: one object per record.
  std::vector<Json> JsonLines(const std::string &file, const std::vector<std::string> &flags) {
    std::vector<std::string> arguments = {"json", "--lines", file};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    ProgramRun run = De4(arguments);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // After another exit code the lines are still parsed, and one that is not JSON throws and
    // fails the test.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 6) << run.err;
    std::vector<Json> rows;
    for (const std::string &line : Lines(run.out)) rows.push_back(Json::parse(line));
    return rows;
  }

  // A new fixture is made for each test, so fixed names such as dump.sql cannot clash between
  // tests.
  ScratchDir dir_;
};

// A value as both sides can agree on: numbers by their value, stored bytes
// by their hex digits.
std::string Canonical(const Json &value, const std::string &type) {
  // Null comes first because get<std::string>() below throws on anything but a string.
  if (value.is_null()) return "null";
  // to_chars writes the shortest digits that read back as the same double, so 5 and 5.0 both
  // become "5".
  if (value.is_number()) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value.get<double>()).ptr;
    return std::string(text, end);
  }
  std::string text = value.get<std::string>();
  // PostgreSQL writes bytea as \x and hex digits: "\x00ff" becomes "00ff". Text without the prefix
  // passes unchanged.
  if (type == "bytea" && text.rfind("\\x", 0) == 0) return text.substr(2);
  if (type == "real" || type == "double precision" || type == "REAL") {
    // Read back as text; the same number when it reads as the same double.
    // from_chars, not stod, which refuses the subnormal numbers.
    double number = 0;
    // With 17 digits one side may say 0.33333333333333331 and the other 0.3333333333333333; both
    // parse to one double and print alike again.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc())
      return "not a number: " + text;
    char digits[32];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, end);
  }
  return text;
}

// Pairs rows and columns by position, not by name, since the SQLite query calls its columns c0, c1
// and so on. This relies on ordered_json, which keeps keys in the order they were read.
void ExpectSameRows(const std::vector<Json> &loaded, const std::vector<std::string> &types,
                    const std::vector<Json> &expected) {
  ASSERT_EQ(loaded.size(), expected.size());
  for (std::size_t r = 0; r < loaded.size(); ++r) {
    // The two iterators below advance together, so rows of different length must stop here.
    ASSERT_EQ(loaded[r].size(), expected[r].size()) << "row " << r;
    auto got = loaded[r].begin();
    auto want = expected[r].begin();
    for (std::size_t c = 0; c < types.size(); ++c, ++got, ++want)
      EXPECT_EQ(Canonical(*got, types[c]), Canonical(*want, types[c]))
          << "row " << r << ", column " << want.key() << " (" << types[c] << ")";
  }
}

// `name` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct DumpCase {
  const char *name;
  bool sample;  // else EveryKindDatabase
  std::vector<std::string> flags;
};

// GoogleTest finds this by argument lookup; without it a failure would show the parameter as raw
// bytes.
void PrintTo(const DumpCase &c, std::ostream *out) { *out << c.name; }

class SqlDumpLoads : public SqlDumpTest, public ::testing::WithParamInterface<DumpCase> {
 protected:
  // Every call for the built database writes its files again, so a test calls it once and gives
  // that path to both the dump and the JSON run.
  std::string File() {
    return GetParam().sample ? kSample : Install(EveryKindDatabase(), "EVERY KIND");
  }
  std::string Table() { return GetParam().sample ? "CUSTOMER" : "EVERY KIND"; }
};

TEST_P(SqlDumpLoads, IntoPostgresWithTheValuesOfTheJsonOutput) {
  // Must stand in the test body, before the database is made: the macro skips or fails by
  // returning from the current function.
  DE4_REQUIRE_POSTGRES(dir_.path());
  // Destroyed at the end of the body, while dir_ still exists; dropping the database runs psql,
  // which needs that directory.
  PostgresDatabase db(dir_.path());
  ASSERT_TRUE(db.created());
  const std::string file = File();
  std::vector<std::string> arguments = {"sql", file, "-o", (dir_ / "dump.sql").string()};
  arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
  ProgramRun dump = De4(arguments);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  ProgramRun load = db.Load(dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;

  std::string quoted = "\"" + Table() + "\"";
  ProgramRun rows = db.RowsAsJson(quoted);
  ASSERT_EQ(rows.exitCode, 0) << rows.err;
  // Ordered like the columns of the table, so that the n-th type line belongs to the n-th value of
  // each row. Here the table name is a string literal, hence single quotes.
  ProgramRun types = db.Query(
      "SELECT data_type FROM information_schema.columns WHERE table_name = '" + Table() +
      "' ORDER BY ordinal_position");
  ASSERT_EQ(types.exitCode, 0) << types.err;
  std::vector<Json> loaded;
  for (const std::string &line : Lines(rows.out)) loaded.push_back(Json::parse(line));
  ExpectSameRows(loaded, Lines(types.out), JsonLines(file, GetParam().flags));
}

// There is no skip here: without a sqlite3 program RunProgram gives exit code 127 and the load
// assertion fails.
TEST_P(SqlDumpLoads, IntoSqliteWithTheValuesOfTheJsonOutput) {
  const std::string file = File();
  std::vector<std::string> arguments = {"sql", "--dialect", "sqlite", file, "-o",
                                        (dir_ / "dump.sql").string()};
  arguments.insert(arguments.end(), GetParam().flags.begin(), GetParam().flags.end());
  ProgramRun dump = De4(arguments);
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const std::string database = (dir_ / "loaded.db").string();
  // The dump is the shell's standard input, and -bail stops at the first error.
  ProgramRun load = RunProgram({"sqlite3", "-bail", database}, dir_.path(), dir_ / "dump.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;

  std::string literal = "'" + Table() + "'";
  ProgramRun columns = RunProgram(
      {"sqlite3", "-json", database,
       "SELECT name, type FROM pragma_table_info(" + literal + ") ORDER BY cid"},
      dir_.path());
  ASSERT_EQ(columns.exitCode, 0) << columns.err;
  std::string select = "SELECT ";
  std::vector<std::string> types;
  std::size_t c = 0;
  for (const Json &column : Json::parse(columns.out)) {
    std::string name = column["name"];
    std::string quoted = "\"";
    // Doubles a quote inside an identifier: na"me 'x' becomes "na""me 'x'".
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    const std::string type = column["type"];
    types.push_back(type);
    // hex() gives capitals, so lower() matches them to the JSON digits. The ! in the format lets
    // SQLite print all 17 digits, enough to recover the exact double.
    std::string expression = type == "BLOB"   ? "lower(hex(" + quoted + "))"
                             : type == "REAL" ? "printf('%!.17g', " + quoted + ")"
                                              : quoted;
    // The CASE keeps NULL apart: hex(NULL) would give an empty text and printf a zero.
    select += (c > 0 ? ", " : "") + std::string("CASE WHEN ") + quoted +
              " IS NULL THEN NULL ELSE " + expression + " END AS c" + std::to_string(c);
    ++c;
  }
  select += " FROM \"" + Table() + "\" ORDER BY rowid";
  ProgramRun rows = RunProgram({"sqlite3", "-json", database, select}, dir_.path());
  ASSERT_EQ(rows.exitCode, 0) << rows.err;
  std::vector<Json> loaded;
  // The shell's -json output is one array of all rows, unlike psql's object per line, so it is
  // parsed whole.
  for (const Json &row : Json::parse(rows.out)) loaded.push_back(row);
  ExpectSameRows(loaded, types, JsonLines(file, GetParam().flags));
}

// Goes to both `de4 sql` and `de4 json`, so that the two sides convert alike.
const std::vector<std::string> kTyped = {"--dates", "iso", "--numbers", "ieee"};

// Four cases for two tests make eight, each named after its case, as in
// IntoSqliteWithTheValuesOfTheJsonOutput/SampleTyped.
INSTANTIATE_TEST_SUITE_P(
    Databases, SqlDumpLoads,
    ::testing::Values(DumpCase{"Sample", true, {}}, DumpCase{"SampleTyped", true, kTyped},
                      DumpCase{"EveryKind", false, {}},
                      DumpCase{"EveryKindTyped", false, kTyped}),
    [](const auto &test) { return std::string(test.param.name); });

}  // namespace

#endif
