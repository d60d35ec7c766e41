// de4 on a directory of forms as people hold them: names in mixed case, a
// broken form, a data file that was renamed, one partly readable form, and
// a directory below.  Runs the built de4 as a user does.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(Directories, AreNotTested) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// NAME (text) and N (a number); `names` one record each, then the end
// marker.  Record length: 9 bytes.
DatabaseBuilder Form(const std::vector<std::string> &names) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  int16_t n = 1;
  for (const std::string &name : names) db.AddRecord(0, {Text(name), Le16(n++)});
  db.AddRaw({0x1A});
  return db;
}

class DirectoryTest : public De4Test {
 protected:
  // de4 starts in the scratch directory, which holds shop/, and leaves its
  // standard output and error in run/, out of the way of what it writes.
  DirectoryTest() : De4Test("de4-dirs") { captureDir_ = dir_ / "run"; }

  // shop/ holds, in the order of their names without regard to case:
  //   CUSTOMER.DBS  its data file customer.dbm (found but for case)
  //   NOTES.DBS     not a definition file (exit 4)
  //   orders.dbs    orders.dbm, the last record cut short (exit 6)
  //   Parts.Dbs     its data file renamed to parts_copy.dat (exit 5)
  //   sub/ITEMS.DBS ITEMS.DBM, found with -r only
  void SetUp() override {
    De4Test::SetUp();
    shop_ = scratch_.path() / "shop";
    fs::create_directories(shop_ / "sub");
    fs::create_directories(scratch_.path() / "run");
    Put(Form({"ann", "bob"}), "CUSTOMER.DBS", "customer.dbm");
    WriteFile(shop_ / "NOTES.DBS", std::string_view("these are my notes, not a form\n"));
    DatabaseBuilder orders = Form({"o1", "o2", "o3"});
    orders.data.resize(22);  // the third record cut short
    Put(orders, "orders.dbs", "orders.dbm");
    Put(Form({"nut"}), "Parts.Dbs", "parts_copy.dat");
    Put(Form({"box", "bag", "jar", "can"}), "sub/ITEMS.DBS", "sub/ITEMS.DBM");
  }

  void Put(const DatabaseBuilder &db, const std::string &definition, const std::string &data) {
    WriteFile(shop_ / definition, db.Definition());
    WriteFile(shop_ / data, db.data);
  }

  std::string S(const std::string &name) const { return (shop_ / name).string(); }

  fs::path shop_;
};

TEST_F(DirectoryTest, ListShowsEveryFormAndExitsWithTheFirstFailure) {
  ChildRun json = De4({"list", "shop", "--json"});
  EXPECT_EQ(json.exitCode, 4) << json.err;  // NOTES.DBS comes first
  const nlohmann::json forms = nlohmann::json::parse(json.out);
  ASSERT_EQ(forms.size(), 4u) << json.out;
  struct Expected {
    const char *path;
    nlohmann::json dataPath, records, deleted, ended;
    const char *error;  // a piece of the message; null: no error
  } expected[] = {
      {"shop/CUSTOMER.DBS", "shop/customer.dbm", 2, 0, "end_marker", nullptr},
      {"shop/NOTES.DBS", nullptr, nullptr, nullptr, nullptr, "damaged DataEase 4.x definition"},
      {"shop/orders.dbs", "shop/orders.dbm", 2, 0, "damaged_record", nullptr},
      {"shop/Parts.Dbs", nullptr, nullptr, nullptr, nullptr,
       "tried shop/Parts.dbm, shop/Parts.DBM"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const Expected &e = expected[i];
    const nlohmann::json &form = forms[i];
    SCOPED_TRACE(e.path);
    EXPECT_EQ(form["path"], e.path);
    EXPECT_EQ(form["data_path"], e.dataPath);
    EXPECT_EQ(form["fields"], e.error ? nlohmann::json() : nlohmann::json(2));
    EXPECT_EQ(form["records"], e.records);
    EXPECT_EQ(form["deleted"], e.deleted);
    EXPECT_EQ(form["ended"], e.ended);
    if (e.error)
      EXPECT_NE(form["error"].get<std::string>().find(e.error), std::string::npos) << form;
    else
      EXPECT_TRUE(form["error"].is_null()) << form;
  }
  EXPECT_NE(json.err.find("shop/CUSTOMER.DBS: its data file is shop/customer.dbm, the one "
                          "file named like shop/CUSTOMER.dbm but for case"),
            std::string::npos)
      << json.err;

  // The text: one line per form, below the directory with -r; the renamed
  // data file named outright.
  ChildRun text = De4({"list", "shop", "-r"});
  EXPECT_EQ(text.exitCode, 4);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 7u) << text.out;  // a header, a rule and five forms
  EXPECT_EQ(lines[2].rfind("shop/CUSTOMER.DBS   shop/customer.dbm", 0), 0u) << text.out;
  EXPECT_NE(lines[2].find("2        2        0  end_marker"), std::string::npos) << text.out;
  EXPECT_NE(lines[3].find("error: damaged DataEase 4.x definition file"), std::string::npos);
  EXPECT_NE(lines[5].find(" none "), std::string::npos) << text.out;
  EXPECT_EQ(lines[6].rfind("shop/sub/ITEMS.DBS  shop/sub/ITEMS.DBM", 0), 0u) << text.out;
  EXPECT_NE(lines[6].find("4        0  end_marker"), std::string::npos) << text.out;

  ChildRun named = De4({"list", "shop/Parts.Dbs", "--data", "shop/parts_copy.dat", "--json"});
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(nlohmann::json::parse(named.out)[0]["data_path"], "shop/parts_copy.dat");
  EXPECT_EQ(nlohmann::json::parse(named.out)[0]["records"], 1);
}

