// SQL text written with the dump helpers, loaded by the real programs and
// read back: PostgreSQL through psql, SQLite through the sqlite3 shell.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/sql_programs.h"
#include "support/database_builder.h"
#include "writers/sql_text.h"
#include "reader/typed_values.h"

using namespace de4reader;
using namespace de4writers;
using namespace de4test;
using nlohmann::json;

namespace {

// Texts that each end something in one of the two SQL forms if they are
// not escaped: a column, a row, the COPY data, a literal, a shell command.
const std::vector<std::string> kAwkwardTexts = {
    "plain",
    "it's \"quoted\"",
    "back\\slash",
    "tab\there",
    "line\nbreak",
    "carriage\rreturn",
    // The sqlite3 shell drops a CR that ends a line of its input.
    "line\r\nend",
    "\r\n",
    "\r",
    "ends\r",
    "\r\r\nboth",
    "a\t'\r\n'\"b\"",
    "\\.",
    "\\N",
    "end\n\\.\nmore",
    "first\n.tables\n.quit",
    "caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC",  // after conversion from the code page
    "",
    "'); DROP TABLE t; --",
    // The longest text of a field, a return in every other byte.
    [] {
      // The length so far picks the next byte: a return at even positions, a line feed at odd
      // ones. The 255th byte has position 254, so the text also ends in a lone return.
      std::string longest;
      while (longest.size() < 255) longest += longest.size() % 2 == 0 ? '\r' : '\n';
      return longest;
    }(),
};

// Lower-case digits with no prefix, to compare with what the databases print. PostgreSQL writes
// bytea in lower case, and the SQLite query lowers its own hex() to match.
std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string hex;
  sql::AppendHex(hex, bytes.data(), bytes.size());
  return hex;
}

// GoogleTest builds a new fixture for each test, so each one has its own ScratchDir object for its
// script and database.
class SqlLoad : public ::testing::Test {
 protected:
  ScratchDir dir_{"de4-sql"};
};

// One script makes the table, copies a row for each awkward text and a last row of nulls, and is
// loaded in a single run. Reading back relies on the rows coming in the order they were copied,
// since row i is compared with text i.
TEST_F(SqlLoad, PostgresCopyTextKeepsEveryTextAndByteAsItWas) {
  DE4_REQUIRE_POSTGRES(dir_.path());
  PostgresDatabase db(dir_.path());
  ASSERT_TRUE(db.created());

  // The space and the quotes make the name unusable unless it is quoted. The same quoted form
  // serves CREATE TABLE, COPY and the reading back.
  const std::string table = "odd \"table\"";
  std::string quoted;
  sql::AppendIdentifier(quoted, table);
  std::string script = "SET client_encoding = 'UTF8';\nBEGIN;\nCREATE TABLE " + quoted +
                       " (\"na me\" text, \"by\"\"tes\" bytea);\nCOPY " + quoted + " FROM stdin;\n";
  std::vector<std::vector<uint8_t>> blobs;
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    // The first byte tells the rows apart and is NUL in row 0. Then come a backslash, a line feed
    // and a tab, which all mean something to COPY, and 0xFF, which no UTF-8 text contains.
    blobs.push_back({static_cast<uint8_t>(i), 0x5C, 0x0A, 0x09, 0xFF});
    sql::AppendCopyText(script, kAwkwardTexts[i]);
    script += '\t';
    sql::AppendCopyBytea(script, blobs[i].data(), blobs[i].size());
    script += '\n';
  }
  // A null in both columns. It has to come back as a JSON null and so stay distinct from the empty
  // text, which is one of the awkward texts.
  script += std::string(sql::kCopyNull) + "\t" + std::string(sql::kCopyNull) + "\n";
  // The end marker must stand on a line of its own, after the line feed of the last row; what
  // follows is read as SQL again.
  script += std::string(sql::kCopyEnd) + "\nCOMMIT;\n";
  WriteFile(dir_ / "load.sql", script);

  ChildRun load = db.Load(dir_ / "load.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;
  ChildRun rows = db.RowsAsJson(quoted);
  ASSERT_EQ(rows.exitCode, 0) << rows.err;
  const std::vector<std::string> lines = Lines(rows.out);
  // One line for each text and one for the nulls. Line feeds inside a text do not add lines,
  // because JSON escapes them.
  ASSERT_EQ(lines.size(), kAwkwardTexts.size() + 1);
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    json row = json::parse(lines[i]);
    EXPECT_EQ(row["na me"], kAwkwardTexts[i]) << "row " << i;
    // The text form of bytea is \x and the digits, so row 0 reads \x005c0a09ff.
    EXPECT_EQ(row["by\"tes"], "\\x" + Hex(blobs[i])) << "row " << i;
  }
  json last = json::parse(lines.back());
  EXPECT_TRUE(last["na me"].is_null());
  EXPECT_TRUE(last["by\"tes"].is_null());
}

