// Dates, times and stored number bytes read as the user says they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "reader/typed_values.h"

using namespace de4reader;

namespace {

// The pivot decides the century of the two-digit year. A row whose fit is not Ok leaves iso empty,
// since the test does not look at it.
struct DateCase {
  const char *name;
  const char *text;
  DateOrder order;
  int pivot;
  Fit fit;
  const char *iso;  // when Ok
};

class DateToIsoTest : public ::testing::TestWithParam<DateCase> {};

// The result is exactly kIsoDateLength characters with no terminator counted on, so the string is
// built from the array with its size. The '?' fill makes a character that DateToIso failed to
// write show up in the comparison.
TEST_P(DateToIsoTest, GivesTheCalendarDayOrSaysWhyNot) {
  const DateCase &c = GetParam();
  char iso[kIsoDateLength];
  std::memset(iso, '?', sizeof iso);
  EXPECT_EQ(DateToIso(c.text, DateSettings{c.order, c.pivot}, iso), c.fit);
  if (c.fit == Fit::Ok) {
    EXPECT_EQ(std::string(iso, sizeof iso), c.iso);
  }
}

// Short names that keep one case to a line in the table. Ok, Missing and No serve the time cases
// further down as well.
constexpr DateOrder M = DateOrder::Mdy, D = DateOrder::Dmy, Y = DateOrder::Ymd;
constexpr Fit Ok = Fit::Ok, Missing = Fit::Missing, No = Fit::DoesNotFit;

// A year below the pivot is 20yy and any other is 19yy: with pivot 30, 29 gives 2029 and 30 gives
// 1930. The century is settled before the day is checked, so 02/29/00 is a day with pivot 30 (2000
// is a leap year) but not with pivot 0 (1900 is none). Missing is for texts with no digit at all;
// a date that is blank only in part does not fit.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateToIsoTest,
    ::testing::Values(DateCase{"MonthDayYear", "12/25/99", M, 30, Ok, "1999-12-25"},
                      DateCase{"DayMonthYear", "25/12/99", D, 30, Ok, "1999-12-25"},
                      DateCase{"YearMonthDay", "99/12/25", Y, 30, Ok, "1999-12-25"},
                      DateCase{"BelowThePivotIsThisCentury", "01/02/29", M, 30, Ok, "2029-01-02"},
                      DateCase{"AtThePivotIsTheLastCentury", "01/02/30", M, 30, Ok, "1930-01-02"},
                      DateCase{"PivotZeroKeepsAllInThe1900s", "01/02/00", M, 0, Ok, "1900-01-02"},
                      DateCase{"PivotHundredPutsAllInThe2000s", "01/02/99", M, 100, Ok,
                               "2099-01-02"},
                      DateCase{"LeapDay", "02/29/24", M, 30, Ok, "2024-02-29"},
                      DateCase{"LeapDayOf2000", "02/29/00", M, 30, Ok, "2000-02-29"},
                      DateCase{"NoLeapDayIn1900", "02/29/00", M, 0, No, ""},
                      DateCase{"NoLeapDayIn2023", "02/29/23", M, 30, No, ""},
                      DateCase{"February30", "02/30/24", M, 30, No, ""},
                      DateCase{"April31", "04/31/24", M, 30, No, ""},
                      DateCase{"Month13", "13/01/24", M, 30, No, ""},
                      DateCase{"Month13DayFirst", "01/13/24", D, 30, No, ""},
                      DateCase{"MonthZero", "00/10/24", M, 30, No, ""},
                      DateCase{"DayZero", "10/00/24", M, 30, No, ""},
                      DateCase{"AllZeros", "00/00/00", M, 30, No, ""},
                      DateCase{"Letters", "ab/cd/ef", M, 30, No, ""},
                      DateCase{"BlankDigit", " 1/02/24", M, 30, No, ""},
                      DateCase{"PartlyBlank", "01/  /24", M, 30, No, ""},
                      DateCase{"TimeSeparators", "01:02:24", M, 30, No, ""},
                      DateCase{"TooShort", "1/2/24", M, 30, No, ""},
                      DateCase{"AllBlank", "  /  /  ", M, 30, Missing, ""},
                      DateCase{"Empty", "", M, 30, Missing, ""}),
    [](const auto &test) { return std::string(test.param.name); });