TEST_F(DirectoryTest, OutputDirStopsAtTheFirstUnreadableFormOrWithKeepGoingPassesItOver) {
  fs::create_directories(scratch_.path() / "out");
  WriteFile(scratch_.path() / "out/CUSTOMER.csv", std::string_view("old\n"));

  ChildRun stopped = De4({"csv", "shop", "--output-dir", "out"});
  EXPECT_EQ(stopped.exitCode, 4) << stopped.err;
  EXPECT_EQ(ReadText(scratch_.path() / "out/CUSTOMER.csv"), "NAME,N\r\nann,1\r\nbob,2\r\n");
  EXPECT_FALSE(fs::exists(scratch_.path() / "out/orders.csv"));

  ChildRun going = De4({"csv", "shop", "-r", "--keep-going", "--output-dir", "out"});
  EXPECT_EQ(going.exitCode, 4) << going.err;
  EXPECT_EQ(ReadText(scratch_.path() / "out/orders.csv"), "NAME,N\r\no1,1\r\no2,2\r\n");
  EXPECT_EQ(ReadText(scratch_.path() / "out/sub/ITEMS.csv").substr(0, 15), "NAME,N\r\nbox,1\r\n");
  EXPECT_FALSE(fs::exists(scratch_.path() / "out/NOTES.csv"));
  EXPECT_FALSE(fs::exists(scratch_.path() / "out/Parts.csv"));
  EXPECT_NE(going.err.find("de4: passed over: shop/NOTES.DBS: damaged"), std::string::npos)
      << going.err;
  EXPECT_NE(going.err.find("de4: passed over: shop/Parts.Dbs: data file not found"),
            std::string::npos);
  EXPECT_NE(going.err.find("de4: 3 forms written, 2 passed over (exit 4: the first failure's)\n"),
            std::string::npos)
      << going.err;

  // info shows a form without its data file whole, and exits 5 for it: the
  // closing line tells that code too.
  ChildRun shown = De4({"info", "shop/CUSTOMER.DBS", "shop/Parts.Dbs", "--keep-going"});
  EXPECT_EQ(shown.exitCode, 5) << shown.err;
  EXPECT_NE(shown.err.find("de4: 2 forms written, 0 passed over (exit 5: the first failure's)\n"),
            std::string::npos)
      << shown.err;

  // Only a form partly read: the run goes on and exits 6.
  ChildRun partly = De4({"json", "--lines", "shop/orders.dbs", "shop/CUSTOMER.DBS", "--output-dir",
                         "out"});
  EXPECT_EQ(partly.exitCode, 6) << partly.err;
  EXPECT_EQ(ReadText(scratch_.path() / "out/CUSTOMER.jsonl"),
            "{\"NAME\": \"ann\", \"N\": 1}\n{\"NAME\": \"bob\", \"N\": 2}\n");

  // Two forms of one name, without regard to case: the later gets _2.
  fs::create_directories(scratch_.path() / "other");
  fs::copy_file(shop_ / "CUSTOMER.DBS", scratch_.path() / "other/customer.dbs");
  fs::copy_file(shop_ / "customer.dbm", scratch_.path() / "other/customer.dbm");
  ChildRun twice = De4({"tsv", "shop/CUSTOMER.DBS", "other", "--output-dir", "out2"});
  EXPECT_EQ(twice.exitCode, 0) << twice.err;
  EXPECT_TRUE(fs::exists(scratch_.path() / "out2/CUSTOMER.tsv"));
  EXPECT_TRUE(fs::exists(scratch_.path() / "out2/customer_2.tsv"));
  EXPECT_NE(twice.err.find("other/customer.dbs: written to out2/customer_2.tsv: the name "
                           "customer.tsv is taken by an earlier form"),
            std::string::npos)
      << twice.err;
}

