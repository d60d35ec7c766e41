// What the values become by default: each column of dates read in the
// order its values fit (a tie broken by --date-order, the run's other date
// columns or month-first), one that fits none kept as stored, each said on
// stderr before the records; --dates iso's misfits told ten times a column
// at most; each column of stored numbers read in the one form that makes
// sense of every value, else kept as stored with the forms that came close.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <filesystem>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// A date column of `dates` (six digits each, as stored) and a name.
DatabaseBuilder DatesForm(const std::vector<std::string> &dates) {
  DatabaseBuilder db;
  db.Field({.name = "SINCE", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4});
  for (const std::string &date : dates) db.AddRecord(0, {Text(date), Text("ab")});
  db.AddRaw({0x1A});
  return db;
}

// Day-first dates; only the last tells the order.
const std::vector<std::string> kDayFirst = {"050325", "010299", "140736"};
// Dates that fit month-first and day-first alike.
const std::vector<std::string> kTied = {"050325", "010299"};

// A column of each number form, one of zeros and one of bytes that are no
// number: MBF doubles, IEEE singles, 64-bit integers.
DatabaseBuilder NumbersForm() {
  DatabaseBuilder db;
  const auto eight = [](const char *name) {
    return FieldSpec{.name = name,
                     .kind = 3,
                     .displayLength = 10,
                     .width = 8,
                     .subtype = 1,
                     .integerDigits = 7};
  };
  db.Field(eight("PRICE"))
      .Field({.name = "RATE",
              .kind = 3,
              .displayLength = 5,
              .width = 4,
              .subtype = 2,
              .integerDigits = 2})
      .Field(eight("COUNT"))
      .Field(eight("NIL"))
      .Field(eight("JUNK"));
  const Bytes zero(8, 0);
  db.AddRecord(0, {{0, 0, 0, 0, 0, 0x70, 0x6a, 0x8b},  // 1875.5
                   {0, 0, 0x20, 0x40},                 // 2.5
                   {0xdc, 0x05, 0, 0, 0, 0, 0, 0},     // 1500
                   zero,
                   {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}})
      .AddRecord(0, {{0, 0, 0, 0, 0, 0, 0xa9, 0x86},                    // -42.25
                     {0, 0, 0, 0x3e},                                   // 0.125
                     {0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},  // -3
                     zero,
                     {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}})
      .AddRecord(0, {{0xd8, 0xa3, 0x70, 0x3d, 0x0a, 0xd7, 0x23, 0x7a},  // 0.01
                     {0, 0, 0x20, 0x41},                                // 10
                     {12, 0, 0, 0, 0, 0, 0, 0},
                     zero,
                     {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88}})
      .AddRaw({0x1A});
  return db;
}

}  // namespace