// Hours end at 23 and minutes and seconds at 59, so neither 24:00:00 nor a leap second passes.
// Blanks count as missing with or without the colons, while a text with the wrong separators or
// too few characters does not fit.
TEST(CheckTime, TakesTimesOfDayAndNothingElse) {
  struct {
    const char *text;
    Fit fit;
  } cases[] = {
      {"00:00:00", Ok}, {"23:59:59", Ok}, {"12:34:56", Ok},      {"24:00:00", No},
      {"25:00:00", No}, {"12:60:00", No}, {"12:00:60", No},      {"ab:cd:ef", No},
      {"12/34/56", No}, {"1:2:3", No},    {"  :  :  ", Missing}, {"        ", Missing},
  };
  for (const auto &c : cases) EXPECT_EQ(CheckTime(c.text), c.fit) << c.text;
}

TEST(ParseDateOrder, KnowsTheThreeOrders) {
  // One variable goes through all the calls on purpose: it still holds Ymd from the last success
  // after the two failures, which shows that a failed parse leaves the caller's order alone. Names
  // are matched in lower case only.
  DateOrder order = DateOrder::Mdy;
  EXPECT_TRUE(ParseDateOrder("dmy", &order));
  EXPECT_EQ(order, DateOrder::Dmy);
  EXPECT_TRUE(ParseDateOrder("ymd", &order));
  EXPECT_EQ(order, DateOrder::Ymd);
  EXPECT_FALSE(ParseDateOrder("DMY", &order));
  EXPECT_FALSE(ParseDateOrder("", &order));
  EXPECT_EQ(order, DateOrder::Ymd);
}

// The shape comes from the length and the separators, not from the digits, so "ab/cd/ef" still
// counts as a date here and it is left to DateToIso to refuse it. Empty values tell nothing, and a
// column with no other values stays Unseen.
TEST(ColumnShape, TypesAColumnOnlyWhenEveryValueHasTheShape) {
  auto shapeOf = [](std::initializer_list<const char *> values) {
    // A new column for each list, because Observe builds up state from one value to the next.
    ColumnShape column;
    for (const char *v : values) column.Observe(v);
    return column.shape();
  };
  EXPECT_EQ(shapeOf({}), Shape::Unseen);
  EXPECT_EQ(shapeOf({""}), Shape::Unseen);
  EXPECT_EQ(shapeOf({"", "12/25/99", ""}), Shape::Date);
  EXPECT_EQ(shapeOf({"12/25/99", "  /  /  ", "ab/cd/ef"}), Shape::Date);
  EXPECT_EQ(shapeOf({"12:25:59", "  :  :  "}), Shape::Time);
  EXPECT_EQ(shapeOf({"12/25/99", "12:25:59"}), Shape::Text);
  EXPECT_EQ(shapeOf({"12/25/99", "Smith"}), Shape::Text);
  // The same two values as the line before in the other order: once a column is Text, a later date
  // does not bring it back.
  EXPECT_EQ(shapeOf({"Smith", "12/25/99"}), Shape::Text);
  EXPECT_EQ(shapeOf({"12/25/999"}), Shape::Text);
}

// Bytes as a little-endian file holds them.
std::string Number(const uint8_t *bytes, std::size_t count, NonFinite target = kTextTarget,
                   Fit *fit = nullptr) {
  IeeeNumber number;
  // The text is returned whatever the fit, so a caller that expects a misfit must look at fit and
  // not at the string.
  Fit result = DecodeIeee(bytes, count, target, &number);
  if (fit != nullptr) *fit = result;
  // Copied into a string because number ends with this function.
  return std::string(number.view());
}

// The sign and the top of the exponent are in the last byte, so 1.0, which is 0x3FF0000000000000,
// ends in F0 3F.
TEST(DecodeIeee, ReadsLittleEndianDoublesInTheirShortestForm) {
  const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const uint8_t tenth[8] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F};
  const uint8_t minusTwoFifty[8] = {0, 0, 0, 0, 0, 0x40, 0x6F, 0xC0};
  const uint8_t zero[8] = {};
  const uint8_t minusZero[8] = {0, 0, 0, 0, 0, 0, 0, 0x80};
  const uint8_t tiny[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // the least subnormal
  EXPECT_EQ(Number(one, 8), "1");
  EXPECT_EQ(Number(tenth, 8), "0.1");
  EXPECT_EQ(Number(minusTwoFifty, 8), "-250");
  EXPECT_EQ(Number(zero, 8), "0");
  // Zero keeps its sign in the text, though -0.0 and 0.0 compare equal as numbers.
  EXPECT_EQ(Number(minusZero, 8), "-0");
  // The shortest form has only the digits needed to read the same double back, so one digit is
  // enough here.
  EXPECT_EQ(Number(tiny, 8), "5e-324");
}

