// The output checks that fuzz_de4 and its replay share: they take a true
// output of each format, and each fault a writer could make breaks them
// with its reason.  A check that let a fault through would leave the
// fuzzer blind to it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/delimited_checks.h"
#include "support/json_checks.h"
#include "support/kept_records.h"
#include "support/sql_checks.h"
#include "support/valid_utf8.h"

namespace {

using de4reader::ValueKind;
using de4test::Capture;

// Satisfies the RecordSink reference that Capture's constructor requires; the tests fill the
// capture directly and never call through it.
class NoWriter : public de4reader::RecordSink {
 public:
  void Begin(const de4reader::DocumentInfo &) override {}
  bool Record(const de4reader::RecordView &) override { return true; }
  void End(const de4reader::ReadOutcome &) override {}
};

// ID, NAME: (1, the empty text), (NULL, "a<TAB>b").
struct Handed {
  // Declared ahead of capture, which keeps a reference to it, so it is constructed first and
  // destroyed last.
  NoWriter writer;
  Capture capture{"test", writer};
  // Sets the fields and records straight into the capture instead of passing them through Begin
  // and Record. As shared stays null, kept() returns these records.
  Handed() {
    capture.info.fields = {{.name = "ID"}, {.name = "NAME"}};
    de4test::Value one{.kind = ValueKind::Integer, .text = "1", .integer = 1};
    de4test::Value empty{.kind = ValueKind::Text};
    // The default kind of a Value is Null.
    de4test::Value null{};
    de4test::Value tab{.kind = ValueKind::Text, .text = "a\tb"};
    capture.records = {{one, empty}, {null, tab}};
  }
};

// CSV tells the two apart by quotes: the empty text is "" and NULL is nothing at all. The tab
// needs no quoting here.
const std::string kCsv = "ID,NAME\r\n1,\"\"\r\n,a\tb\r\n";
// In TSV an empty field is the empty text and \N is NULL; the tab inside the value is written as a
// backslash and t, since a bare one would split the field.
const std::string kTsv = "ID\tNAME\n1\t\n\\N\ta\\tb\n";
// A raw string, so the \t reaches the parser as a two-character JSON escape, not as a tab.
const std::string kJson = R"([{"ID":1,"NAME":""},{"ID":null,"NAME":"a\tb"}])";
const std::string kJsonLines = "{\"ID\":1,\"NAME\":\"\"}\n{\"ID\":null,\"NAME\":\"a\\tb\"}\n";
// The tab stands bare inside the SQL literal, where it needs no escape.
const std::string kSqliteDump =
    "BEGIN;\nCREATE TABLE \"F\" (\"ID\" INTEGER, \"NAME\" TEXT);\n"
    "INSERT INTO \"F\" VALUES (1, '');\nINSERT INTO \"F\" VALUES (NULL, 'a\tb');\nCOMMIT;\n";
// The rows between COPY and the \. line use the same escapes as the TSV sample, and COMMIT must
// follow them.
const std::string kPostgresDump =
    "BEGIN;\nCREATE TABLE \"F\" (\"ID\" bigint, \"NAME\" text);\n"
    "COPY \"F\" (\"ID\", \"NAME\") FROM stdin;\n1\t\n\\N\ta\\tb\n\\.\nCOMMIT;\n";

TEST(OutputChecks, TakeTrueOutputs) {
  Handed handed;
  de4test::CheckCsv(kCsv, handed.capture);
  de4test::CheckTsv(kTsv, handed.capture);
  de4test::CheckJson(kJson, handed.capture, false);
  de4test::CheckJson(kJsonLines, handed.capture, true);
  de4test::CheckSqliteDump(kSqliteDump, handed.capture);
  de4test::CheckPostgresDump(kPostgresDump, handed.capture);
}

enum class Format { Csv, Tsv, Json, JsonLines, SqliteDump, PostgresDump };

// One faulty output and the message that must result. The reason need match only a part of stderr,
// so it can be a short piece of the message.
struct Fault {
  const char *what;
  Format format;
  std::string output;
  const char *reason;  // a regular expression for stderr
};

// Both JSON formats go to one function, told apart by its last argument.
void Check(Format format, const std::string &output, const Capture &read) {
  switch (format) {
    case Format::Csv: de4test::CheckCsv(output, read); break;
    case Format::Tsv: de4test::CheckTsv(output, read); break;
    case Format::Json: de4test::CheckJson(output, read, false); break;
    case Format::JsonLines: de4test::CheckJson(output, read, true); break;
    case Format::SqliteDump: de4test::CheckSqliteDump(output, read); break;
    case Format::PostgresDump: de4test::CheckPostgresDump(output, read); break;
  }
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(OutputChecksDeathTest, BreakOnEachFaultWithItsReason) {
  // Each output strays from a true one at one point, so that the intended check is the one to
  // fire. With the bare TSV tab, the second row splits into \N, a and b: 3 fields for 2 values.
  // The same bare tab in COPY fails sooner, as its field 1 is just "a". The lost JSON key leaves
  // two members in the object, so the size check passes and the key lookup must catch it.
  const std::vector<Fault> faults = {
      {"CSV NULL quoted", Format::Csv, "ID,NAME\r\n1,\"\"\r\n\"\",a\tb\r\n", "NULL but written"},
      {"CSV empty text unquoted", Format::Csv, "ID,NAME\r\n1,\r\n,a\tb\r\n", "does not read back"},
      {"CSV LF line end", Format::Csv, "ID,NAME\n1,\"\"\r\n,a\tb\r\n", "no delimiter or CRLF"},
      {"CSV record lost", Format::Csv, "ID,NAME\r\n1,\"\"\r\n", "2 rows for 2 records"},
      {"TSV tab unescaped", Format::Tsv, "ID\tNAME\n1\t\n\\N\ta\tb\n", "3 fields for 2 values"},
      {"TSV NULL as empty", Format::Tsv, "ID\tNAME\n1\t\n\ta\\tb\n", "does not read back"},
      {"TSV unknown escape", Format::Tsv, "ID\tNAME\n1\t\n\\N\ta\\xb\n", "unknown escape"},
      {"JSON number as text", Format::Json, R"([{"ID":"1","NAME":""},{"ID":null,"NAME":"a\tb"}])",
       "record 0 value 0 does not read back"},
      {"JSON key lost", Format::Json, R"([{"ID":1,"N":""},{"ID":null,"NAME":"a\tb"}])",
       "lacks its key 1"},
      {"JSON Lines last line open", Format::JsonLines,
       "{\"ID\":1,\"NAME\":\"\"}\n{\"ID\":null,\"NAME\":\"a\\tb\"}", "no line feed"},
      {"SQLite dump row lost", Format::SqliteDump,
       "CREATE TABLE \"F\" (\"ID\", \"NAME\");\nINSERT INTO \"F\" VALUES (1, '');\n",
       "1 rows for 2 records"},
      {"SQLite dump NULL as text", Format::SqliteDump,
       "CREATE TABLE \"F\" (\"ID\", \"NAME\");\nINSERT INTO \"F\" VALUES (1, '');\n"
       "INSERT INTO \"F\" VALUES ('', 'a\tb');\n",
       "record 1 value 0 does not read back"},
      {"COPY tab unescaped", Format::PostgresDump,
       "COPY \"F\" (\"ID\", \"NAME\") FROM stdin;\n1\t\n\\N\ta\tb\n\\.\nCOMMIT;\n",
       "record 1 value 1 does not read back"},
      {"COPY no COMMIT", Format::PostgresDump,
       "COPY \"F\" (\"ID\", \"NAME\") FROM stdin;\n1\t\n\\N\ta\\tb\n\\.\n", "COMMIT"},
      {"COPY inside a literal", Format::PostgresDump,
       "SELECT 'x\nCOPY \"F\" (\"ID\") FROM stdin;\n';\n", "no COPY"},
  };
  // One capture serves all rows: each death happens in a child process, so what a broken check
  // leaves behind, such as a table F in the SQLite connection, does not reach the next row.
  Handed handed;
  for (const Fault &fault : faults) {
    // Names the row in a failure message, since all rows share one EXPECT_DEATH line.
    SCOPED_TRACE(fault.what);
    EXPECT_DEATH(Check(fault.format, fault.output, handed.capture), fault.reason);
  }
}

// The accepted text holds sequences of one, two, three and four bytes.
TEST(ValidUtf8, RefusesWhatIsNotWellFormed) {
  EXPECT_TRUE(de4test::ValidUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // In order: a lead byte alone, an overlong form, a surrogate, a code point past U+10FFFF, a
  // continuation byte alone, and a three-byte sequence cut short.
  for (const char *bad :
       {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE2\x82"})
    EXPECT_FALSE(de4test::ValidUtf8(bad)) << bad;
}

}  // namespace