// Everything below `dir`: each file's path and its bytes.
std::map<std::string, std::string> Tree(const fs::path &dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto &entry : fs::recursive_directory_iterator(dir, error))
    files[fs::relative(entry.path(), dir).string()] = entry.is_regular_file()
                                                          ? ReadText(entry.path())
                                                          : "(directory)";
  return files;
}

// -j N writes and says what -j 1 does, whatever the timing: the same
// files, the same stdout and stderr, the same exit code; a run that stops
// at a form leaves the forms after it as they were, also those read by
// then.
TEST_F(DirectoryTest, FormsAtOnceWriteAndSayWhatOneAfterAnotherDoes) {
  // More forms below, of several sizes; one has a byte that ASCII lacks.
  for (int i = 1; i <= 8; ++i) {
    std::vector<std::string> names(static_cast<std::size_t>(i * 300), "f" + std::to_string(i));
    if (i == 3) names[7] = "caf\xE9";
    char name[16];
    std::snprintf(name, sizeof name, "sub/F%02d", i);
    Put(Form(names), std::string(name) + ".DBS", std::string(name) + ".dbm");
  }
  // Its directory in the output is made by no form before it.
  fs::create_directories(shop_ / "later");
  Put(Form({"late"}), "later/LATE.DBS", "later/LATE.dbm");
  const fs::path out = scratch_.path() / "out";
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
  } cases[] = {
      {"csv, passing over", {"csv", "shop", "-r", "--keep-going", "--output-dir", "out"}, 4},
      {"csv, stopped by the second form", {"csv", "shop", "-r", "--output-dir", "out"}, 4},
      {"json, damaged records passed over, bytes without a character",
       {"json", "--lines", "shop", "-r", "--keep-going", "--skip-damaged", "--encoding", "ascii",
        "--output-dir", "out"},
       4},
      {"tsv of the readable forms",
       {"tsv", "shop/sub", "shop/orders.dbs", "--output-dir", "out"},
       6},
      {"list", {"list", "shop", "-r"}, 4},
      {"list --json", {"list", "shop", "-r", "--json", "--skip-damaged"}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    struct Seen {
      ChildRun run;
      std::map<std::string, std::string> files;
    };
    std::vector<Seen> seen;
    for (const char *jobs : {"1", "4", "16", ""}) {
      SCOPED_TRACE(std::string("-j ") + jobs);
      fs::remove_all(out);
      fs::create_directories(out / "sub");
      WriteFile(out / "orders.csv", std::string_view("old\n"));
      WriteFile(out / "sub/F05.csv", std::string_view("old\n"));
      std::vector<std::string> arguments = c.arguments;
      if (*jobs != '\0') arguments.insert(arguments.end(), {"-j", jobs});
      seen.push_back({De4(arguments), Tree(out)});
      const Seen &now = seen.back();
      EXPECT_EQ(now.run.exitCode, c.exitCode) << now.run.err;
      EXPECT_EQ(now.run.out, seen.front().run.out);
      EXPECT_EQ(now.run.err, seen.front().run.err);
      EXPECT_EQ(now.files, seen.front().files);
    }
    const Seen &first = seen.front();
    if (std::string(c.name) == "csv, stopped by the second form") {
      EXPECT_EQ(first.files.at("CUSTOMER.csv"), "NAME,N\r\nann,1\r\nbob,2\r\n");
      EXPECT_EQ(first.files.at("orders.csv"), "old\n");
      EXPECT_EQ(first.files.at("sub/F05.csv"), "old\n");
      EXPECT_EQ(first.files.count("sub/F01.csv"), 0u);
      EXPECT_EQ(first.files.count("later"), 0u);
    }
    if (c.arguments[0] == std::string("json")) {
      // Each form counts its own bytes without a character.
      std::size_t warnings = 0;
      for (std::size_t at = 0;
           (at = first.run.err.find("have no character", at)) != std::string::npos; ++at)
        ++warnings;
      EXPECT_EQ(warnings, 1u) << first.run.err;
      EXPECT_EQ(first.files.count("sub/F08.jsonl"), 1u);
      EXPECT_EQ(first.files.count("later/LATE.jsonl"), 1u);
    }
  }
}

