#include "reader/unique_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using de4reader::UniqueNames;
// PostgreSQL's identifier length, the one limit the outputs use.
constexpr std::size_t kPostgres = 63;

TEST(UniqueNames, AreNeverEmptyAndNeverRepeated) {
  EXPECT_EQ(UniqueNames({"Name", "", "name", "NAME", "Name_2", "City"}),
            (std::vector<std::string>{"Name", "field2", "name_2", "NAME_3", "Name_2_2",
                                      "City"}));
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

}  // namespace