// The samples reach from the least normal double to the largest. A subnormal is left out because
// std::stod may throw out_of_range for one.
TEST(DecodeIeee, EveryDoubleReadsBackExactly) {
  const double samples[] = {1.0 / 3,
                            123456789.125,
                            -1e300,
                            2.2250738585072014e-308,
                            std::numeric_limits<double>::max(),
                            6.02214076e23};
  for (double sample : samples) {
    uint64_t bits;
    std::memcpy(&bits, &sample, 8);
    uint8_t bytes[8];
    // Shifting the bits out, rather than copying the memory of the double, gives little-endian
    // bytes on any host.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    IeeeNumber number;
    ASSERT_EQ(DecodeIeee(bytes, 8, kJsonTarget, &number), Fit::Ok);
    EXPECT_EQ(number.value, sample);
    // The text must lead back to the same double as well as the value, so a digit too few fails
    // here.
    EXPECT_EQ(std::stod(std::string(number.view())), sample) << number.view();
    EXPECT_FALSE(number.single);
  }
}

TEST(DecodeIeee, ReadsFourBytesAsAFloatAndKeepsItsShortestText) {
  const uint8_t tenth[4] = {0xCD, 0xCC, 0xCC, 0x3D};  // 0.1f
  const uint8_t minusOneAndHalf[4] = {0, 0, 0xC0, 0xBF};
  IeeeNumber number;
  ASSERT_EQ(DecodeIeee(tenth, 4, kJsonTarget, &number), Fit::Ok);
  EXPECT_EQ(number.view(), "0.1");
  EXPECT_TRUE(number.single);
  // Not 0.10000000149011612, the float widened.
  EXPECT_EQ(number.value, 0.1);
  EXPECT_EQ(Number(minusOneAndHalf, 4), "-1.5");
}

// JSON has no way to write NaN or an infinity, SQLite turns a NaN into NULL but holds infinities,
// and PostgreSQL takes all three by these very spellings. The four-byte infinity checks that
// floats follow the same rule as doubles.
TEST(DecodeIeee, NonFiniteValuesFitOnlyWhereTheTargetHoldsThem) {
  const uint8_t nan[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  const uint8_t inf[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
  const uint8_t minusInf[4] = {0, 0, 0x80, 0xFF};
  struct {
    const uint8_t *bytes;
    std::size_t count;
    const char *text;
    bool postgres, sqlite, json;
  } cases[] = {
      {nan, 8, "NaN", true, false, false},
      {inf, 8, "Infinity", true, true, false},
      {minusInf, 4, "-Infinity", true, true, false},
  };
  for (const auto &c : cases) {
    // Not initialised, since Number sets it on every call that passes a pointer.
    Fit fit;
    EXPECT_EQ(Number(c.bytes, c.count, kTextTarget, &fit), c.text);
    EXPECT_EQ(fit, Fit::Ok);
    Number(c.bytes, c.count, kPostgresTarget, &fit);
    EXPECT_EQ(fit == Fit::Ok, c.postgres) << c.text;
    Number(c.bytes, c.count, kSqliteTarget, &fit);
    EXPECT_EQ(fit == Fit::Ok, c.sqlite) << c.text;
    Number(c.bytes, c.count, kJsonTarget, &fit);
    EXPECT_EQ(fit == Fit::Ok, c.json) << c.text;
  }
}

// The count is what refuses these: the buffer has eight valid bytes in both calls.
TEST(DecodeIeee, OnlyFourAndEightBytesAreNumbers) {
  const uint8_t bytes[8] = {};
  IeeeNumber number;
  EXPECT_EQ(DecodeIeee(bytes, 2, kTextTarget, &number), Fit::DoesNotFit);
  EXPECT_EQ(DecodeIeee(bytes, 0, kTextTarget, &number), Fit::DoesNotFit);
}

}  // namespace