// -j takes a number of forms from 1 on; the commands that write one output
// form after form refuse it.
TEST_F(DirectoryTest, JobsAreANumberOfFormsForTheCommandsThatWriteAFilePerForm) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"csv", "shop", "--output-dir", "out", "-j", "0"}, "-j takes a number of forms from 1"},
      {{"csv", "shop", "--output-dir", "out", "--jobs", "many"}, "not 'many'"},
      {{"list", "shop", "-j", "-2"}, "-j takes a number of forms"},
      {{"list", "shop", "-j", "257"}, "from 1 to 256, not '257'"},
      {{"sqlite", "shop", "-o", "all.db", "-j", "2"}, "--jobs is not an option of sqlite"},
      {{"sql", "shop", "--jobs", "2"}, "--jobs is not an option of sql"},
      {{"info", "shop", "-j", "2"}, "--jobs is not an option of info"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.message);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch_.path() / "out"));
    EXPECT_FALSE(fs::exists(scratch_.path() / "all.db"));
  }
  // More jobs than forms, and one form to standard output.
  ChildRun one = De4({"csv", "shop/CUSTOMER.DBS", "-j", "64", "-q"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out, "NAME,N\r\nann,1\r\nbob,2\r\n");
}

TEST_F(DirectoryTest, SqliteTakesADirectoryAndInfoAndFieldsPrintABlockPerForm) {
  ChildRun stopped = De4({"sqlite", "shop", "-o", "all.db"});
  EXPECT_EQ(stopped.exitCode, 4) << stopped.err;
  ChildRun going = De4({"sqlite", "shop", "-r", "-o", "all.db", "--keep-going", "--replace"});
  EXPECT_EQ(going.exitCode, 4) << going.err;
  {
    SqliteRows db(scratch_.path() / "all.db", SqliteRows::Access::kReadOnly);
    EXPECT_EQ(db.Rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"customer", "items", "orders"}));
    EXPECT_EQ(db.Rows("SELECT count(*) FROM orders"), std::vector<std::string>{"2"});
  }

  // Parts.Dbs, without its data file, shows its definition.
  ChildRun info = De4({"info", "shop", "--keep-going"});
  EXPECT_EQ(info.exitCode, 4) << info.err;
  std::size_t blocks = 0;
  for (std::size_t at = 0; (at = info.out.find("format:", at)) != std::string::npos; ++at) ++blocks;
  EXPECT_EQ(blocks, 3u) << info.out;

  ChildRun fields = De4({"fields", "--json", "shop/CUSTOMER.DBS", "shop/sub"});
  EXPECT_EQ(fields.exitCode, 0) << fields.err;
  const nlohmann::json array = nlohmann::json::parse(fields.out);
  ASSERT_EQ(array.size(), 2u);
  EXPECT_EQ(array[1]["path"], "shop/sub/ITEMS.DBS");

  ChildRun many = De4({"info", "shop", "--data", "shop/parts_copy.dat"});
  EXPECT_EQ(many.exitCode, 2);
  EXPECT_NE(many.err.find("--data names the data file of one form, but 4 forms are given"),
            std::string::npos)
      << many.err;
}

