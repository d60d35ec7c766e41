// What the values become by default: each column of dates read in the
// order its values fit (a tie broken by --date-order, the run's other date
// columns or month-first), one that fits none kept as stored, each said on
// stderr before the records; --dates iso's misfits told ten times a column
// at most.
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

}  // namespace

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
       dayFirst + ": SINCE dates day first (dmy), pivot 30"},
      {"--date-order does not override the values",
       {"csv", dayFirst, "--date-order", "mdy"},
       "SINCE,NAME\n2025-03-05,ab\n1999-02-01,ab\n1936-07-14,ab\n",
       dayFirst + ": SINCE dates day first (dmy), pivot 30"},
      {"a tie goes to month first",
       {"csv", tied},
       "SINCE,NAME\n2025-05-03,ab\n1999-01-02,ab\n",
       tied + ": SINCE dates month first (mdy: every value fits mdy and dmy; month first by "
              "default), pivot 30"},
      {"a tie goes to --date-order",
       {"csv", tied, "--date-order", "dmy", "--century-pivot", "0"},
       "SINCE,NAME\n1925-03-05,ab\n1999-02-01,ab\n",
       tied + ": SINCE dates day first (dmy: every value fits mdy and dmy; --date-order), "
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
    EXPECT_NE(run.err.find("C3.DBS: SINCE dates day first (dmy: every value fits mdy and dmy; "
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
  EXPECT_NE(run.err.find("de4: " + mixed + ": SINCE kept as stored (no date order fits)\n"),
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

#endif
