// The form of a column of stored number bytes, found from its values:
// what one value says about each form, what a column comes to, and how often realistic and random
// columns are decided right, measured on columns built without the survey's own rule.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "reader/number_form_survey.h"
#include "reader/stored_numbers.h"

using namespace de4reader;

namespace {

using Bytes = std::vector<uint8_t>;

// The lowest byte comes first, whatever the byte order of the machine, because the shift works on
// the value and not on memory: 0x1234 in 4 bytes gives 34 12 00 00. With a count below 8 the high
// bytes are dropped, which RandomColumn relies on for width 4. A count above 8 would shift by 64
// bits or more, which is undefined.
Bytes LittleEndian(uint64_t word, std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return bytes;
}
Bytes DoubleBytes(double value) { return LittleEndian(std::bit_cast<uint64_t>(value), 8); }
Bytes SingleBytes(float value) { return LittleEndian(std::bit_cast<uint32_t>(value), 4); }
// The conversion to unsigned is modulo 2^64, so negatives come out in two's complement: -5 gives
// FB followed by seven FF bytes.
Bytes Int64Bytes(int64_t value) { return LittleEndian(static_cast<uint64_t>(value), 8); }

// ---------------------------------------------------------------------------
// What one value says about one form.

struct JudgeCase {
  // Becomes part of the test's name, so it must be unique in the table and hold letters, digits
  // and underscores alone.
  const char *name;
  NumberEncoding encoding;
  Bytes bytes;
  Reading reading;
};

class JudgeStoredNumberTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeStoredNumberTest, TellsPlausibleNumbersFromOtherBytes) {
  const JudgeCase &c = GetParam();
  // JudgeStoredNumber receives a bare pointer and no length, so a case with too few bytes has to
  // end here, before it is read past its end.
  ASSERT_EQ(c.bytes.size(), EncodingWidth(c.encoding));
  EXPECT_EQ(JudgeStoredNumber(c.encoding, c.bytes.data()), c.reading);
}

constexpr auto D = NumberEncoding::IeeeDouble, S = NumberEncoding::IeeeSingle,
               MD = NumberEncoding::MbfDouble, MS = NumberEncoding::MbfSingle,
               I = NumberEncoding::Int64;
// Zero is an answer of its own because zero bytes look the same in several forms; a column's zeros
// count neither for nor against one.
constexpr auto Yes = Reading::Plausible, No = Reading::Implausible, Zero = Reading::Zero;