TEST_F(DirectoryTest, TheDataFileIsFoundButForCaseOrNamedAndADataFileGivenInsteadIsSaid) {
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // a piece of stderr
  } cases[] = {
      {"renamed, named outright",
       {"csv", "shop/Parts.Dbs", "--data", "shop/parts_copy.dat"},
       0,
       "1 record delivered from shop/parts_copy.dat"},
      {"named, but not there",
       {"csv", "shop/Parts.Dbs", "--data", "shop/gone.dat"},
       5,
       "the data file named cannot be opened: shop/gone.dat"},
      {"a data file for the definition file",
       {"csv", "shop/orders.dbm"},
       3,
       "shop/orders.dbm: looks like a data file (its name ends in .dbm), not a definition "
       "file: give its definition file shop/orders.dbs"},
      {"a data file alone",
       {"csv", "shop/sub/ITEMS.DBM"},
       3,
       "looks like a data file (its name ends in .dbm), not a definition file: no NAME.DBS "
       "lies beside it"},
      // Names tell case apart here: the one that differs only in case is
      // named.
      {"a form in the wrong case",
       {"csv", "shop/customer.dbs"},
       1,
       "cannot open shop/customer.dbs: No such file or directory; shop/CUSTOMER.DBS differs "
       "from it only in case"},
      {"a directory in the wrong case",
       {"csv", "SHOP"},
       1,
       "cannot open SHOP: No such file or directory; shop differs from it only in case"},
      {"a data file named in the wrong case",
       {"csv", "shop/Parts.Dbs", "--data", "shop/PARTS_COPY.DAT"},
       5,
       "the data file named cannot be opened: shop/PARTS_COPY.DAT; shop/parts_copy.dat "
       "differs from it only in case"},
  };
  fs::remove(shop_ / "sub/ITEMS.DBS");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // Two files that match but for case: named, and none is guessed.
  fs::copy_file(shop_ / "customer.dbm", shop_ / "Customer.DbM");
  ChildRun two = De4({"csv", "shop/CUSTOMER.DBS"});
  EXPECT_EQ(two.exitCode, 5);
  EXPECT_NE(two.err.find("several files match shop/CUSTOMER.dbm but for case: "
                         "shop/Customer.DbM, shop/customer.dbm"),
            std::string::npos)
      << two.err;
  EXPECT_EQ(two.out, "");
  // One of the names the filter asks for itself is taken as it always was.
  fs::copy_file(shop_ / "customer.dbm", shop_ / "CUSTOMER.DBM");
  ChildRun own = De4({"csv", "shop/CUSTOMER.DBS"});
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_NE(own.err.find("delivered from shop/CUSTOMER.DBM"), std::string::npos) << own.err;
  EXPECT_EQ(own.err.find("but for case"), std::string::npos) << own.err;
}

