// de4's command line: options before or after the command, the command
// lines it refuses, --help, --version and where it looks for the module.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <algorithm>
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

// The three lines ask for the same thing in different spellings: field 2 of the sample is NAME, so
// "2", "NAME" and "name" choose one column, and "--limit 1" equals "--limit=1".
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
    // -q and --quiet leave out the line that counts the delivered records.
    EXPECT_EQ(run.err, "");
  }
}

// Runs each case with the option after the path, between command and path, and before the command,
// and compares the later two runs with the first. An option that did not take its value would
// leave it behind as a command or a path.
TEST_F(CliTest, EveryOptionWithAValueTakesOneWhereverItStands) {
  const std::string S = "samples/CUSTOMER.DBS";
  const std::string D = "samples/CUSTOMER.dbm";
  const std::string module = fs::path(DE4_CLI).parent_path() / DE4_MODULE_FILE_NAME;
  const std::string db = (dir_ / "x.db").string();
  struct Case {
    std::vector<std::string> command;  // the command and what it needs
    std::vector<std::string> option;   // one or more options with their values
  };
  // The sqlite cases carry --replace because their three runs write the same x.db: from the second
  // run on, the table is already there.
  const std::vector<Case> cases = {
      {{"csv"}, {"--output-dir", (dir_ / "out").string()}},
      {{"csv"}, {"-j", "2"}},
      {{"csv"}, {"--delimiter", ";"}},
      {{"csv"}, {"--line-end", "lf"}},
      {{"csv"}, {"--null", "-"}},
      {{"sql"}, {"--dialect", "sqlite"}},
      {{"sql"}, {"--table", "T"}},
      {{"sqlite", "--replace"}, {"--busy-timeout", "10"}},
      {{"sqlite", "--replace"}, {"-o", db}},
      {{"csv"}, {"-o", (dir_ / "x.csv").string()}},
      {{"csv"}, {"--encoding", "cp850"}},
      {{"csv"}, {"--filter", module}},
      {{"csv"}, {"--data", D}},
      {{"csv"}, {"--limit", "2"}},
      {{"csv"}, {"--columns", "NAME,1"}},
      {{"sql"}, {"--dates", "iso"}},
      {{"sql", "--dates", "iso"}, {"--date-order", "mdy"}},
      {{"sql", "--dates", "iso"}, {"--century-pivot", "30"}},
      {{"sql"}, {"--numbers", "ieee"}},
      {{"sql"}, {"--type", "CUST NO=text"}},
      {{"sql"}, {"--type", "NAME=text", "--type", "2=text", "--type=PHONE=text"}},
      {{"sql"}, {"--names", "snake"}},
  };
  for (const Case &c : cases) {
    // The command's own needs go last, after the path: -o for sqlite.
    std::vector<std::string> rest;
    // Applies to --busy-timeout alone; the other sqlite case tests -o and brings it itself.
    if (c.command[0] == "sqlite" && c.option[0] != "-o") rest = {"-o", db};
    // Joins the parts in the order given and puts rest at the end. For "-j 2" the three orders
    // come out as csv FILE -j 2, csv -j 2 FILE and -j 2 csv FILE.
    auto line = [&](std::initializer_list<const std::vector<std::string> *> parts) {
      std::vector<std::string> arguments;
      for (const std::vector<std::string> *part : parts)
        arguments.insert(arguments.end(), part->begin(), part->end());
      arguments.insert(arguments.end(), rest.begin(), rest.end());
      return arguments;
    };
    const std::vector<std::string> path = {S};
    const std::vector<std::vector<std::string>> orders = {
        line({&c.command, &path, &c.option}),
        line({&c.command, &c.option, &path}),
        line({&c.option, &c.command, &path}),
    };
    SCOPED_TRACE(c.option[0]);
    // The run with the option last is the measure for the other two. Where -o sends the data to a
    // file, stdout is empty and the comparison rests on stderr and the exit code.
    ChildRun last = De4(orders[0]);
    EXPECT_EQ(last.exitCode, 0) << last.err;
    for (std::size_t i = 1; i < orders.size(); ++i) {
      SCOPED_TRACE(i);
      ChildRun run = De4(orders[i]);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, last.out);
      EXPECT_EQ(run.err, last.err);
    }
  }
}

