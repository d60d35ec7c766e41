// The code page of the texts: bytes without a character, --encoding raw,
// de4 encodings ranking the code pages, and --encoding auto.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <iconv.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

TEST_F(CliTest, BytesWithoutACharacterAreCountedWithTheFirstFieldThatHeldOne) {
  for (const char *encoding : {"ascii", "utf-8"}) {
    SCOPED_TRACE(encoding);
    ChildRun run = De4({"--encoding", encoding, "csv", "samples/CUSTOMER.DBS"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(std::string("de4: warning: 3 stored byte(s) have no character in ") +
                           encoding +
                           " and were replaced by U+FFFD (the first in the field NAME of "
                           "record 2)\n"),
              std::string::npos)
        << run.err;
  }
}

TEST_F(CliTest, EncodingRawHandsTheStoredBytesOver) {
  ChildRun run = De4({"--encoding", "raw", "csv", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\r\n1003,J\x81rgen M\x81ller,"), std::string::npos);
  EXPECT_NE(run.err.find("texts passed through as stored (encoding raw)"), std::string::npos);

  ChildRun latin1 = De4({"--encoding", "latin1", "fields", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(latin1.exitCode, 0) << latin1.err;
  EXPECT_EQ(latin1.out.substr(0, latin1.out.find('\n')),
            "samples/CUSTOMER.DBS: 14 fields, encoding latin1 (names converted to UTF-8)");
}

namespace {

// `utf8` in the code page `encoding`, as a DOS program would have stored it.
Bytes Encoded(const std::string &utf8, const char *encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  std::string out(utf8.size() * 4 + 8, '\0');
  char *in = const_cast<char *>(utf8.data());
  std::size_t inLeft = utf8.size();
  char *to = out.data();
  std::size_t toLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1))
      << utf8 << " in " << encoding;
  iconv_close(cd);
  out.resize(static_cast<std::size_t>(to - out.data()));
  return Bytes(out.begin(), out.end());
}

// Two text fields of 30 characters, one record for each pair of texts.
DatabaseBuilder TextsIn(const char *encoding, const std::vector<std::string> &texts) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "PLACE", .kind = 1, .displayLength = 30, .width = 30});
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    db.AddRecord(0, {Encoded(texts[i], encoding), Encoded(texts[i + 1], encoding)});
  db.AddRaw({0x1A});
  return db;
}

struct CodePageCase {
  const char *name;
  const char *encoding;  // the one the texts were written in
  std::vector<std::string> texts;
};

const CodePageCase kCodePageCases[] = {
    {"Cyrillic",
     "cp866",
     {"Иванов Пётр", "Москва, улица Ленина", "Смирнова Ольга", "Санкт-Петербург", "Кузнецов Сергей",
      "Новосибирск"}},
    {"Greek",
     "cp737",
     {"Παπαδόπουλος Γιώργος", "Αθήνα", "Κωνσταντίνου Μαρία", "Θεσσαλονίκη", "Νικολάου Ελένη",
      "Πάτρα"}},
    {"CentralEuropean",
     "cp852",
     {"Zażółć gęślą jaźń", "Łódź", "Příliš žluťoučký kůň", "Kraków, ulica Świętego Jana",
      "Dvořák Antonín", "Brno"}},
    {"Western",
     "cp850",
     {"Conceição Ângela", "São Paulo", "Ærø Øresund", "Île-de-France", "Müller Jürgen", "Zürich"}},
    {"BoxDrawing",
     "cp437",
     {"╒══════════╕", "Café Müller", "│ Total    │", "Zürich", "╘══════════╛", "München"}},
};

}  // namespace

TEST_F(CliTest, EncodingsRanksTheCodePageThatWroteTheTextsFirst) {
  for (const CodePageCase &c : kCodePageCases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(TextsIn(c.encoding, c.texts), c.name);
    ChildRun run = De4({"encodings", dbs, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json ranking = nlohmann::json::parse(run.out);
    ASSERT_GE(ranking.size(), 21u);
    EXPECT_EQ(ranking[0]["encoding"], c.encoding) << run.out;
    // Better than every candidate that reads the texts otherwise.
    for (std::size_t i = 1; i < ranking.size(); ++i) {
      if (ranking[i]["same_as"].is_null()) {
        EXPECT_LT(ranking[i]["score"].get<int>(), ranking[0]["score"].get<int>()) << run.out;
      }
    }
    EXPECT_FALSE(ranking[0]["plain_ascii"].get<bool>());
    // The first candidate reads the texts as they were written.
    EXPECT_EQ(ranking[0]["sample"][0].get<std::string>(), c.texts[0]);
    for (std::size_t i = 1; i < ranking.size(); ++i)
      EXPECT_LE(ranking[i]["score"].get<int>(), ranking[i - 1]["score"].get<int>());

    // The text form: the name first, then the score and the texts.
    ChildRun text = De4({"encodings", dbs});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.rfind(std::string(c.encoding) + " ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find(c.texts[0]), std::string::npos) << text.out;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'),
              static_cast<long>(ranking.size()));
  }
}

TEST_F(CliTest, EncodingsSaysWhenTheTextsArePlainAsciiOrReadAlike) {
  const std::string ascii = Install(TextsIn("ASCII", {"Smith", "Boston", "Jones", "Leeds"}),
                                    "ASCII");
  ChildRun run = De4({"encodings", ascii});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind(
                "cp437    100  NAME | PLACE | Smith | Boston\ncp737    100  (reads as cp437)\n", 0),
            0u)
      << run.out;
  EXPECT_EQ(run.err,
            "de4: " + ascii + ": the texts are plain ASCII: every code page reads them alike\n");
  ChildRun json = De4({"encodings", ascii, "--json", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_TRUE(nlohmann::json::parse(json.out)[0]["plain_ascii"].get<bool>());

  // ü and é are the same bytes in cp437 and cp850.
  const std::string alike = Install(TextsIn("cp437", {"Müller", "Café"}), "ALIKE");
  ChildRun both = De4({"encodings", alike});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("\ncp850    100  (reads as cp437)\n"), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("cp850"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find(" the texts exactly as cp437 does\n"), std::string::npos) << both.err;
}

TEST_F(CliTest, EncodingAutoReadsWithTheFirstCandidateAndNamesIt) {
  const CodePageCase &russian = kCodePageCases[0];
  const std::string dbs = Install(TextsIn(russian.encoding, russian.texts), "RU");
  ChildRun autoRun = De4({"csv", dbs, "--encoding", "auto"});
  ChildRun given = De4({"csv", dbs, "--encoding", "cp866"});
  ASSERT_EQ(autoRun.exitCode, 0) << autoRun.err;
  EXPECT_EQ(autoRun.out, given.out);
  EXPECT_NE(autoRun.out.find("Иванов Пётр"), std::string::npos);
  EXPECT_TRUE(std::regex_search(autoRun.err,
                                std::regex("^de4: --encoding auto: cp866 \\(score [0-9]+ of "
                                           "100\\)(; close: .*)?\n")))
      << autoRun.err;
  EXPECT_NE(autoRun.err.find("texts converted from cp866 to UTF-8"), std::string::npos);
  // Quiet: no word of it.
  ChildRun quiet = De4({"-q", "json", dbs, "--encoding", "auto"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(quiet.out.find("Москва"), std::string::npos);
}

#endif