// Many cases stand in pairs on both sides of a limit: 0.0001 and 0.00005, 12 and 13 digits,
// 250000000000 and 1e12. A double may be a last bit off its decimal (0.1 + 0.2 passes), while a
// single must be the nearest one. The MBF bytes C8 84 read as follows: 0x84 - 128 = 4 is the power
// of two, the top bit of C8 is the sign, and with the implied leading 1 the mantissa is 0xC8 / 256
// = 0.78125, so the value is -0.78125 * 16 = -12.5.
INSTANTIATE_TEST_SUITE_P(
    Values, JudgeStoredNumberTest,
    ::testing::Values(
        JudgeCase{"APrice", D, DoubleBytes(1234567.89), Yes},
        JudgeCase{"ANegativeRate", D, DoubleBytes(-0.0525), Yes},
        JudgeCase{"TheSmallestFourPlaceDecimal", D, DoubleBytes(0.0001), Yes},
        JudgeCase{"FivePlacesIsNoAmount", D, DoubleBytes(0.00005), No},
        JudgeCase{"TwelveDigits", D, DoubleBytes(12345678.9012), Yes},
        JudgeCase{"ThirteenDigits", D, DoubleBytes(123456789.0123), No},
        JudgeCase{"ASumStoredAsComputed", D, DoubleBytes(0.1 + 0.2), Yes},
        JudgeCase{"AThirdIsNoStoredAmount", D, DoubleBytes(1.0 / 3.0), No},
        JudgeCase{"RoundMillionsHaveFewDigits", D, DoubleBytes(250000000000.0), Yes},
        JudgeCase{"ATrillionIsTooLarge", D, DoubleBytes(1e12), No},
        JudgeCase{"Infinity", D, DoubleBytes(std::numeric_limits<double>::infinity()), No},
        JudgeCase{"NaN", D, DoubleBytes(std::numeric_limits<double>::quiet_NaN()), No},
        JudgeCase{"Subnormal", D, DoubleBytes(5e-324), No},
        JudgeCase{"DoubleZero", D, DoubleBytes(0.0), Zero},
        JudgeCase{"DoubleMinusZero", D, DoubleBytes(-0.0), Zero},
        JudgeCase{"SingleSixDigits", S, SingleBytes(9999.99f), Yes},
        JudgeCase{"SingleRate", S, SingleBytes(0.0525f), Yes},
        JudgeCase{"SingleSevenDigits", S, SingleBytes(1234567.0f), No},
        JudgeCase{"SingleCount", S, SingleBytes(1000000.0f), Yes},
        JudgeCase{"SingleNearButNotNearest", S, SingleBytes(std::nextafter(12.34f, 100.0f)), No},
        JudgeCase{"SingleMinusZero", S, SingleBytes(-0.0f), Zero},
        JudgeCase{"MbfSinglePrice", MS, {0x00, 0x00, 0x45, 0x84}, Yes},  // 12.3125: 6 digits
        JudgeCase{"MbfSingleZero", MS, {0x00, 0x00, 0x00, 0x00}, Zero},
        JudgeCase{"MbfSingleExponentZeroUnderOtherBytes", MS, {0x00, 0x01, 0x00, 0x00}, No},
        JudgeCase{"MbfDoubleMinusTwelvePointFive", MD, {0, 0, 0, 0, 0, 0, 0xC8, 0x84}, Yes},
        JudgeCase{"MbfDoubleHugeExponent", MD, {0, 0, 0, 0, 0, 0, 0x00, 0xFF}, No},
        JudgeCase{"IntegerCount", I, Int64Bytes(123456), Yes},
        JudgeCase{"IntegerNegative", I, Int64Bytes(-5), Yes},
        JudgeCase{"IntegerZero", I, Int64Bytes(0), Zero},
        JudgeCase{"IntegerTooLarge", I, Int64Bytes(1000000000000), No},
        JudgeCase{"IntegerMost", I, Int64Bytes(std::numeric_limits<int64_t>::min()), No}),
    [](const auto &test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// What a column comes to.

struct ColumnCase {
  const char *name;
  // The width the survey is built with; a value in the column may differ from it on purpose, as in
  // the last case.
  std::size_t width;
  std::vector<Bytes> values;
  NumberVerdict verdict;
  NumberEncoding encoding;            // with Typed
  // Compared in order as well as in content. For a Stored case the encoding before it is just a
  // filler that the test doesn't look at.
  std::vector<NumberEncoding> close;  // with Stored
};

class NumberFormSurveyTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(NumberFormSurveyTest, DecidesTheColumn) {
  const ColumnCase &c = GetParam();
  NumberFormSurvey survey(c.width);
  // The index serves as the record number, which the survey reports for a form's first misfit.
  for (std::size_t i = 0; i < c.values.size(); ++i) survey.Observe(c.values[i], i);
  const NumberFormFinding finding = survey.finding();
  EXPECT_EQ(finding.verdict, c.verdict);
  if (c.verdict == NumberVerdict::Typed) {
    EXPECT_EQ(finding.encoding, c.encoding);
  }
  if (c.verdict == NumberVerdict::Stored) {
    // The finding holds a plain array of which the first closeCount entries count; copying them
    // into a vector allows one comparison that also catches a wrong count.
    EXPECT_EQ(std::vector<NumberEncoding>(finding.close, finding.close + finding.closeCount),
              c.close);
  }
}

// The parentheses matter: (8, 0) is eight zero bytes, while braces would make a list of the two
// bytes 8 and 0.
const Bytes kZero8(8, 0), kZero4(4, 0);

// A single value can decide because the other forms reject it: the bytes of the integer 42 are a
// subnormal double, and an MBF double with exponent byte 0 over a nonzero byte. With misfits the
// share counts: two plausible values of three leave the double close, one of three doesn't. The
// MBF singles are 1.0 (0.5 * 2) and 10.0 (0.625 * 16).
INSTANTIATE_TEST_SUITE_P(
    Columns, NumberFormSurveyTest,
    ::testing::Values(
        ColumnCase{"NoValuesIsTheNumberZero", 8, {}, NumberVerdict::Zero},
        ColumnCase{"ZerosAloneAreTheNumberZero", 8, {kZero8, kZero8}, NumberVerdict::Zero},
        ColumnCase{"ZerosAloneAreTheNumberZeroIn4Bytes", 4, {kZero4}, NumberVerdict::Zero},
        ColumnCase{"ZerosAreNoEvidenceAgainstAForm",
                   8,
                   {kZero8, DoubleBytes(19.99), kZero8, DoubleBytes(-4.5)},
                   NumberVerdict::Typed,
                   D},
        ColumnCase{"OneValueDecidesWhenNothingSpeaksAgainstIt",
                   8,
                   {Int64Bytes(42)},
                   NumberVerdict::Typed,
                   I},
        ColumnCase{"SingleColumn",
                   4,
                   {SingleBytes(2.5f), SingleBytes(-17.25f), kZero4},
                   NumberVerdict::Typed,
                   S},
        ColumnCase{"MbfSingleColumn",
                   4,
                   {{0x00, 0x00, 0x00, 0x81}, {0x00, 0x00, 0x20, 0x84}},
                   NumberVerdict::Typed,
                   MS},
        ColumnCase{"OneMisfitKeepsTheColumnAsStored",
                   8,
                   {DoubleBytes(1.25), DoubleBytes(2.5), DoubleBytes(1.0 / 3.0)},
                   NumberVerdict::Stored,
                   D,
                   {D}},
        ColumnCase{"MostlyMisfitsIsNotClose",
                   8,
                   {DoubleBytes(1.25), DoubleBytes(1.0 / 3.0), DoubleBytes(2.0 / 3.0)},
                   NumberVerdict::Stored,
                   D,
                   {}},
        ColumnCase{"AValueOfAnotherWidthFitsNoForm",
                   8,
                   {DoubleBytes(1.25), SingleBytes(1.25f)},
                   NumberVerdict::Stored,
                   D,
                   {}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(NumberFormSurvey, KeepsTheFirstMisfitOfEachForm) {
  NumberFormSurvey survey(8);
  // Records start at 10 rather than 0, so that a record number can't be mistaken for a position in
  // the column or for a field left at zero.
  survey.Observe(DoubleBytes(1.5), 10);
  survey.Observe(DoubleBytes(std::numeric_limits<double>::quiet_NaN()), 11);
  // A second misfit for the double: it must raise the count to 2 yet leave the first misfit at
  // record 11.
  survey.Observe(DoubleBytes(1.0 / 3.0), 12);
  const NumberFormFinding finding = survey.finding();
  // Three forms are 8 bytes wide: IEEE double, MBF double and the 64-bit integer. The assertion
  // guards the indexing of tallies below.
  ASSERT_EQ(finding.tallyCount, 3u);
  const EncodingTally &ieee = finding.tallies[0];
  EXPECT_EQ(ieee.encoding, D);
  EXPECT_EQ(ieee.plausible, 1u);
  EXPECT_EQ(ieee.implausible, 2u);
  EXPECT_EQ(ieee.firstImplausibleRecord, 11u);
  // The last byte of 1.5 as a double is 3F, which MBF reads as the exponent 63 - 128 = -65, a
  // number of about -2.6e-20.
  EXPECT_EQ(finding.tallies[1].firstImplausibleRecord, 10u);  // 1.5 is no MBF number
}

// ---------------------------------------------------------------------------
// Measured: columns built as programs of the DOS era stored their numbers,
// and columns of random bytes.  The generator knows nothing of the
// survey's rule: it draws decimals as users keep them, and writes them in
// each form by its own arithmetic (IEEE through the C library's correctly
// rounded reading of the decimal's text, MBF by exact integer division).

__extension__ typedef unsigned __int128 Wide;

// (-1)^negative * units / 10^places.
struct Decimal {
  bool negative = false;
  // The decimal is kept as an integer so that no rounding happens before a form is written: 12.34
  // is units 1234 with places 2.
  uint64_t units = 0;
  int places = 0;
};

std::string DecimalText(const Decimal &d) {
  uint64_t scale = 1;
  for (int i = 0; i < d.places; ++i) scale *= 10;
  char text[64];
  // The fraction is padded with zeros to `places` digits; without that, units 5 with places 2
  // would read 0.5 instead of 0.05. With places 0 the remainder is 0 and the text ends in ".0",
  // which parses to the same value.
  std::snprintf(text, sizeof text, "%s%llu.%0*llu", d.negative ? "-" : "",
                static_cast<unsigned long long>(d.units / scale), d.places,
                static_cast<unsigned long long>(d.units % scale));
  return text;
}

// The MBF form of `d` with a mantissa of `bits` bits (24 or 56), rounded
// to the nearest, ties to even.
Bytes MbfOf(const Decimal &d, int bits) {
  const std::size_t width = bits == 24 ? 4 : 8;
  Bytes bytes(width, 0);
  // Zero is all zero bytes in MBF. It must also leave here because the scaling loop below would
  // not end: 0 shifted stays below `low`.
  if (d.units == 0) return bytes;
  Wide denominator = 1;
  for (int i = 0; i < d.places; ++i) denominator *= 10;
  // The scale 2^shift that puts units * 2^shift / 10^places in
  // [2^(bits-1), 2^bits); every value drawn here is below 2^bits.
  const Wide low = static_cast<Wide>(1) << (bits - 1);
  // Bit widths stand in for logarithms, and the 3 taken off keeps the start below the shift
  // sought, so the loop needs few steps. For 12.5 (units 125, places 1) in 24 bits: 24 - 3 - 7 + 4
  // = 18, and the loop goes on to 20, where 125 * 2^20 / 10 = 13107200 reaches 2^23.
  const int estimate = bits - 3 - static_cast<int>(std::bit_width(d.units)) +
                       static_cast<int>(std::bit_width(static_cast<uint64_t>(denominator)));
  int shift = estimate > 0 ? estimate : 0;  // never past the scale sought
  while ((static_cast<Wide>(d.units) << shift) / denominator < low) ++shift;
  const Wide numerator = static_cast<Wide>(d.units) << shift;
  Wide mantissa = numerator / denominator;
  // Fails for a value of 2^bits or more, which would need a negative shift.
  EXPECT_LT(mantissa, low * 2);
  const Wide rest = numerator % denominator;
  // The remainder is exact, so a tie is recognised exactly and goes to the even mantissa.
  if (rest * 2 > denominator || (rest * 2 == denominator && (mantissa & 1) != 0)) ++mantissa;
  // Rounding up can carry out of the top, as from 0xFFFFFF to 0x1000000 in 24 bits. Halving the
  // mantissa and lowering the shift by one keeps the value and restores the range.
  if (mantissa == (static_cast<Wide>(1) << bits)) {
    mantissa >>= 1;
    --shift;
  }
  // value = mantissa / 2^shift = 0.1fff * 2^(bits - shift): the exponent
  // byte is that power plus 128.
  const int exponent = bits - shift + 128;
  // Exponent byte 0 is kept for zero, so a nonzero number must land in 1 to 255. For 12.5 it is 24
  // - 20 + 128 = 132, or 0x84.
  EXPECT_TRUE(exponent > 0 && exponent < 256);
  // The leading 1 is implied and not stored; masking it off frees the bit that holds the sign. For
  // 12.5 this leaves 0x480000, and -12.5 turns the byte 48 into C8.
  const uint64_t fraction = static_cast<uint64_t>(mantissa) & ((uint64_t{1} << (bits - 1)) - 1);
  for (std::size_t i = 0; i + 1 < width; ++i) bytes[i] = static_cast<uint8_t>(fraction >> (8 * i));
  if (d.negative) bytes[width - 2] |= 0x80;
  bytes[width - 1] = static_cast<uint8_t>(exponent);
  return bytes;
}

Bytes Encode(const Decimal &d, NumberEncoding encoding) {
  switch (encoding) {
    case NumberEncoding::IeeeDouble:
      return DoubleBytes(std::strtod(DecimalText(d).c_str(), nullptr));
    case NumberEncoding::IeeeSingle:
      // strtof rounds the text straight to a float; going through a double would round twice and
      // could miss the nearest float.
      return SingleBytes(std::strtof(DecimalText(d).c_str(), nullptr));
    case NumberEncoding::MbfDouble: return MbfOf(d, 56);
    case NumberEncoding::MbfSingle: return MbfOf(d, 24);
    // The places are ignored, so the caller must draw with places 0, as RealisticColumn arranges
    // for this form.
    case NumberEncoding::Int64: {
      const auto units = static_cast<int64_t>(d.units);
      return Int64Bytes(d.negative ? -units : units);
    }
  }
  return {};
}

class Generator {
 public:
  // A fixed seed repeats the same engine output on each run. All draws share one engine, so adding
  // or reordering a draw changes every column after it.
  explicit Generator(uint64_t seed) : random_(seed) {}

  uint64_t Bits() { return random_(); }
  // Keeps the top 53 bits, as many as a double's mantissa holds, so the result is exact and lies
  // in [0, 1).
  double Uniform() { return static_cast<double>(random_() >> 11) * 0x1p-53; }
  uint64_t Below(uint64_t n) { return random_() % n; }
  // Spread evenly over the orders of magnitude from `low` to `high`.
  uint64_t LogUniform(double low, double high) {
    // `low` must be above 0 for its logarithm. From 1 to 10^6, each power of ten gets about a
    // sixth of the draws, so small numbers are as common as large ones. With `low` 1 the result is
    // at least 1.
    const double value = std::exp(std::log(low) + Uniform() * (std::log(high) - std::log(low)));
    return static_cast<uint64_t>(std::llround(value));
  }

  // A column of one kind of quantity, in `encoding`: 3 to 12 values, at
  // least 3 of them distinct and not 0, about a tenth 0, some negative.
  std::vector<Bytes> RealisticColumn(NumberEncoding encoding, int *kindOut) {
    const bool narrow = EncodingWidth(encoding) == 4;
    const bool integers = encoding == NumberEncoding::Int64;
    // The integer form gets kind 0 or 2, the two that Draw can give without decimals.
    const int kind = integers ? 2 * static_cast<int>(Below(2)) : static_cast<int>(Below(4));
    *kindOut = kind;
    // Drawn once, outside the retry loop; a count below 3 could not yield three distinct values
    // and the loop would not end.
    const std::size_t count = 3 + Below(10);
    for (;;) {
      std::vector<Bytes> column;
      std::set<std::pair<bool, uint64_t>> distinct;
      for (std::size_t i = 0; i < count; ++i) {
        Decimal d = Draw(kind, narrow, integers);
        if (Below(10) == 0) d.units = 0;
        // Set after the zeroing above, so that no minus zero is written.
        d.negative = d.units != 0 && Below(7) == 0;
        // Brings all values to ten-thousandths, so that 1.5 and 1.50 count as one: 15 * 1000 = 150
        // * 100. This needs places of at most 4.
        if (d.units != 0) distinct.insert({d.negative, d.units * Scale(4 - d.places)});
        column.push_back(Encode(d, encoding));
      }
      // Without this a column could be all zeros, which the survey rightly calls Zero and which
      // would then count against the form.
      if (distinct.size() >= 3) return column;
    }
  }

  std::vector<Bytes> RandomColumn(std::size_t width) {
    std::vector<Bytes> column(3 + Below(6));
    // The same 64-bit draw serves both widths; for 4 bytes its low half is used.
    for (Bytes &value : column) value = LittleEndian(Bits(), width);
    return column;
  }

 private:
  static uint64_t Scale(int places) {
    uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    return scale;
  }

  // Kinds: 0 prices with 2 decimals, 1 rates with up to 4, 2 counts,
  // 3 measures with 1 to 3 decimals.  Prices run from 0.01 to 10^7; a
  // 4-byte float keeps no more than 6 or 7 digits of a decimal, so no
  // program could have stored larger prices in one: there they end at
  // 9,999.99, and measures at 6 digits too.  The integer form holds counts
  // and amounts in cents.
  Decimal Draw(int kind, bool narrow, bool integers) {
    Decimal d;
    switch (kind) {
      case 0:
        d.places = integers ? 0 : 2;
        d.units = LogUniform(1, narrow ? 999999 : 1e9);
        break;
      case 1:
        d.places = 4;
        d.units = LogUniform(1, narrow ? 999999 : 1e8);
        break;
      // The limit suits 4-byte floats too: counts below 10^6 have at most 6 digits, and 10^6
      // itself has one significant digit.
      case 2: d.units = LogUniform(1, 1e6); break;
      default:
        // Drawn anew for each value, so one column can mix 1, 2 and 3 decimals.
        d.places = 1 + static_cast<int>(Below(3));
        d.units = LogUniform(1, narrow ? 999999 : 1e9);
        break;
    }
    return d;
  }

  std::mt19937_64 random_;
};

// Rows: what was built; columns: what the survey made of it.
constexpr NumberEncoding kEncodings[] = {D, S, MD, MS, I};
constexpr std::size_t kDecided = kNumberEncodingCount + 2;  // + stored, zero
std::size_t DecidedIndex(const NumberFormFinding &finding) {
  // The enum's value is the column index, so the encodings must be numbered from 0 without gaps;
  // stored and zero take the two places after them.
  if (finding.verdict == NumberVerdict::Typed) return static_cast<std::size_t>(finding.encoding);
  return finding.verdict == NumberVerdict::Stored ? kNumberEncodingCount : kNumberEncodingCount + 1;
}

NumberFormFinding Survey(std::size_t width, const std::vector<Bytes> &column) {
  NumberFormSurvey survey(width);
  for (std::size_t i = 0; i < column.size(); ++i) survey.Observe(column[i], i);
  return survey.finding();
}

void PrintRow(const char *name, const std::array<uint64_t, kDecided> &row) {
  std::printf("%-16s", name);
  for (uint64_t n : row) std::printf(" %9llu", static_cast<unsigned long long>(n));
  std::printf("\n");
}

TEST(NumberFormSurveyMeasured, TypesRealisticColumnsInTheirFormAndRandomBytesNever) {
  constexpr int kRealisticPerForm = 10000;
  constexpr int kRandomPerWidth = 100000;
  // One row for each form, then one for random 8-byte and one for random 4-byte columns.
  std::array<std::array<uint64_t, kDecided>, kNumberEncodingCount + 2> table{};
  Generator generator(20270103);

  for (NumberEncoding encoding : kEncodings) {
    auto &row = table[static_cast<std::size_t>(encoding)];
    for (int n = 0; n < kRealisticPerForm; ++n) {
      int kind = 0;
      const std::vector<Bytes> column = generator.RealisticColumn(encoding, &kind);
      const NumberFormFinding finding = Survey(EncodingWidth(encoding), column);
      ++row[DecidedIndex(finding)];
      if (finding.verdict == NumberVerdict::Typed) {
        // Typing a column in a wrong form ends the test at once, while a column left as stored is
        // merely counted and held to the limit below.
        ASSERT_EQ(finding.encoding, encoding) << NumberEncodingName(encoding) << " kind " << kind;
      }
    }
    // At least 999 in 1,000 in their own form, never in another.
    EXPECT_GE(row[static_cast<std::size_t>(encoding)] * 1000, 999u * kRealisticPerForm)
        << NumberEncodingName(encoding);
  }
  // The order must match the last two row labels below.
  const std::size_t widths[] = {8, 4};
  for (std::size_t w = 0; w < 2; ++w) {
    auto &row = table[kNumberEncodingCount + w];
    for (int n = 0; n < kRandomPerWidth; ++n) {
      const std::vector<Bytes> column = generator.RandomColumn(widths[w]);
      const NumberFormFinding finding = Survey(widths[w], column);
      ++row[DecidedIndex(finding)];
      EXPECT_NE(finding.verdict, NumberVerdict::Typed)
          << "random column " << n << " of width " << widths[w] << " typed "
          << NumberEncodingName(finding.encoding);
    }
  }

  // These headings are written by hand and must follow the numbering that DecidedIndex uses, as
  // the row labels must follow the rows of the table.
  std::printf("%-16s %9s %9s %9s %9s %9s %9s %9s\n", "built \\ decided", "ieee8", "ieee4", "mbf8",
              "mbf4", "int64", "stored", "zero");
  const char *rows[] = {"IEEE double",    "IEEE single",    "MBF double",    "MBF single",
                        "64-bit integer", "random 8 bytes", "random 4 bytes"};
  for (std::size_t r = 0; r < table.size(); ++r) PrintRow(rows[r], table[r]);
}

}  // namespace