TEST_F(CliTest, NumbersAreReadInTheOneFormTheirValuesFitAndTheChoiceIsSaid) {
  const std::string dbs = Install(NumbersForm(), "NUMS");
  ChildRun run = De4({"csv", dbs, "--line-end", "lf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "PRICE,RATE,COUNT,NIL,JUNK\n"
            "1875.5,2.5,1500,0,123456789abcdef0\n"
            "-42.25,0.125,-3,0,4142434445464748\n"
            "0.01,10,12,0,ffeeddccbbaa9988\n");
  EXPECT_EQ(
      run.err.find(
          "de4: " + dbs +
          ": texts cp437 (plain ASCII); PRICE numbers (MBF double); RATE numbers (IEEE single); COUNT numbers "
          "(64-bit integer); NIL numbers (every value 0); JUNK kept as stored (no "
          "form fits)\n"),
      0u)
      << run.err;
  EXPECT_NE(run.err.find("de4: " + dbs +
                         ": JUNK: no form makes sense of every value; --type "
                         "\"JUNK=FORM\" reads the column in one (ieee, mbf or int64)"),
            std::string::npos)
      << run.err;

  // Typed in SQLite as numbers, the column kept as stored as a BLOB.
  const fs::path db = dir_ / "nums.db";
  ASSERT_EQ(De4({"sqlite", dbs, "-o", db.string(), "-q"}).exitCode, 0);
  Sql sql(db);
  EXPECT_EQ(sql.Rows("SELECT group_concat(type, ',') FROM pragma_table_info('NUMS')"),
            std::vector<std::string>{"REAL,REAL,REAL,REAL,BLOB"});
  EXPECT_EQ(sql.Rows("SELECT sum(PRICE), sum(COUNT) FROM NUMS"),
            std::vector<std::string>{"1833.26|1509.0"});

  // One form for every column, or one column in a form of its own.
  struct Case {
    std::vector<std::string> flags;
    const char *csv;
  } cases[] = {
      {{"--numbers", "stored"},
       "PRICE,RATE,COUNT,NIL,JUNK\n0000000000706a8b,00002040,dc05000000000000,0000000000000000,"
       "123456789abcdef0\n"},
      {{"--numbers", "hex", "--type", "COUNT=auto"},
       "PRICE,RATE,COUNT,NIL,JUNK\n0000000000706a8b,00002040,1500,0000000000000000,"
       "123456789abcdef0\n"},
      {{"--numbers", "int64"},
       "PRICE,RATE,COUNT,NIL,JUNK\n-8400779009603928064,00002040,1500,0,-1090226688147180526\n"},
      {{"--type", "JUNK=ieee", "--type", "PRICE=stored"},
       "PRICE,RATE,COUNT,NIL,JUNK\n0000000000706a8b,2.5,1500,0,-4.886459655043775e+235\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags[1]);
    std::vector<std::string> arguments = {"csv", dbs, "--line-end", "lf", "--limit", "1"};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    ChildRun typed = De4(arguments);
    ASSERT_EQ(typed.exitCode, 0) << typed.err;
    EXPECT_EQ(typed.out, c.csv);
  }
}

TEST_F(CliTest, DatesAreReadInTheOrderTheirValuesFitAndTheChoiceIsSaid) {
  const std::string dayFirst = Install(DatesForm(kDayFirst), "DAYS");
  const std::string tied = Install(DatesForm(kTied), "TIED");
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *csv;
    std::string said;
  } cases[] = {
      {"one order fits",
       {"csv", dayFirst},
       "SINCE,NAME\n2025-03-05,ab\n1999-02-01,ab\n1936-07-14,ab\n",
       dayFirst + ": texts cp437 (plain ASCII); SINCE dates day first (dmy), pivot 30"},
      {"--date-order does not override the values",
       {"csv", dayFirst, "--date-order", "mdy"},
       "SINCE,NAME\n2025-03-05,ab\n1999-02-01,ab\n1936-07-14,ab\n",
       dayFirst + ": texts cp437 (plain ASCII); SINCE dates day first (dmy), pivot 30"},
      {"a tie goes to month first",
       {"csv", tied},
       "SINCE,NAME\n2025-05-03,ab\n1999-01-02,ab\n",
       tied +
           ": texts cp437 (plain ASCII); SINCE dates month first (mdy: every value fits mdy and dmy; month first by "
           "default), pivot 30"},
      {"a tie goes to --date-order",
       {"csv", tied, "--date-order", "dmy", "--century-pivot", "0"},
       "SINCE,NAME\n1925-03-05,ab\n1999-02-01,ab\n",
       tied +
           ": texts cp437 (plain ASCII); SINCE dates day first (dmy: every value fits mdy and dmy; --date-order), "
           "pivot 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--line-end", "lf"});
    ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.csv);
    EXPECT_EQ(run.err.find("de4: " + c.said + "\n"), 0u) << run.err;
    EXPECT_EQ(De4({"csv", c.arguments[1], "-q"}).err, "");
  }
}