TEST_F(SqlLoad, PostgresTakesTheTypedFormsAsTheirTypes) {
  DE4_REQUIRE_POSTGRES(dir_.path());
  PostgresDatabase db(dir_.path());
  ASSERT_TRUE(db.created());

  // Dates are month, day and two-digit year. With the default options 29 becomes 2029 and 30
  // becomes 1930, so the rows stand on both sides of the turn of the century. The numbers cover a
  // repeating fraction, negative zero, large values, NaN and infinity.
  struct Row {
    const char *date;
    const char *time;
    double number;
    float single;
  } rows[] = {
      {"02/29/24", "23:59:59", 0.1, 0.1f},
      {"12/31/99", "00:00:00", 1.0 / 3, 1.0f / 3},
      {"01/01/00", "12:00:01", -0.0, -0.0f},
      {"07/04/29", "01:02:03", 1e300, std::numeric_limits<float>::max()},
      {"07/04/30", "01:02:03", std::numeric_limits<double>::quiet_NaN(),
       std::numeric_limits<float>::quiet_NaN()},
      {"07/04/30", "01:02:03", -std::numeric_limits<double>::infinity(),
       -std::numeric_limits<float>::infinity()},
  };
  std::string script =
      "BEGIN;\nCREATE TABLE t (d date, t time, x double precision, f real);\n"
      "COPY t FROM stdin;\n";
  for (const Row &row : rows) {
    // The array is appended below by its size, without looking for a NUL, so the date has to fill
    // it exactly.
    char iso[de4reader::kIsoDateLength];
    ASSERT_EQ(de4reader::DateToIso(row.date, {}, iso), de4reader::Fit::Ok);
    ASSERT_EQ(de4reader::CheckTime(row.time), de4reader::Fit::Ok);
    de4reader::IeeeNumber number, single;
    const std::vector<uint8_t> bytes = de4test::LeDouble(row.number);
    ASSERT_EQ(de4reader::DecodeIeee(bytes.data(), 8, de4reader::kPostgresTarget, &number),
              de4reader::Fit::Ok);
    // DecodeIeee takes stored bytes, lowest first. Shifting the bits gives that order on any host:
    // 0.1f is 0x3DCCCCCD and becomes CD CC CC 3D.
    uint32_t bits;
    std::memcpy(&bits, &row.single, 4);
    const uint8_t four[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                             static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    ASSERT_EQ(de4reader::DecodeIeee(four, 4, de4reader::kPostgresTarget, &single),
              de4reader::Fit::Ok);
    script.append(iso, sizeof iso).append("\t").append(row.time).append("\t");
    script.append(number.view()).append("\t").append(single.view()).append("\n");
  }
  script += "\\.\nCOMMIT;\n";
  WriteFile(dir_ / "load.sql", script);
  ChildRun load = db.Load(dir_ / "load.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;

  // The table has no key. In a freshly filled table ctid, the place of a row, follows the order of
  // the COPY, so the output lines up with the rows above.
  ChildRun back = db.Query("SELECT d::text, t::text, x::text, f::text FROM t ORDER BY ctid");
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.out,
            "2024-02-29|23:59:59|0.1|0.1\n"
            "1999-12-31|00:00:00|0.3333333333333333|0.33333334\n"
            "2000-01-01|12:00:01|-0|-0\n"
            "2029-07-04|01:02:03|1e+300|3.4028235e+38\n"
            "1930-07-04|01:02:03|NaN|NaN\n"
            "1930-07-04|01:02:03|-Infinity|-Infinity\n");
}

TEST_F(SqlLoad, SqliteShellKeepsEveryLiteralAsItWas) {
  std::string script =
      "BEGIN;\nCREATE TABLE \"we\"\"ird\" (\"a b\" TEXT, \"c\" BLOB, \"x\" REAL);\n";
  // Taken in turn by i % 4: a whole number that could pass for an integer, a short fraction, an
  // infinity, for which SQL has no plain literal, and a fraction needing all its digits. The eight
  // bytes of the same number are the row's blob.
  const double numbers[] = {5.0, 0.1, -std::numeric_limits<double>::infinity(), 1.0 / 3};
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    const std::vector<uint8_t> bytes = de4test::LeDouble(numbers[i % 4]);
    de4reader::IeeeNumber number;
    ASSERT_EQ(de4reader::DecodeIeee(bytes.data(), 8, de4reader::kSqliteTarget, &number),
              de4reader::Fit::Ok);
    script += "INSERT INTO \"we\"\"ird\" VALUES (";
    sql::AppendSqliteText(script, kAwkwardTexts[i]);
    script += ", ";
    sql::AppendSqliteBlob(script, bytes.data(), bytes.size());
    script += ", ";
    sql::AppendSqliteReal(script, number.value, number.view());
    script += ");\n";
  }
  script += "INSERT INTO \"we\"\"ird\" VALUES (NULL, NULL, NULL);\nCOMMIT;\n";
  WriteFile(dir_ / "load.sql", script);

  const std::string db = (dir_ / "t.db").string();
  // With -bail the shell stops at the first failing statement, so an error shows in the exit code.
  ChildRun load = RunProgram({"sqlite3", "-bail", db}, dir_.path(), dir_ / "load.sql");
  ASSERT_EQ(load.exitCode, 0) << load.err;
  // A line such as .tables, if it escaped its literal and ran as a shell command, would print
  // something here.
  ASSERT_EQ(load.out, "");
  // Seventeen significant digits are enough to get the same double back; the ! lifts SQLite's
  // usual limit of sixteen. Ordering by rowid gives the order of insertion.
  ChildRun back = RunProgram({"sqlite3", "-json", db,
                              "SELECT \"a b\" AS a, lower(hex(c)) AS c, typeof(c) AS tc, "
                              "printf('%!.17g', x) AS x, typeof(x) AS tx "
                              "FROM \"we\"\"ird\" ORDER BY rowid"},
                             dir_.path());
  ASSERT_EQ(back.exitCode, 0) << back.err;
  json rows = json::parse(back.out);
  ASSERT_EQ(rows.size(), kAwkwardTexts.size() + 1);
  for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
    EXPECT_EQ(rows[i]["a"], kAwkwardTexts[i]) << "row " << i;
    EXPECT_EQ(rows[i]["c"], Hex(de4test::LeDouble(numbers[i % 4]))) << "row " << i;
    EXPECT_EQ(rows[i]["tc"], "blob");
    EXPECT_EQ(rows[i]["tx"], "real");
    const std::string x = rows[i]["x"];
    // The only infinity in the list is negative, and SQLite prints it as -Inf. The other numbers
    // must come back exactly equal, not merely close.
    if (std::isinf(numbers[i % 4]))
      EXPECT_EQ(x, "-Inf");
    else
      EXPECT_EQ(std::stod(x), numbers[i % 4]) << x;
  }
  EXPECT_TRUE(rows.back()["a"].is_null());
  // The type tells a null apart from an empty blob.
  EXPECT_EQ(rows.back()["tc"], "null");
}

}  // namespace