// A refusal means exit code 2, nothing on stdout and a message that begins as given. An expected
// message that ends in a line break is thereby checked to its end; the others pin down the
// beginning.
TEST_F(CliTest, CommandLinesThatCannotBeFollowedAreRefusedWithExitCode2) {
  const std::string S = "samples/CUSTOMER.DBS";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  std::vector<Case> cases = {
      // An unknown word is said with the nearest names, when one is near
      // (a slip of the keys, or case), and with none when nothing is.
      {{"cvs", S}, "'cvs' is not a command; did you mean 'csv'? (de4 --help tells more)\n"},
      {{"xsv", S}, "'xsv' is not a command; did you mean 'csv' or 'tsv'?"},
      {{"frob", S}, "'frob' is not a command (de4 --help tells more)\n"},
      {{"csv", S, "--output-dri", "out"},
       "'--output-dri' is not an option; did you mean '--output-dir'?"},
      {{"csv", "--Limit=1", S}, "'--Limit' is not an option; did you mean '--limit'?"},
      {{"csv", S, "--j", "2"}, "'--j' is not an option; did you mean '-j'?"},
      {{"csv", "--bogus", S}, "'--bogus' is not an option (de4 --help tells more)\n"},
      // Only the command's own are offered.
      {{"list", S, "--output-dri"}, "'--output-dri' is not an option (de4 --help tells more)\n"},
      {{"csv", S, S}, "csv with 2 forms needs --output-dir DIR (one file per form)"},
      {{"show", "samples", "samples"}, "show with 2 forms needs --output-dir DIR"},
      {{"csv", S, "-o", "x.csv", "--output-dir", "out"}, "-o names one output, --output-dir"},
      {{"info", S, S, "--data", "samples/CUSTOMER.dbm"},
       "--data names the data file of one FILE.DBS, not of several"},
      {{"list", S, "--output-dir", "out"}, "--output-dir is not an option of list"},
      {{"sqlite", S, "-o", "x.db", "--output-dir", "out"},
       "--output-dir is not an option of sqlite"},
      {{"csv", S, "--columns", "NAME,Custmer"},
       "--columns: no field is called 'Custmer'; the fields are CUST NO, NAME, PHONE, TAX ID, "
       "POSTCODE, REGION, VISITS, POINTS, BALANCE, DISCOUNT, SINCE, CALL AT, STATUS, NOTES (or "
       "their numbers, 1 to 14)\n"},
      {{"sql", S, "--type", "CALLAT=text"},
       "--type CALLAT=text: no field is called 'CALLAT'; the fields are CUST NO, NAME, PHONE, "
       "TAX ID, POSTCODE, REGION, VISITS, POINTS, BALANCE, DISCOUNT, SINCE, CALL AT, STATUS, "
       "NOTES (or their numbers, 1 to 14); did you mean 'CALL AT'?\n"},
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
  // Each text holds the default delimiter, a quote, a carriage return or a line feed.
  for (const char *text : {"x,y", "a\"b", "a\rb", "a\nb", ",", "\r\n"})
    cases.push_back({{"csv", S, "--null", text}, kNullRefused});
  // With the semicolon as delimiter it is the semicolon that is refused.
  cases.push_back({{"csv", S, "--delimiter", ";", "--null", "x;y"}, kNullRefused});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    // The 5 counts the characters of "de4: ". substr stops at the end of a shorter stderr, so a
    // short message fails the comparison and does not throw.
    EXPECT_EQ(run.err.substr(0, 5 + c.message.size()), "de4: " + c.message) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A text that holds none of them goes through, the comma too when it is
  // not the delimiter.
  ChildRun run = De4({"csv", S, "--delimiter", ";", "--null", "x,y", "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

// A file name may hold a line break, a tab or a terminal's escape: on
// stderr they are escaped, so that each message stays one line and none
// moves the cursor, however it reaches stderr (straight, from a form's block
// under -j, or as the error that ends the run).
TEST_F(CliTest, ControlCharactersOfFileNamesAreEscapedOnStderr) {
  const fs::path sample = fs::path(DE4_SOURCE_ROOT) / "samples";
  // A line feed, the escape that starts a terminal's colour sequence, a tab, DEL and U+009B, a
  // control character that UTF-8 writes as the two bytes C2 9B. The shown form has one escape for
  // that character, not one for each byte.
  const std::string odd = "new\nline\x1b[31m\ttab\x7f\xc2\x9b";
  const std::string shown = "new\\nline\\x1b[31m\\ttab\\x7f\\u009b";
  fs::copy_file(sample / "CUSTOMER.DBS", dir_ / (odd + ".DBS"));
  fs::copy_file(sample / "CUSTOMER.dbm", dir_ / (odd + ".dbm"));
  // Copied without a data file, so that reading it ends with exit code 5 and a message that names
  // the path tried.
  fs::copy_file(sample / "CUSTOMER.DBS", dir_ / "no\rdata.DBS");
  const std::string d = dir_.string();
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> pieces;  // of stderr
  } cases[] = {
      {"read",
       {"csv", d + "/" + odd + ".DBS", "-o", d + "/one.csv"},
       0,
       {shown + ".DBS: 4 records"}},
      {"the error that ends the run",
       {"csv", d + "/no\rdata.DBS"},
       5,
       {"no\\rdata.DBS: data file not found; tried " + d + "/no\\rdata.dbm"}},
      {"each form's block",
       {"csv", d, "--output-dir", d + "/out", "--keep-going", "-j", "2"},
       5,
       {"de4: " + d + "/" + shown + ".DBS: 4 records delivered from " + d + "/" + shown + ".dbm",
        "de4: passed over: " + d + "/no\\rdata.DBS: data file not found"}},
      {"a command line",
       {"csv", d + "/" + odd + ".DBS", "--columns", "A\tB"},
       2,
       {"--columns: no field is called 'A\\tB'"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    for (const std::string &piece : c.pieces)
      EXPECT_NE(run.err.find(piece), std::string::npos) << run.err;
    // Each line one message, with no control character in it.
    std::size_t start = 0;
    // start moves to the byte after each line feed. After the loop it equals the size of stderr
    // exactly when the last line is complete.
    for (std::size_t end; (end = run.err.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = run.err.substr(start, end - start);
      // A line feed let through from a file name would cut its message in two, and the second half
      // would lack this prefix.
      EXPECT_EQ(line.rfind("de4: ", 0), 0u) << line;
      // Compared as unsigned char: where char is signed, the bytes of UTF-8 letters are negative
      // and would count as below 0x20.
      EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
      })) << line;
      // Both bytes of U+009B lie above 0x7f and pass the test of single bytes, so the pair is
      // looked for by itself.
      EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
    }
    EXPECT_EQ(start, run.err.size()) << run.err;
  }
}

TEST_F(CliTest, HelpVersionAndTheModuleSearch) {
  for (const char *command : {"info", "fields", "show", "csv", "tsv", "json", "sqlite"}) {
    ChildRun help = De4({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match at the start alone, so the result 0 means that the help
    // begins with this usage line.
    EXPECT_EQ(help.out.rfind(std::string("usage: de4 ") + command + " ", 0), 0u) << help.out;
  }
  ChildRun help = De4({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("exit codes:"), std::string::npos);

  ChildRun version = De4({"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  const std::string module = fs::path(DE4_CLI).parent_path() / DE4_MODULE_FILE_NAME;
  // The part before the build time is fixed: the release and the path of the module beside the
  // program. The time changes with the build, so the next check tests its form alone.
  EXPECT_EQ(version.out.substr(0, version.out.find(", built ")),
            "de4 " DE4_EXPECTED_VERSION "\nfilter " + module);
  // The day takes two characters, the first of which may be a blank, as in "Mar  5".
  EXPECT_TRUE(std::regex_search(version.out, std::regex(", built [A-Z][a-z]{2} [ 0-9]\\d \\d{4} "
                                                        "\\d\\d:\\d\\d:\\d\\d\n$")))
      << version.out;

  // A de4 with no module next to it says where it looked.
  fs::copy_file(DE4_CLI, dir_ / "de4");
  // The copy still starts in the source tree, so the sample's path is good and the module is the
  // one thing it lacks.
  ChildRun alone = De4Program((dir_ / "de4").string(), {"csv", "samples/CUSTOMER.DBS"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err.rfind("de4: no filter module could be loaded (cannot load the filter " +
                                (dir_ / DE4_MODULE_FILE_NAME).string() + ": ",
                            0),
            0u)
      << alone.err;
  // The install directory is tried too, and the same message names it.
  EXPECT_NE(alone.err.find("cannot load the filter " DE4_INSTALL_LIBDIR "/" DE4_MODULE_FILE_NAME),
            std::string::npos)
      << alone.err;
}

#endif
