#include "reader/unique_names.h"
#include "reader/name_style.h"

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

TEST(StyledName, SnakeCaseIsLowerCaseLettersAndDigitsJoinedByOneUnderscore) {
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
      {"#--#", "", "#--#"},                     // nothing left: fieldN, by the rule
      {"\xC3\x84RGER \xC3\x9C", "\xC3\xA4rger_\xC3\xBC", "\xC3\xA4rger \xC3\xBC"},  // ÄRGER Ü
      {"\xD0\x98\xD0\x9C\xD0\xAF", "\xD0\xB8\xD0\xBC\xD1\x8F", "\xD0\xB8\xD0\xBC\xD1\x8F"},
      {"\xCE\xA0\xCE\x8F\xCE\xA3", "\xCF\x80\xCF\x8E\xCF\x83", "\xCF\x80\xCF\x8E\xCF\x83"},
      {"\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA"},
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
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StyledName(c.name, NameStyle::Snake), c.snake) << c.name;
    EXPECT_EQ(StyledName(c.name, NameStyle::Lower), c.lower) << c.name;
    EXPECT_EQ(StyledName(c.name, NameStyle::AsIs), c.name);
  }
}

}  // namespace
