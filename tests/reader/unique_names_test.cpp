#include "reader/unique_names.h"
#include "reader/code_pages.h"
#include "reader/name_style.h"
#include "reader/unicode_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using de4reader::UniqueNames;
// PostgreSQL's identifier length, the one limit the outputs use.
constexpr std::size_t kPostgres = 63;

TEST(UniqueNames, AreNeverEmptyAndNeverRepeated) {
  EXPECT_EQ(UniqueNames({"Name", "", "name", "NAME", "Name_2", "City"}),
            (std::vector<std::string>{"Name", "field2", "name_2", "NAME_3", "Name_2_2", "City"}));
}

TEST(UniqueNames, LongNamesAreCutOnACharacterBoundaryBeforeTheyAreMadeUnique) {
  // 30 two-byte characters: 60 bytes, then three more that pass 63.
  std::string umlauts;
  for (int i = 0; i < 30; ++i) umlauts += "\xC3\xA4";
  const std::string a = umlauts + "abcd", b = umlauts + "abce";
  const std::vector<std::string> names = UniqueNames({a, b}, kPostgres);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], umlauts + "abc");
  // The suffix takes the place of the tail, and no character is split.
  EXPECT_EQ(names[1], umlauts + "a_2");
  for (const std::string &n : names) EXPECT_LE(n.size(), kPostgres);

  // The last character would have its first byte at byte 63, its second past it.
  const std::string odd = "x" + umlauts + "y\xC3\xA4";
  EXPECT_EQ(UniqueNames({odd}, kPostgres)[0], "x" + umlauts + "y");
}

TEST(UniqueNames, RenamingReasonsSayWhyANameWasNotKept) {
  using de4reader::RenamingReason;
  EXPECT_EQ(RenamingReason("", kPostgres, "field"), "the field has no name");
  EXPECT_EQ(RenamingReason(std::string(64, 'a'), kPostgres, "file"),
            "the name " + std::string(64, 'a') + " is longer than 63 bytes");
  EXPECT_EQ(RenamingReason(std::string(64, 'a'), de4reader::kUnlimitedName, "file"),
            "the name " + std::string(64, 'a') +
                " is taken by an earlier file (names are compared without regard to case)");
  EXPECT_EQ(RenamingReason("Name", kPostgres, "form"),
            "the name Name is taken by an earlier form (names are compared without regard to "
            "case)");
}

}  // namespace

namespace {

TEST(StyledName, SnakeCaseIsAsciiLettersAndDigitsJoinedByOneUnderscore) {
  using de4reader::NameStyle;
  using de4reader::StyledName;
  struct Case {
    const char *name;
    const char *snake;
    const char *lower;
  } cases[] = {
      {"CUST NO", "cust_no", "cust no"},
      {"Order Date", "order_date", "order date"},
      {"  --A--B--  ", "a_b", "  --a--b--  "},  // one _ a run, none at either end
      {"1st Call", "_1st_call", "1st call"},    // a leading digit
      {"2024", "_2024", "2024"},
      {"#--#", "", "#--#"},  // nothing left: fieldN, by the rule
      // Letters beyond ASCII lose their accents or are transliterated.
      {"\xC3\x84RGER \xC3\x9C", "arger_u", "\xC3\xA4rger \xC3\xBC"},  // ÄRGER Ü
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "grosse",
       "gr\xC3\xB6\xC3\x9F"
       "e"},                                                             // Größe
      {"\xD0\x98\xD0\x9C\xD0\xAF", "imia", "\xD0\xB8\xD0\xBC\xD1\x8F"},  // ИМЯ
      {"\xD0\xA6\xD0\x95\xD0\x9D\xD0\x90 \xD0\x94\xD0\x90\xD0\xA2\xD0\xAC", "tsena_dat",
       "\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB0 \xD0\xB4\xD0\xB0\xD1\x82\xD1\x8C"},  // ЦЕНА ДАТЬ
      {"\xCE\xA0\xCE\x8F\xCE\xA3", "pos", "\xCF\x80\xCF\x8E\xCF\x83"},        // ΠΏΣ
      {"\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "lodz",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA"},                                                    // ŁÓDŹ
      {"\xD7\xA9\xD7\x9D", "shm", "\xD7\xA9\xD7\x9D"},                  // Hebrew
      {"\xD8\xA7\xD8\xB3\xD9\x85", "asm", "\xD8\xA7\xD8\xB3\xD9\x85"},  // Arabic
      {"A\xE2\x82\xAC"
       "B",
       "a_b",
       "a\xE2\x82\xAC"
       "b"},  // € is no letter
      {"A\x81"
       "Z",
       "a_z",
       "a\x81"
       "z"},  // a byte that is no UTF-8 (raw)
      // A name SQL keeps for itself gets a _ after it; one that only
      // holds such a word does not.
      {"ORDER", "order_", "order"},
      {"Select", "select_", "select"},
      {"group", "group_", "group"},
      {"XMIN", "xmin_", "xmin"},
      {"ORDER NO", "order_no", "order no"},
      {"DATE", "date", "date"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StyledName(c.name, NameStyle::Snake), c.snake) << c.name;
    EXPECT_EQ(StyledName(c.name, NameStyle::Lower), c.lower) << c.name;
    EXPECT_EQ(StyledName(c.name, NameStyle::AsIs), c.name);
  }
}

// Every letter of every code page de4 reads comes out as ASCII letters (or
// nothing, for the few that are left out), never as a gap: a name in any
// of them keeps its words.
TEST(StyledName, EveryLetterOfTheCodePagesHasAnAsciiSpelling) {
  for (const de4reader::CodePage &page : de4reader::CodePages()) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      const uint32_t code = page.characters[byte];
      if (code == de4reader::kUnmapped || !de4reader::IsLetter(code)) continue;
      std::string name = "a";
      de4reader::AppendUtf8(code, name);
      name += "b";
      const std::string snake = de4reader::StyledName(name, de4reader::NameStyle::Snake);
      EXPECT_EQ(snake.find('_'), std::string::npos) << page.name << " U+" << std::hex << code;
      EXPECT_EQ(snake.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
          << page.name << " U+" << std::hex << code << ": " << snake;
    }
  }
}

}  // namespace
