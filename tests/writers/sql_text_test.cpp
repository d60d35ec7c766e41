// Identifiers and literals of the SQL dumps, byte for byte.  Loading them
// into the real databases is sql_load_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writers/sql_text.h"

using namespace de4reader;
using namespace de4writers;
using namespace de4writers::sql;

namespace {

// The output starts with a character of its own, so every expected string also shows that the
// helper adds to the end and leaves what was there. Arguments go by value, so arrays and literals
// arrive as pointers.
template <typename Append, typename... Args>
std::string Appended(Append append, Args... args) {
  std::string out = "<";
  append(out, args...);
  return out;
}

TEST(SqlText, IdentifiersStayOneName) {
  EXPECT_EQ(Appended(AppendIdentifier, "Name"), "<\"Name\"");
  EXPECT_EQ(Appended(AppendIdentifier, "a \"b\" c"), "<\"a \"\"b\"\" c\"");
  EXPECT_EQ(Appended(AppendIdentifier, "x\"; DROP TABLE t; --"), "<\"x\"\"; DROP TABLE t; --\"");
  EXPECT_EQ(Appended(AppendIdentifier, ""), "<\"\"");
}

TEST(SqlText, CopyTextEscapesWhatWouldEndAColumnARowOrTheData) {
  EXPECT_EQ(Appended(AppendCopyText, "a\\b\tc\nd\re"), "<a\\\\b\\tc\\nd\\re");
  EXPECT_EQ(Appended(AppendCopyText, "\\."), "<\\\\.");
  EXPECT_EQ(Appended(AppendCopyText, "\\N"), "<\\\\N");
  EXPECT_EQ(Appended(AppendCopyText, "caf\xC3\xA9 'q' \"d\""), "<caf\xC3\xA9 'q' \"d\"");
  const uint8_t bytes[] = {0x00, 0x5C, 0xFF, 0x0A};
  // COPY itself takes a backslash as an escape, so the one in the \x prefix is doubled:
  // \\x005cff0a in the data reaches the bytea column as \x005cff0a.
  EXPECT_EQ(Appended(AppendCopyBytea, bytes, sizeof bytes), "<\\\\x005cff0a");
}

TEST(SqlText, SqliteLiteralsDoubleTheirQuotes) {
  EXPECT_EQ(Appended(AppendSqliteText, "it's"), "<'it''s'");
  EXPECT_EQ(Appended(AppendSqliteText, "'); DROP TABLE t; --"), "<'''); DROP TABLE t; --'");
  EXPECT_EQ(Appended(AppendSqliteText, "a\nb\\c"), "<'a\nb\\c'");
  // No carriage return stands in a literal.
  EXPECT_EQ(Appended(AppendSqliteText, "a'\r\nb"), "<'a''' || char(13) || '\nb'");
  // Returns alone give only char(13) calls, with no empty literals between or around them.
  EXPECT_EQ(Appended(AppendSqliteText, "\r\r"), "<char(13) || char(13)");
  const uint8_t bytes[] = {0x00, 0xAB};
  EXPECT_EQ(Appended(AppendSqliteBlob, bytes, sizeof bytes), "<X'00ab'");
}

// A whole number gets .0, while one written with an exponent is already a real. An infinity is
// written as 9e999, which is beyond the range of a double and so is read as infinite. The arrays
// hold the doubles lowest byte first.
TEST(SqlText, SqliteRealsNeverReadAsIntegers) {
  auto real = [](const uint8_t *bytes) {
    de4reader::IeeeNumber number;
    de4reader::DecodeIeee(bytes, 8, de4reader::kTextTarget, &number);
    return Appended(AppendSqliteReal, number.value, number.view());
  };
  const uint8_t five[8] = {0, 0, 0, 0, 0, 0, 0x14, 0x40};
  const uint8_t big[8] = {0, 0, 0, 0, 0, 0x4C, 0xDD, 0x44};  // 1e23-ish
  const uint8_t inf[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF};
  const uint8_t half[8] = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
  EXPECT_EQ(real(five), "<5.0");
  EXPECT_NE(real(big).find('e'), std::string::npos);
  EXPECT_EQ(real(half), "<0.5");
  EXPECT_EQ(real(inf), "<-9e999");
}

}  // namespace
