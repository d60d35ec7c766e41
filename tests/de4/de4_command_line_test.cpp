// de4's command line: options before or after the command, the command
// lines it refuses, --help, --version and where it looks for the module.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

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
      {{"list", S, "--output-dir", "out"}, "--output-dir is not an option of list"},
      {{"sqlite", S, "-o", "x.db", "--output-dir", "out"},
       "--output-dir is not an option of sqlite"},
      {{"csv", S, "--columns", "NAME,NOPE"}, "--columns: no field is called 'NOPE'"},
      {{"csv", S, "--columns", "15"}, "--columns: there is no field 15 (the file has 14)"},
      {{"csv", S, "--limit", "ten"}, "--limit takes a number of records, not 'ten'"},
      {{"csv", S, "--delimiter", "::"}, "--delimiter takes one character"},
      {{"json", S, "--delimiter", ";"}, "--delimiter is not an option of json"},
      {{"json", S, "--encoding", "raw"},
       "--encoding raw hands over the stored bytes, but JSON "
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
  for (const char *text : {"x,y", "a\"b", "a\rb", "a\nb", ",", "\r\n"})
    cases.push_back({{"csv", S, "--null", text}, kNullRefused});
  cases.push_back({{"csv", S, "--delimiter", ";", "--null", "x;y"}, kNullRefused});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.substr(0, 5 + c.message.size()), "de4: " + c.message) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A text that holds none of them goes through, the comma too when it is
  // not the delimiter.
  ChildRun run = De4({"csv", S, "--delimiter", ";", "--null", "x,y", "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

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
  EXPECT_EQ(version.out.substr(0, version.out.find(", built ")),
            "de4 " DE4_EXPECTED_VERSION "\nfilter " + module);
  EXPECT_TRUE(std::regex_search(version.out, std::regex(", built [A-Z][a-z]{2} [ 0-9]\\d \\d{4} "
                                                        "\\d\\d:\\d\\d:\\d\\d\n$")))
      << version.out;

  // A de4 with no module next to it says where it looked.
  fs::copy_file(DE4_CLI, dir_ / "de4");
  ChildRun alone = De4Program((dir_ / "de4").string(), {"csv", "samples/CUSTOMER.DBS"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err.rfind("de4: no filter module could be loaded (cannot load the filter " +
                                (dir_ / DE4_MODULE_FILE_NAME).string() + ": ",
                            0),
            0u)
      << alone.err;
  EXPECT_NE(alone.err.find("cannot load the filter " DE4_INSTALL_LIBDIR "/" DE4_MODULE_FILE_NAME),
            std::string::npos)
      << alone.err;
}

#endif
