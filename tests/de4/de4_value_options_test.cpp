// The options that change the values and names written: the hint about
// columns left as stored, --trim and --blank-null, --type, --names snake and
// the CSV for spreadsheets.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <string>
#include <tuple>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

// What the survey chose is said on stderr, one line per form, before the
// records; nothing for what the flags chose or with -q.
TEST_F(CliTest, TheReadingsChosenAreSaidOnStderrBeforeTheRecords) {
  const std::string S = "samples/CUSTOMER.DBS";
  const std::string numbers = "BALANCE numbers (IEEE double); DISCOUNT numbers (IEEE single)";
  const std::string dates = "SINCE dates month first (mdy), pivot 30; CALL AT times of day";
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    std::string line;  // empty: none
  } cases[] = {
      {"the defaults", {"json", S}, numbers + "; " + dates},
      {"dates typed by the flag", {"csv", S, "--dates", "iso"}, numbers},
      {"numbers typed, one kept by choice",
       {"tsv", S, "--numbers", "ieee", "--type", "9=hex"},
       dates},
      {"dates kept", {"csv", S, "--numbers", "ieee", "--dates", "stored"}, ""},
      {"both kept", {"csv", S, "--numbers", "stored", "--dates", "stored"}, ""},
      {"quiet", {"csv", S, "-q"}, ""},
      {"columns without either", {"csv", S, "--columns", "NAME"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string said = "de4: samples/CUSTOMER.DBS: texts cp437 (score 100); " + c.line + "\n";
    if (c.line.empty()) {
      EXPECT_EQ(run.err.find("written as stored"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("pivot"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err.find(said), 0u) << run.err;
    }
    EXPECT_EQ(run.out.find("written as stored"), std::string::npos);
  }
}

TEST_F(CliTest, TrimAndBlankNullChangeOnlyTheTextsTheyAreFor) {
  // The sample's REGION is padded ("NE "), one PHONE ends in spaces, two
  // NOTES are empty texts, one REGION is missing.
  const std::vector<std::string> chosen = {
      "csv", "samples/CUSTOMER.DBS", "-q", "--columns", "REGION,PHONE,NOTES", "--line-end", "lf"};
  struct Case {
    const char *name;
    std::vector<std::string> flags;
    const char *csv;
  } cases[] = {
      {"as stored",
       {},
       "REGION,PHONE,NOTES\nNE ,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -    ,\"\"\nW  ,(555)-765-4321,Prefers e-mail; tab\tinside\n"
       "EU ,(555)-000-1111,\"\"\n"},
      {"trim: trailing spaces only",
       {"--trim"},
       "REGION,PHONE,NOTES\nNE,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -,\"\"\nW,(555)-765-4321,Prefers e-mail; tab\tinside\nEU,(555)-000-1111,\"\"\n"},
      {"blank-null: the empty texts go missing, padding stays",
       {"--blank-null"},
       "REGION,PHONE,NOTES\nNE ,(555)-123-4567,\"Pays \"\"on time\"\", mostly\"\n"
       ",(555)-9  -    ,\nW  ,(555)-765-4321,Prefers e-mail; tab\tinside\nEU ,(555)-000-1111,\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = chosen;
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.csv);
  }
  ChildRun json = De4({"json", "samples/CUSTOMER.DBS", "--trim", "--blank-null", "--lines",
                       "--columns", "REGION,NOTES", "--limit", "2", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"REGION\": \"NE\", \"NOTES\": \"Pays \\\"on time\\\", mostly\"}\n"
            "{\"REGION\": null, \"NOTES\": null}\n");
  EXPECT_EQ(De4({"csv", "samples/CUSTOMER.DBS", "--trim", "--encoding", "raw"}).exitCode, 2);
}

TEST_F(CliTest, TypeSetsOneColumnOverTheSurveyAndTheFlags) {
  const std::string S = "samples/CUSTOMER.DBS";
  // SINCE holds dates, CALL AT times: --dates iso types both, unless
  // --type keeps one a text; a single number typed without --numbers.
  ChildRun schema = De4({"sql", "--schema-only", S, "--dates", "iso", "--numbers", "stored",
                         "--type", "SINCE=text", "--type", "BALANCE=number", "--type", "1=text",
                         "--names", "as-is"});
  ASSERT_EQ(schema.exitCode, 0) << schema.err;
  EXPECT_NE(schema.out.find("\"CUST NO\" text,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"BALANCE\" double precision,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"DISCOUNT\" bytea,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"SINCE\" text,"), std::string::npos) << schema.out;
  EXPECT_NE(schema.out.find("\"CALL AT\" time"), std::string::npos) << schema.out;
  // Over the defaults: one column kept as stored (hex is another name of
  // stored), one read in a form the survey did not choose.
  ChildRun kept = De4({"sql", "--schema-only", S, "--type", "BALANCE=hex", "--type", "DISCOUNT=mbf",
                       "--type", "SINCE=stored", "--names", "as-is", "-q"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_NE(kept.out.find("\"BALANCE\" bytea,"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("\"DISCOUNT\" real,"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("\"SINCE\" text,"), std::string::npos) << kept.out;
  EXPECT_NE(kept.out.find("\"CALL AT\" time"), std::string::npos) << kept.out;
  ChildRun mbf = De4({"csv", S, "--type", "DISCOUNT=mbf", "--columns", "DISCOUNT", "-q",
                      "--line-end", "lf"});
  EXPECT_EQ(mbf.out, "DISCOUNT\n3.3881318e-20\n0\n6.7762636e-20\n1.3552527e-20\n");
  // The same field typed twice: the later word holds, as for every option.
  for (const auto &[first, last, column] :
       {std::tuple{"SINCE=date", "11=text", "\"SINCE\" text,"},
        std::tuple{"11=text", "SINCE=date", "\"SINCE\" date,"}}) {
    ChildRun twice = De4({"sql", "--schema-only", S, "--type", first, "--type", last, "--names",
                          "as-is"});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_NE(twice.out.find(column), std::string::npos) << first << " then " << last << twice.out;
  }

  // A text typed as a date without the flag; its misfits as with the flag.
  ChildRun dates = De4({"csv", S, "--type", "since=date", "--columns", "SINCE,NAME"});
  ASSERT_EQ(dates.exitCode, 0) << dates.err;
  EXPECT_EQ(dates.out.substr(0, dates.out.find("\r\n", 12) + 2),
            "SINCE,NAME\r\n1989-03-15,Ann Smith\r\n");
  ChildRun misfit = De4({"csv", S, "--type", "NAME=date", "--columns", "NAME"});
  EXPECT_EQ(misfit.exitCode, 6) << misfit.err;
  EXPECT_NE(misfit.err.find("field \"NAME\": \"Ann Smith\" is not a date (mdy)"), std::string::npos)
      << misfit.err;
  ChildRun strict = De4({"csv", S, "--type", "NAME=date", "--strict"});
  EXPECT_EQ(strict.exitCode, 1) << strict.err;

  // Pairings a field cannot take, and names that are no field.
  for (const std::vector<std::string> &bad :
       std::vector<std::vector<std::string>>{{"--type", "NAME=number"},
                                             {"--type", "BALANCE=date"},
                                             {"--type", "CUST NO=ieee"},
                                             {"--type", "DISCOUNT=int64"},
                                             {"--type", "NAME=float"},
                                             {"--type", "NAME"},
                                             {"--type", "NOSUCH=text"},
                                             {"--type", "99=text"}}) {
    std::vector<std::string> arguments = {"csv", S};
    arguments.insert(arguments.end(), bad.begin(), bad.end());
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 2) << bad[1] << ": " << run.err;
    EXPECT_EQ(run.out, "") << bad[1];
  }
}

// Snake case is the default of sqlite (and sql); the text outputs keep the
// stored names unless asked, and --names as-is keeps them in SQLite too.
TEST_F(CliTest, SnakeNamesInSqliteJsonAndTheCsvHeader) {
  const std::string db = (dir_ / "snake.db").string();
  ChildRun run = De4({"sqlite", "samples/CUSTOMER.DBS", "-o", db});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  {
    Sql sql(db);
    EXPECT_EQ(sql.Rows("SELECT name FROM sqlite_master"), std::vector<std::string>{"customer"});
    EXPECT_EQ(sql.Rows("SELECT group_concat(name, ',') FROM pragma_table_info('customer')"),
              std::vector<std::string>{"cust_no,name,phone,tax_id,postcode,region,visits,points,"
                                       "balance,discount,since,call_at,status,notes"});
    EXPECT_EQ(sql.Rows("SELECT cust_no, name FROM customer LIMIT 1"),
              std::vector<std::string>{"1001|Ann Smith"});
  }
  const std::string kept = (dir_ / "kept.db").string();
  ChildRun asIs = De4({"sqlite", "samples/CUSTOMER.DBS", "-o", kept, "--names", "as-is"});
  ASSERT_EQ(asIs.exitCode, 0) << asIs.err;
  EXPECT_EQ(Sql(kept).Rows("SELECT \"CUST NO\" FROM CUSTOMER LIMIT 1"),
            std::vector<std::string>{"1001"});
  ChildRun header = De4({"csv", "samples/CUSTOMER.DBS", "--limit", "0"});
  EXPECT_EQ(header.out.substr(0, 17), "CUST NO,NAME,PHON") << header.err;

  // The rule's edges: runs of other characters, both ends, a leading
  // digit, letters beyond ASCII, nothing left, and a collision.
  DatabaseBuilder names;
  names.Field({.name = "  Order  Date--", .kind = 1, .width = 4})
      .Field({.name = "1st", .kind = 1, .width = 4})
      .Field({.name = "\x8E"
                      "RGER",
              .kind = 1,
              .width = 4})  // cp437
      .Field({.name = "#--#", .kind = 1, .width = 4})
      .Field({.name = "ORDER DATE", .kind = 1, .width = 4});
  names.AddRecord(0, {Text("a"), Text("b"), Text("c"), Text("d"), Text("e")}).AddRaw({0x1A});
  const std::string dbs = Install(names, "Odd Names");
  ChildRun json = De4({"json", "--lines", dbs, "--names", "snake"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"order_date\": \"a\", \"_1st\": \"b\", \"arger\": \"c\", \"field4\": \"d\", "
            "\"order_date_2\": \"e\"}\n");
  ChildRun csv = De4({"csv", dbs, "--names", "lower", "--line-end", "lf"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
            "  order  date--,1st,ärger,#--#,order date\n");
  const std::string db2 = (dir_ / "odd.db").string();
  ChildRun table = De4({"sqlite", dbs, "-o", db2});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(Sql(db2).Rows("SELECT name FROM sqlite_master"), std::vector<std::string>{"odd_names"});
}

TEST_F(CliTest, CsvForSpreadsheetsHasAByteOrderMarkAndItsLineEnd) {
  const std::string dbs = Install(NullAndEmptyDatabase(), "BLANKS");
  ChildRun bom = De4({"csv", dbs, "--bom"});
  ASSERT_EQ(bom.exitCode, 0) << bom.err;
  EXPECT_EQ(bom.out, "\xEF\xBB\xBFTEXT,PLAIN\r\n\"\",\r\nx,abc\r\n");
  ChildRun lf = De4({"csv", dbs, "--bom", "--no-header", "--line-end", "lf"});
  ASSERT_EQ(lf.exitCode, 0) << lf.err;
  EXPECT_EQ(lf.out, "\xEF\xBB\xBF\"\",\nx,abc\n");
  EXPECT_EQ(De4({"csv", dbs, "--line-end", "cr"}).exitCode, 2);
  EXPECT_EQ(De4({"csv", dbs, "--bom", "--encoding", "raw"}).exitCode, 2);
  EXPECT_EQ(De4({"tsv", dbs, "--bom"}).exitCode, 2);
}

#endif