// One installation wrote them all: a form whose dates tie takes the order
// the forms before it were decided in, with -j as one after the other.
TEST_F(CliTest, ATieTakesTheOrderOfTheRunsOtherForms) {
  const fs::path forms = dir_ / "forms";
  fs::create_directories(forms);
  for (const char *name : {"A1", "B2", "C3"}) {
    const std::string dbs = Install(DatesForm(name[0] == 'A' ? kDayFirst : kTied), name);
    fs::rename(dbs, forms / (std::string(name) + ".DBS"));
    fs::rename(fs::path(dbs).replace_extension(".dbm"), forms / (std::string(name) + ".dbm"));
  }
  for (const char *jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const fs::path out = dir_ / (std::string("out") + jobs);
    ChildRun run = De4({"csv", forms.string(), "--output-dir", out.string(), "-j", jobs,
                        "--line-end", "lf"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(out / "C3.csv"), "SINCE,NAME\n2025-03-05,ab\n1999-02-01,ab\n");
    EXPECT_NE(
        run.err.find(
            "C3.DBS: texts cp437 (plain ASCII); SINCE dates day first (dmy: every value fits mdy and dmy; "
            "as the run's other date columns), pivot 30\n"),
        std::string::npos)
        << run.err;
  }
}

TEST_F(CliTest, AColumnOfDatesThatFitsNoOrderStaysAsStoredAndSaysHowToForceIt) {
  const std::string mixed = Install(DatesForm({"050325", "140736", "071436", "010101"}), "MIXED");
  ChildRun run = De4({"csv", mixed, "--line-end", "lf"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "SINCE,NAME\n05/03/25,ab\n14/07/36,ab\n07/14/36,ab\n01/01/01,ab\n");
  EXPECT_NE(
      run.err.find("de4: " + mixed +
                   ": texts cp437 (plain ASCII); SINCE kept as stored (no date order fits)\n"),
      std::string::npos)
      << run.err;
  // The third record, at byte 26.
  EXPECT_NE(run.err.find("de4: " + mixed +
                         ": SINCE: \"07/14/36\" (record at byte 26) fits no "
                         "date order that the values before it fit; --type \"SINCE=date\" "
                         "with --date-order ORDER"),
            std::string::npos)
      << run.err;
  // Forced as it says: the values that do not fit are missing.
  ChildRun forced = De4({"csv", mixed, "--type", "SINCE=date", "--date-order", "dmy", "-q",
                         "--line-end", "lf"});
  EXPECT_EQ(forced.exitCode, 6) << forced.err;
  EXPECT_EQ(forced.out, "SINCE,NAME\n2025-03-05,ab\n1936-07-14,ab\n,ab\n2001-01-01,ab\n");
}

// --dates iso reads every date in the order asked for; each column's
// misfits are told ten at most, then their count.
TEST_F(CliTest, IsoDatesTellTenMisfitsAColumnThenTheirCount) {
  std::vector<std::string> dates;
  for (int day = 13; day <= 27; ++day) dates.push_back(std::to_string(day) + "0799");
  const std::string dbs = Install(DatesForm(dates), "MANY");
  ChildRun run = De4({"csv", dbs, "--dates", "iso"});
  EXPECT_EQ(run.exitCode, 6) << run.err;
  std::size_t told = 0;
  for (std::size_t at = 0;
       (at = run.err.find("is not a date (mdy); written as missing", at)) != std::string::npos;
       ++at)
    ++told;
  EXPECT_EQ(told, 10u) << run.err;
  EXPECT_NE(run.err.find("de4: warning: " + dbs +
                         ": field \"SINCE\": 5 more value(s) not told "
                         "one by one (the last is not a date (mdy)) were written as missing\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("15 value(s) did not fit"), std::string::npos) << run.err;
  // By default the column is read day first, every value in place.
  ChildRun byDefault = De4({"csv", dbs});
  EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
  EXPECT_EQ(byDefault.err.find("warning"), std::string::npos) << byDefault.err;
}

// fields makes the survey too: READ AS, and the JSON keys; without the
// data file what only the values tell is unknown.
TEST_F(CliTest, FieldsTellHowEachFieldIsRead) {
  const std::string numbers = Install(NumbersForm(), "NUMS");
  const std::string days = Install(DatesForm(kDayFirst), "DAYS");
  ChildRun text = De4({"fields", numbers});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  for (const char *line : {"1  PRICE     10  bytes8          2  number (MBF double)\n",
                           "2  RATE       5  bytes4          2  number (IEEE single)\n",
                           "4  NIL       10  bytes8          2  number (0 in every form)\n",
                           "5  JUNK      10  bytes8          2  stored\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << text.out;
  ChildRun json = De4({"fields", days, "--json", "--dates", "iso"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"name\": \"SINCE\", \"display_width\": 8, \"value_type\": \"text\", "
                          "\"precision\": 8, \"read_as\": \"date\", \"number_form\": null, "
                          "\"date_order\": \"mdy\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(De4({"fields", days}).out.find("date (dmy)"), std::string::npos);
  fs::remove(fs::path(numbers).replace_extension(".dbm"));
  ChildRun alone = De4({"fields", numbers, "--type", "RATE=mbf"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_NE(alone.out.find("PRICE     10  bytes8          2  unknown\n"), std::string::npos)
      << alone.out;
  EXPECT_NE(alone.out.find("RATE       5  bytes4          2  number (MBF single)\n"),
            std::string::npos)
      << alone.out;
}

#endif
