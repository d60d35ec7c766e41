// The code page of the texts: bytes without a character, --encoding raw,
// de4 encodings ranking the code pages, and --encoding auto, the default,
// choosing each form's own.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <iconv.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

// Three bytes of the sample fall outside both encodings, yet the run still exits with 0: the
// replacement is a warning and no failure. Bytes such as 0x81 lie above ASCII, and in UTF-8 a lone
// 0x81 is a continuation byte without a lead, so both passes expect the same count and the same
// first field.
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

// With raw nothing is converted, so the output is deliberately not valid UTF-8. The second half
// shows the contrast: with a page named, the first line of fields says that the names were
// converted.
TEST_F(CliTest, EncodingRawHandsTheStoredBytesOver) {
  ChildRun run = De4({"--encoding", "raw", "csv", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The leading line break ties the match to the start of a row. Each \x81 ends where it should
  // because r and l are no hex digits; a following letter from a to f would be taken into the
  // escape.
  EXPECT_NE(run.out.find("\r\n1003,J\x81rgen M\x81ller,"), std::string::npos);
  EXPECT_NE(run.err.find("texts passed through as stored (encoding raw)"), std::string::npos);

  ChildRun latin1 = De4({"--encoding", "latin1", "fields", "samples/CUSTOMER.DBS"});
  ASSERT_EQ(latin1.exitCode, 0) << latin1.err;
  // Only the first line is compared, up to its line break, so the list of fields below it may
  // change without touching this test.
  EXPECT_EQ(latin1.out.substr(0, latin1.out.find('\n')),
            "samples/CUSTOMER.DBS: 14 fields, encoding latin1 (names converted to UTF-8)");
}

namespace {

// `utf8` in the code page `encoding`, as a DOS program would have stored it.
Bytes Encoded(const std::string &utf8, const char *encoding) {
  // iconv_open takes the target first and the source second: this converts from UTF-8 into the
  // code page.
  iconv_t cd = iconv_open(encoding, "UTF-8");
  // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which does not compile
  // in a function that returns Bytes.
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  // Ample room, so that a full buffer cannot be what stops the conversion. "Łódź" is 7 bytes in
  // UTF-8, which gives 36 bytes here, and takes 4 in cp852.
  std::string out(utf8.size() * 4 + 8, '\0');
  // iconv wants a pointer to non-const input, though it moves the pointer along and leaves the
  // text itself alone.
  char *in = const_cast<char *>(utf8.data());
  std::size_t inLeft = utf8.size();
  char *to = out.data();
  std::size_t toLeft = out.size();
  // A result of -1 means the text was not converted to its end, as with a character the page does
  // not have. A text added to the tables below therefore has to be spelled in characters of its
  // own page.
  EXPECT_NE(iconv(cd, &in, &inLeft, &to, &toLeft), static_cast<std::size_t>(-1))
      << utf8 << " in " << encoding;
  iconv_close(cd);
  // iconv has moved `to` just past the last byte it wrote, so the distance from the start is the
  // encoded length and the unused zero bytes are cut off.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return Bytes(out.begin(), out.end());
}

// Two text fields of 30 characters, one record for each pair of texts.
DatabaseBuilder TextsIn(const char *encoding, const std::vector<std::string> &texts) {
  DatabaseBuilder db;
  // The width counts stored bytes, one for a character in these code pages. "Москва, улица Ленина"
  // takes 20 bytes in cp866 but would take 37 in UTF-8, more than the field holds.
  db.Field({.name = "NAME", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "PLACE", .kind = 1, .displayLength = 30, .width = 30});
  // Six texts give i = 0, 2 and 4, so three records. Comparing i + 1 with the size leaves out an
  // odd last text and adds no record for an empty list, where size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    db.AddRecord(0, {Encoded(texts[i], encoding), Encoded(texts[i + 1], encoding)});
  // 0x1A is the DOS end-of-file character, put after the last record.
  db.AddRaw({0x1A});
  return db;
}

// The texts come in pairs, a name and a place, and the first one is also what the ranking's sample
// is expected to begin with.
struct CodePageCase {
  // Serves as the trace label and as the name the database is installed under, so it has to be
  // usable as a file name and differ from case to case.
  const char *name;
  // Goes to iconv and is also compared with de4's own output, so it has to be a spelling that both
  // use.
  const char *encoding;  // the one the texts were written in
  std::vector<std::string> texts;
};

// The Russian case has to stay first, since a later test takes it by index 0. The last two cases
// need characters that tell their pages apart: ã is in cp850 and not in cp437, while the corners ╒
// ╕ ╘ ╛ are in cp437 and not in cp850. With ü and é alone the two pages would read the texts
// alike.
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

// Each case is written in a known page and ranked twice, once as JSON for the scores and once as
// text, whose line count is checked against the JSON ranking.
TEST_F(CliTest, EncodingsRanksTheCodePageThatWroteTheTextsFirst) {
  for (const CodePageCase &c : kCodePageCases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(TextsIn(c.encoding, c.texts), c.name);
    ChildRun run = De4({"encodings", dbs, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json forms = nlohmann::json::parse(run.out);
    // Even a single form comes as an array with one object. ASSERT, because the lines below index
    // into it.
    ASSERT_EQ(forms.size(), 1u) << run.out;
    EXPECT_EQ(forms[0]["path"], dbs);
    EXPECT_EQ(forms[0]["chosen"], c.encoding);
    EXPECT_FALSE(forms[0]["plain_ascii"].get<bool>());
    const nlohmann::json &ranking = forms[0]["ranking"];
    // A lower bound, so that further code pages can be added to de4 without a change here. It also
    // makes ranking[0] valid.
    ASSERT_GE(ranking.size(), 21u);
    EXPECT_EQ(ranking[0]["encoding"], c.encoding) << run.out;
    // Better than every candidate that reads the texts otherwise.
    for (std::size_t i = 1; i < ranking.size(); ++i) {
      // A candidate with same_as set turns the stored bytes into the same texts as another one and
      // may tie with it, so the strict comparison is made just for those where it is null.
      if (ranking[i]["same_as"].is_null()) {
        EXPECT_LT(ranking[i]["score"].get<int>(), ranking[0]["score"].get<int>()) << run.out;
      }
    }
    // The first candidate reads the texts as they were written.
    EXPECT_EQ(ranking[0]["sample"][0].get<std::string>(), c.texts[0]);
    // Equal neighbours are allowed here, since candidates that read alike share a score.
    for (std::size_t i = 1; i < ranking.size(); ++i)
      EXPECT_LE(ranking[i]["score"].get<int>(), ranking[i - 1]["score"].get<int>());

    // The text form: the name first, then the score and the texts.
    ChildRun text = De4({"encodings", dbs});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // rfind with position 0 tests for a prefix: it can match at the very start or not at all. The
    // added space makes sure the whole name was matched and not the beginning of a longer one.
    EXPECT_EQ(text.out.rfind(std::string(c.encoding) + " ", 0), 0u) << text.out;
    EXPECT_NE(text.out.find(c.texts[0]), std::string::npos) << text.out;
    // One line for each candidate, those that read alike included, and no heading or closing line
    // on standard output.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'),
              static_cast<long>(ranking.size()));
  }
}

TEST_F(CliTest, EncodingsSaysWhenTheTextsArePlainAsciiOrReadAlike) {
  const std::string ascii = Install(TextsIn("ASCII", {"Smith", "Boston", "Jones", "Leeds"}),
                                    "ASCII");
  ChildRun run = De4({"encodings", ascii});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The field names come ahead of the record texts in the sample. A page that reads the same gets
  // a reference to the first one in place of repeating the sample.
  EXPECT_EQ(run.out.rfind(
                "cp437    100  NAME | PLACE | Smith | Boston\ncp737    100  (reads as cp437)\n", 0),
            0u)
      << run.out;
  EXPECT_EQ(run.err,
            "de4: " + ascii + ": the texts are plain ASCII: every code page reads them alike\n");
  // -q silences the remark on stderr, while the JSON still carries the same fact in plain_ascii.
  ChildRun json = De4({"encodings", ascii, "--json", "-q"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_TRUE(nlohmann::json::parse(json.out)[0]["plain_ascii"].get<bool>());
  // With no other form in the run to follow, plain ASCII stays with the first candidate. In a
  // folder it follows the other forms, as tested further down.
  EXPECT_EQ(nlohmann::json::parse(json.out)[0]["chosen"], "cp437");

  // ü and é are the same bytes in cp437 and cp850.
  const std::string alike = Install(TextsIn("cp437", {"Müller", "Café"}), "ALIKE");
  ChildRun both = De4({"encodings", alike});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("\ncp850    100  (reads as cp437)\n"), std::string::npos) << both.out;
  // Checked in two parts, so that other pages may be listed between cp850 and the end of the
  // sentence.
  EXPECT_NE(both.err.find("cp850"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find(" the texts exactly as cp437 does\n"), std::string::npos) << both.err;
}

TEST_F(CliTest, EncodingAutoReadsWithTheFirstCandidateAndNamesIt) {
  const CodePageCase &russian = kCodePageCases[0];
  const std::string dbs = Install(TextsIn(russian.encoding, russian.texts), "RU");
  // No --encoding is given, so this is auto by default. The next run names the page that auto
  // should find, and both outputs must agree byte for byte.
  ChildRun autoRun = De4({"csv", dbs});
  ChildRun given = De4({"csv", dbs, "--encoding", "cp866"});
  ASSERT_EQ(autoRun.exitCode, 0) << autoRun.err;
  EXPECT_EQ(autoRun.out, given.out);
  // Equal outputs alone could both be wrong, so the text itself is looked for too.
  EXPECT_NE(autoRun.out.find("Иванов Пётр"), std::string::npos);
  // So few texts leave cp737 close: the first is taken, the close one named.
  EXPECT_TRUE(std::regex_search(
      autoRun.err,
      std::regex("^de4: " + dbs + ": texts cp866 \\(score 9[0-9]; close: cp737 [0-9]+\\)\n")))
      << autoRun.err;
  EXPECT_NE(autoRun.err.find("texts converted from cp866 to UTF-8"), std::string::npos);
  // Quiet: no word of it.
  ChildRun quiet = De4({"-q", "json", dbs});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(quiet.out.find("Москва"), std::string::npos);
}

namespace {

// A folder of forms written in three code pages, as forms copied together
// from several installations are: three Russian forms, a Greek and a
// Polish one, and one in plain ASCII.  The short Russian one has so few
// texts that Greek comes within 10 points of it: read as Greek, Russian
// still reads as letters among letters.
struct FolderForm {
  // Names the installed files as well as the CSV that de4 writes from them.
  const char *name;
  // "ASCII" doubles as the mark by which the tests know the form that has no page of its own.
  const char *encoding;
  std::vector<std::string> texts;
};
// Keep this sorted by name: results are compared with de4's by position, and tests take GREEK,
// POLISH and RUSSIAN as 1, 2 and 3. The number of cp866 forms counts too, as the line for the
// ASCII form is expected to say "3 other forms". RUSSIAN holds the texts of SHORT and one more
// pair, which is enough for no close page to be named.
const FolderForm kFolderForms[] = {
    {"ASCII", "ASCII", {"Smith", "Boston", "Jones", "Leeds"}},
    {"GREEK",
     "cp737",
     {"Παπαδόπουλος Γιώργος", "Αθήνα", "Κωνσταντίνου Μαρία", "Θεσσαλονίκη", "Νικολάου Ελένη",
      "Πάτρα", "Γεωργίου Δημήτρης", "Ηράκλειο"}},
    {"POLISH",
     "cp852",
     {"Wiśniewski Józef", "Łódź", "Wójcik Małgorzata", "Kraków, ulica Świętego Jana",
      "Kamiński Paweł", "Gdańsk", "Zieliński Michał", "Poznań"}},
    {"RUSSIAN",
     "cp866",
     {"Иванов Пётр", "Москва, улица Ленина", "Смирнова Ольга", "Санкт-Петербург", "Кузнецов Сергей",
      "Новосибирск", "Попова Наталья", "Екатеринбург"}},
    {"SHORT",
     "cp866",
     {"Иванов Пётр", "Москва, улица Ленина", "Смирнова Ольга", "Санкт-Петербург", "Кузнецов Сергей",
      "Новосибирск"}},
    {"SUPPLIER",
     "cp866",
     {"Соколов Андрей", "Казань", "Михайлова Анна", "Самара, проспект Мира", "Фёдоров Илья",
      "Воронеж"}},
};

}  // namespace

TEST_F(CliTest, EncodingAutoReadsEachFormOfAFolderInItsOwnCodePage) {
  const fs::path folder = dir_ / "forms";
  fs::create_directories(folder);
  for (const FolderForm &form : kFolderForms)
    InstallDatabase(folder, TextsIn(form.encoding, form.texts), form.name);
  auto path = [&](const FolderForm &form) { return (folder / form.name).string() + ".DBS"; };

  std::string firstErr;
  for (const char *jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    // A directory for each job count, so that the second run cannot pass on files left by the
    // first. As stderr has to be the same for both, no message may name this directory.
    const fs::path out = dir_ / (std::string("out") + jobs);
    ChildRun run = De4({"csv", folder.string(), "--output-dir", out.string(), "-j", jobs});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const FolderForm &form : kFolderForms) {
      const std::string csv = ReadText(out / (std::string(form.name) + ".csv"));
      for (const std::string &text : form.texts)
        EXPECT_NE(csv.find(text), std::string::npos) << form.name << ": " << csv;
      // The line that tells the page, before the closing line.
      const std::string told = "de4: " + path(form) + ": texts ";
      const std::size_t at = run.err.find(told);
      ASSERT_NE(at, std::string::npos) << run.err;
      // Cut out the single line, so that the matches below cover all of it and a "close:" part
      // where none belongs fails the test.
      const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
      if (std::string(form.encoding) == "ASCII") {
        // Plain ASCII takes the page most other forms chose.
        EXPECT_EQ(line, told + "cp866 (plain ASCII, as 3 other forms of the run)");
      } else if (std::string(form.name) == "SHORT") {
        // The close page is named; the run's Greek form does not sway it.
        EXPECT_TRUE(std::regex_match(
            line, std::regex(told + "cp866 \\(score 9[0-9]; close: cp737 [0-9]+\\)")))
            << line;
      } else {
        EXPECT_TRUE(
            std::regex_match(line, std::regex(told + form.encoding + " \\(score (9[0-9]|100)\\)")))
            << line;
      }
      // Two texts make one record, so the eight Greek texts are expected as "4 records delivered".
      EXPECT_LT(at, run.err.find("de4: " + path(form) + ": " +
                                 std::to_string(form.texts.size() / 2) + " records delivered"))
          << run.err;
    }
    // Said alike whatever the number of jobs.
    if (firstErr.empty())
      firstErr = run.err;
    else
      EXPECT_EQ(run.err, firstErr);
  }

  // Each form's ranking, an object per form.
  ChildRun ranked = De4({"encodings", folder.string(), "--json", "-j", "4"});
  ASSERT_EQ(ranked.exitCode, 0) << ranked.err;
  const nlohmann::json forms = nlohmann::json::parse(ranked.out);
  // The loop below pairs de4's results with the table by index, so the counts have to agree first.
  ASSERT_EQ(forms.size(), std::size(kFolderForms)) << ranked.out;
  ChildRun listed = De4({"list", folder.string(), "--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const nlohmann::json list = nlohmann::json::parse(listed.out);
  ASSERT_EQ(list.size(), std::size(kFolderForms)) << listed.out;
  for (std::size_t i = 0; i < std::size(kFolderForms); ++i) {
    const FolderForm &form = kFolderForms[i];
    // The ASCII form borrows cp866, which three forms chose, against one each for cp737 and cp852.
    const std::string page = std::string(form.encoding) == "ASCII" ? "cp866" : form.encoding;
    EXPECT_EQ(forms[i]["path"], path(form));
    EXPECT_EQ(forms[i]["chosen"], page);
    EXPECT_EQ(forms[i]["plain_ascii"], std::string(form.encoding) == "ASCII");
    EXPECT_EQ(forms[i]["chosen_by"],
              std::string(form.encoding) == "ASCII" ? "other_forms" : "texts");
    if (std::string(form.encoding) != "ASCII") {
      EXPECT_EQ(forms[i]["ranking"][0]["encoding"], form.encoding);
      EXPECT_EQ(forms[i]["ranking"][0]["sample"][0], form.texts[0]);
    }
    EXPECT_EQ(list[i]["encoding"], page);
  }

  // A page named is every form's, and no line tells it.
  ChildRun named = De4({"csv", path(kFolderForms[1]), "--encoding", "cp866"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.err.find(": texts "), std::string::npos) << named.err;
  // Read as cp866 the Greek bytes turn into Cyrillic: 0x8F is Π in cp737 and П in cp866. The Greek
  // name must be gone, which shows that auto did not override the page given.
  EXPECT_EQ(named.out.find(kFolderForms[1].texts[0]), std::string::npos) << named.out;
  ChildRun namedList = De4({"list", folder.string(), "--json", "--encoding", "cp852"});
  for (const nlohmann::json &form : nlohmann::json::parse(namedList.out))
    EXPECT_EQ(form["encoding"], "cp852");
}

// Here each page has one form, so no majority could help the short one: it has to come out as
// cp866 from its own texts.
TEST_F(CliTest, EncodingAutoKeepsTheAlphabetOfAFormWhoseTextsAreFew) {
  // One form of each page: the short Russian one, which Greek comes close
  // to, beside a Greek one that decided.
  const fs::path folder = dir_ / "three";
  fs::create_directories(folder);
  for (const FolderForm &form : kFolderForms)
    if (std::string(form.name) == "SHORT" || std::string(form.name) == "GREEK" ||
        std::string(form.name) == "POLISH")
      InstallDatabase(folder, TextsIn(form.encoding, form.texts), form.name);
  for (const char *jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    ChildRun run = De4({"list", folder.string(), "--json", "-j", jobs});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    ASSERT_EQ(list.size(), 3u);
    // The forms come in order of name: GREEK, POLISH, SHORT. value() gives an empty string for a
    // missing key, so that shows up as a failed comparison.
    EXPECT_EQ(list[0].value("encoding", ""), "cp737");
    EXPECT_EQ(list[1].value("encoding", ""), "cp852");
    EXPECT_EQ(list[2].value("encoding", ""), "cp866");
  }
}

TEST_F(CliTest, EncodingAutoPassesOverAFormWithoutDataFileWithKeepGoing) {
  const fs::path folder = dir_ / "forms";
  fs::create_directories(folder);
  for (const FolderForm &form : kFolderForms)
    InstallDatabase(folder, TextsIn(form.encoding, form.texts), form.name);
  // The definition file stays, so the folder still offers six forms and the trouble comes up when
  // the data of this one is needed.
  fs::remove(folder / "POLISH.dbm");
  const std::string polish = (folder / "POLISH.DBS").string();
  for (const char *jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const fs::path out = dir_ / (std::string("out") + jobs);
    // auto named as well as the default.
    ChildRun run = De4({"csv", folder.string(), "--output-dir", out.string(), "--keep-going", "-j",
                        jobs, "--encoding", "auto"});
    // Passing a form over still shows in the exit code, though the other five are written.
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_NE(run.err.find("de4: passed over: " + polish), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("de4: 5 forms written, 1 passed over"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out / "POLISH.csv"));
    EXPECT_NE(ReadText(out / "GREEK.csv").find(kFolderForms[1].texts[0]), std::string::npos);
    // Without --keep-going the forms before it are written, as with a page
    // named.
    const fs::path stopped = dir_ / (std::string("stopped") + jobs);
    ChildRun stop = De4({"csv", folder.string(), "--output-dir", stopped.string(), "-j", jobs,
                         "--encoding", "auto"});
    EXPECT_EQ(stop.exitCode, 5) << stop.err;
    EXPECT_TRUE(fs::exists(stopped / "GREEK.csv"));
    // RUSSIAN comes after POLISH by name and must not appear even with four jobs, where it could
    // have been started before the failure was known.
    EXPECT_FALSE(fs::exists(stopped / "RUSSIAN.csv"));
  }
  // The field names alone rank a form without its data file.
  ChildRun fields = De4({"fields", polish});
  EXPECT_EQ(fields.exitCode, 0) << fields.err;
  ChildRun ranked = De4({"encodings", folder.string(), "--json", "--keep-going"});
  // Ranking ends with 0 where csv ended with 5, since a missing data file does not keep encodings
  // from its work.
  EXPECT_EQ(ranked.exitCode, 0) << ranked.err;
}

namespace {

// A form of texts in `encoding` with a date column and a number column the
// survey decides, and with `junk` a column of bytes that are no number.
DatabaseBuilder ValuesIn(const char *encoding, const std::vector<std::string> &texts,
                         const std::vector<std::string> &dates, const std::vector<Bytes> &amounts,
                         bool junk) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "PLACE", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "SINCE", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AMOUNT", .kind = 3, .displayLength = 10, .width = 8, .subtype = 1});
  // JUNK has to be the last field, because its value is appended last to each record below.
  if (junk) db.Field({.name = "JUNK", .kind = 3, .displayLength = 10, .width = 8, .subtype = 1});
  // The dates set the number of records: four of them need eight texts and four amounts, so SHORT
  // with its six texts would be too small here.
  for (std::size_t i = 0; i < dates.size(); ++i) {
    std::vector<Bytes> values = {Encoded(texts[2 * i], encoding),
                                 Encoded(texts[2 * i + 1], encoding), Text(dates[i]), amounts[i]};
    // The last byte is the record's index, so no two records hold the same value.
    if (junk) values.push_back({0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, static_cast<uint8_t>(i)});
    db.AddRecord(0, values);
  }
  db.AddRaw({0x1A});
  return db;
}

}  // namespace

TEST_F(CliTest, EachFormsLineTellsItsCodePageAndHowEachColumnIsRead) {
  const fs::path folder = dir_ / "forms";
  fs::create_directories(folder);
  // In MBF the last byte is the exponent and the top bit of the byte before it the sign. For
  // 1875.5, 0x8b is 139 and gives 2^(139-129) = 1024; 0x6a70 with the leading one put back is
  // 0xEA70, or 60016/32768, and times 1024 that is 1875.5. In -42.25 the 0xa9 has its sign bit
  // set: 169/128 times 32. The fourth entry repeats the first to fill four records.
  const Bytes mbf[] = {{0, 0, 0, 0, 0, 0x70, 0x6a, 0x8b},                 // 1875.5
                       {0, 0, 0, 0, 0, 0, 0xa9, 0x86},                    // -42.25
                       {0xd8, 0xa3, 0x70, 0x3d, 0x0a, 0xd7, 0x23, 0x7a},  // 0.01
                       {0, 0, 0, 0, 0, 0x70, 0x6a, 0x8b}};
  // Greek: dates only month first can read, money in MBF.
  InstallDatabase(folder,
                  ValuesIn("cp737", kFolderForms[1].texts, {"123199", "021599", "070436", "110125"},
                           {mbf[0], mbf[1], mbf[2], mbf[3]}, false),
                  "GREEK");
  // Polish: dates that fit month first and day first alike, and a column
  // no form makes sense of.
  InstallDatabase(folder,
                  ValuesIn("cp852", kFolderForms[2].texts, {"050399", "010299", "120698", "030197"},
                           {LeDouble(12.5), LeDouble(-3), LeDouble(1e6), LeDouble(0.25)}, true),
                  "POLISH");
  // Russian: day-first dates, money in IEEE doubles.
  InstallDatabase(folder,
                  ValuesIn("cp866", kFolderForms[3].texts, {"140736", "010299", "250312", "050325"},
                           {LeDouble(1875.5), LeDouble(-42.25), LeDouble(0.01), LeDouble(99)},
                           false),
                  "RUSSIAN");
  auto told = [&](const char *form) { return "de4: " + (folder / form).string() + ".DBS: "; };
  const fs::path out = dir_ / "out";
  ChildRun run = De4({"csv", folder.string(), "--output-dir", out.string(), "-j", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The paths are escaped first, so that the dot in ".DBS" stands for itself. Greek 123199 can
  // only be month first, as there is no month 31, and Russian 140736 only day first. No part of
  // the Polish dates for day or month exceeds 12, so they fit both ways and the run's other
  // columns are consulted. POLISH has two lines, the second a hint about JUNK.
  const std::string expected =
      std::regex_replace(told("GREEK"), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(texts cp737 \(score (9[0-9]|100)\); SINCE dates month first \(mdy\), pivot 30; AMOUNT numbers \(MBF double\)\n)" +
      std::regex_replace(told("POLISH"), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(texts cp852 \(score (9[0-9]|100)\); SINCE dates month first \(mdy: every value fits mdy and dmy; as the run's other date columns\), pivot 30; AMOUNT numbers \(IEEE double\); JUNK kept as stored \(no form fits\)\n)" +
      std::regex_replace(told("POLISH"), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(JUNK: no form makes sense of every value; --type "JUNK=FORM" reads the column in one \(ieee, mbf or int64\), the values as that form reads them\n)" +
      std::regex_replace(told("RUSSIAN"), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      R"(texts cp866 \(score (9[0-9]|100)\); SINCE dates day first \(dmy\), pivot 30; AMOUNT numbers \(IEEE double\)\n)";
  // Just the lines on pages and on JUNK are kept, in the order they were said; the closing lines
  // are dropped. getline strips the line break, so it is put back for the pattern, which has to
  // match the whole collection.
  std::string lines;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);)
    if (line.find(": texts ") != std::string::npos || line.find(": JUNK: ") != std::string::npos)
      lines += line + "\n";
  EXPECT_TRUE(std::regex_match(lines, std::regex(expected))) << lines;
  // The values themselves prove the reading: 140736 becomes 1936-07-14, and the place is quoted
  // for its comma. The Greek row below gives the same 1875.5 from MBF bytes, with 123199 as
  // 1999-12-31.
  EXPECT_NE(
      ReadText(out / "RUSSIAN.csv").find("Иванов Пётр,\"Москва, улица Ленина\",1936-07-14,1875.5"),
      std::string::npos)
      << ReadText(out / "RUSSIAN.csv");
  EXPECT_NE(ReadText(out / "GREEK.csv").find("Αθήνα,1999-12-31,1875.5"), std::string::npos)
      << ReadText(out / "GREEK.csv");
}

#endif