// A form copied from DOS mostly has its data file in another case: one
// line for the run tells how many, and list shows which.
TEST_F(DirectoryTest, DataFilesFoundByCaseAreToldOnceForTheRunAndListShowsEach) {
  const fs::path dos = scratch_.path() / "dos";
  fs::create_directories(dos);
  const DatabaseBuilder form = Form({"ann"});
  for (const auto &[definition, data] :
       std::vector<std::pair<std::string, std::string>>{{"A.DBS", "a.dbm"},
                                                        {"B.DBS", "b.Dbm"},
                                                        {"C.DBS", "C.DBM"}}) {
    WriteFile(dos / definition, form.Definition());
    WriteFile(dos / data, form.data);
  }
  const std::string line =
      "de4: 2 forms took as their data file the one file named like NAME.dbm but for case "
      "(de4 list shows each)\n";
  for (const std::vector<std::string> &arguments :
       {std::vector<std::string>{"csv", "dos", "--output-dir", "out"},
        std::vector<std::string>{"csv", "dos", "--output-dir", "out", "-j", "3"},
        std::vector<std::string>{"sql", "dos", "-o", "all.sql"},
        std::vector<std::string>{"info", "dos"}}) {
    SCOPED_TRACE(arguments[0]);
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = run.err.find("but for case", at)) != std::string::npos; ++at)
      ++lines;
    EXPECT_EQ(lines, 1u) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), line.size())), line);
  }
  ChildRun json = De4({"list", "dos", "--json"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json forms = nlohmann::json::parse(json.out);
  ASSERT_EQ(forms.size(), 3u);
  EXPECT_EQ(forms[0]["data_path"], "dos/a.dbm");
  EXPECT_EQ(forms[0].value("data_path_by_case", nlohmann::json()), true);
  EXPECT_EQ(forms[1].value("data_path_by_case", nlohmann::json()), true);
  EXPECT_EQ(forms[2]["data_path"], "dos/C.DBM");
  EXPECT_EQ(forms[2].value("data_path_by_case", nlohmann::json()), false);
  ChildRun text = De4({"list", "dos"});
  EXPECT_NE(text.out.find("dos/b.Dbm (by case)"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("dos/C.DBM (by case)"), std::string::npos) << text.out;
  // One form: which, and its data file.
  ChildRun one = De4({"csv", "dos/B.DBS", "-o", "b.csv"});
  EXPECT_NE(one.err.find("de4: dos/B.DBS: its data file is dos/b.Dbm, the one file named like "
                         "dos/B.dbm but for case\n"),
            std::string::npos)
      << one.err;
  EXPECT_EQ(De4({"csv", "dos", "--output-dir", "out", "-q"}).err, "");
}

// The commands that need only the definition serve without the data file
// (Parts.Dbs has it renamed); those that write records still fail.
TEST_F(DirectoryTest, TheDefinitionAloneServesFieldsInfoAndTheSchema) {
  WriteFile(scratch_.path() / "empty.dbm", std::string_view());
  const std::string missing =
      "shop/Parts.Dbs: data file not found; tried shop/Parts.dbm, shop/Parts.DBM";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;  // a piece of it
    std::string err;  // a piece of it
  } cases[] = {
      {{"fields", "shop/Parts.Dbs"}, 0, "\n2  N ", missing + "; written from the definition"},
      {{"fields", "shop/Parts.Dbs", "--json"}, 0, "\"N\"", missing},
      {{"sql", "shop/Parts.Dbs", "--schema-only"}, 0, "CREATE TABLE \"parts\"", missing},
      {{"sql", "shop/Parts.Dbs", "--schema-only", "--dialect", "sqlite"}, 0, "\"n\"", missing},
      {{"info", "shop/Parts.Dbs"},
       5,
       "records:        unknown (no data file)\n",
       "de4: warning: " + missing +
           "; the fields are the definition file's, the records unknown (the filter's result -5)\n"},
      {{"csv", "shop/Parts.Dbs"}, 5, "", missing},
      {{"sql", "shop/Parts.Dbs"}, 5, "", missing},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    ChildRun run = De4(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.out.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    if (c.exitCode != 0) continue;
    // All of it, as with an empty data file named outright.
    std::vector<std::string> named = c.arguments;
    named.insert(named.end(), {"--data", "empty.dbm"});
    EXPECT_EQ(run.out, De4(named).out);
  }
  ChildRun info = De4({"info", "shop/Parts.Dbs"});
  EXPECT_NE(info.out.find("data file:      none: data file not found"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("fields:         2\n"), std::string::npos) << info.out;
}

// A directory that cannot be read, as a user without the right to read it
// meets one: root reads it all the same, so de4 runs as the user nobody
// (65534) when the test runs as root.
class UnreadableDirectoryTest : public DirectoryTest {
 protected:
  void SetUp() override {
    DirectoryTest::SetUp();
    // top/A.DBS, top/locked/B.DBS (mode 000), top/zeta/Z.DBS; m711/C.DBS
    // with its data file c.dbm in a directory that can be searched, not
    // listed.
    const fs::path top = scratch_.path() / "top";
    fs::create_directories(top / "locked");
    fs::create_directories(top / "zeta");
    fs::create_directories(scratch_.path() / "m711");
    const DatabaseBuilder form = Form({"ann"});
    for (const char *name : {"top/A", "top/locked/B", "top/zeta/Z", "m711/C"})
      WriteFile(scratch_.path() / (std::string(name) + ".DBS"), form.Definition());
    for (const char *name : {"top/A.dbm", "top/locked/B.dbm", "top/zeta/Z.dbm", "m711/c.dbm"})
      WriteFile(scratch_.path() / name, form.data);
    fs::create_directories(scratch_.path() / "out");
    fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    fs::permissions(scratch_.path() / "out", fs::perms::all);
    fs::permissions(scratch_.path() / "run", fs::perms::all);
    fs::permissions(top / "locked", fs::perms::none);
    fs::permissions(scratch_.path() / "m711",
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (geteuid() == 0) {
      ChildRun probe = AsUser({"--version"});
      if (probe.exitCode != 0)
        GTEST_SKIP() << "de4 cannot be run as the user 65534 here (setpriv, or a path to de4 "
                        "that user cannot reach): "
                     << probe.err;
    }
    std::error_code stopped;
    if (geteuid() != 0 && fs::exists(top / "locked" / "B.DBS", stopped))
      GTEST_SKIP() << "a directory of mode 000 is read all the same here";
  }

  // de4 as a user that a directory of mode 000 stops.
  ChildRun AsUser(const std::vector<std::string> &arguments) const {
    if (geteuid() != 0) return De4(arguments);
    std::vector<std::string> argv = {"--reuid=65534", "--regid=65534", "--clear-groups", DE4_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunDe4("setpriv", argv, {.searchPath = true});
  }
};

TEST_F(UnreadableDirectoryTest, IsOneMoreThingPassedOverListedAndCounted) {
  const std::string cannot = "cannot list the directory top/locked: Permission denied";
  for (const char *jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    fs::remove_all(scratch_.path() / "out/zeta");
    fs::remove(scratch_.path() / "out/A.csv");
    ChildRun going = AsUser({"csv", "top", "-r", "--keep-going", "--output-dir", "out", "-j",
                             jobs});
    EXPECT_EQ(going.exitCode, 1) << going.err;
    EXPECT_EQ(ReadText(scratch_.path() / "out/A.csv"), "NAME,N\r\nann,1\r\n");
    EXPECT_EQ(ReadText(scratch_.path() / "out/zeta/Z.csv"), "NAME,N\r\nann,1\r\n");
    EXPECT_NE(going.err.find("de4: passed over: " + cannot + "\n"), std::string::npos) << going.err;
    EXPECT_NE(going.err.find("de4: 2 forms written, 1 passed over (a directory that could not "
                             "be listed; exit 1: the first failure's)\n"),
              std::string::npos)
        << going.err;
  }
  // Without --keep-going the run stops there, where its forms would be.
  fs::remove_all(scratch_.path() / "out/zeta");
  ChildRun stopped = AsUser({"csv", "top", "-r", "--output-dir", "out"});
  EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
  EXPECT_NE(stopped.err.find("de4: " + cannot + "\n"), std::string::npos) << stopped.err;
  EXPECT_FALSE(fs::exists(scratch_.path() / "out/zeta"));

  ChildRun dump = AsUser({"sql", "top", "-r", "--keep-going", "-q"});
  EXPECT_EQ(dump.exitCode, 1) << dump.err;
  EXPECT_NE(dump.out.find("CREATE TABLE \"z\""), std::string::npos) << dump.out;

  for (const char *keepGoing : {"", "--keep-going"}) {
    SCOPED_TRACE(keepGoing);
    std::vector<std::string> arguments = {"list", "top", "-r", "--json"};
    if (*keepGoing != '\0') arguments.push_back(keepGoing);
    ChildRun list = AsUser(arguments);
    EXPECT_EQ(list.exitCode, 1) << list.err;
    const nlohmann::json forms = nlohmann::json::parse(list.out);
    ASSERT_EQ(forms.size(), 3u) << list.out;
    EXPECT_EQ(forms[1]["path"], "top/locked");
    EXPECT_EQ(forms[1]["error"], cannot);
    EXPECT_EQ(forms[2]["path"], "top/zeta/Z.DBS");
    EXPECT_EQ(forms[2]["records"], 1);
  }
  ChildRun text = AsUser({"list", "top", "-r"});
  EXPECT_NE(text.out.find("error: " + cannot), std::string::npos) << text.out;

  // Searched but not listed: the data file in another case is not found,
  // and the message says why.
  ChildRun searched = AsUser({"csv", "m711/C.DBS"});
  EXPECT_EQ(searched.exitCode, 5) << searched.err;
  EXPECT_NE(searched.err.find("tried m711/C.dbm, m711/C.DBM; not looked for in other cases: "
                              "cannot list the directory m711: Permission denied"),
            std::string::npos)
      << searched.err;
}

}  // namespace

#endif
