// The number that stored bytes read as in each form they may have.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "reader/stored_numbers.h"

using namespace de4reader;

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i takes bits 8*i to 8*i+7 of the word, lowest first, whatever the byte order of the host:
// 0x0102 with a count of 2 gives 02 01. The count may be at most 8, because a shift by 64 bits is
// undefined.
Bytes LittleEndian(uint64_t word, std::size_t count) {
  Bytes bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(word >> (8 * i));
  return bytes;
}

struct MbfCase {
  const char *name;
  Bytes bytes;
  double value;
};

class MbfValueTest : public ::testing::TestWithParam<MbfCase> {};

TEST_P(MbfValueTest, ReadsTheExponentByteLast) {
  const MbfCase &c = GetParam();
  // The comparison is exact, so an error of one unit in the last place fails. That is what lets
  // the rounding cases tell 1.0 from 1.0 + 2^-52.
  EXPECT_EQ(MbfValue(c.bytes.data(), c.bytes.size()), c.value);
}

// The last byte is the exponent, biased by 128, and the top bit of the byte before it is the sign,
// which covers an implied leading 1. For ten, 0x84 gives 2^4 and 0x20 gives the binary fraction
// 0.101, or 0.625, and 0.625 * 16 is 10. An exponent byte of 0 means zero whatever the other bytes
// hold.
INSTANTIATE_TEST_SUITE_P(
    Values, MbfValueTest,
    ::testing::Values(
        MbfCase{"SingleOne", {0x00, 0x00, 0x00, 0x81}, 1.0},
        MbfCase{"SingleMinusOne", {0x00, 0x00, 0x80, 0x81}, -1.0},
        MbfCase{"SingleHalf", {0x00, 0x00, 0x00, 0x80}, 0.5},
        MbfCase{"SingleTen", {0x00, 0x00, 0x20, 0x84}, 10.0},
        MbfCase{"SingleTenth", {0xCD, 0xCC, 0x4C, 0x7D}, static_cast<double>(0.1f)},
        MbfCase{"SingleLargest", {0xFF, 0xFF, 0x7F, 0xFF}, std::ldexp(0xFFFFFF, 127 - 24)},
        MbfCase{"SingleExponentZeroIsZero", {0x12, 0x34, 0x56, 0x00}, 0.0},
        MbfCase{"DoubleOne", {0, 0, 0, 0, 0, 0, 0x00, 0x81}, 1.0},
        MbfCase{"DoubleMinusTwelvePointFive", {0, 0, 0, 0, 0, 0, 0xC8, 0x84}, -12.5},
        MbfCase{"DoubleSmallest", {0, 0, 0, 0, 0, 0, 0x00, 0x01}, std::ldexp(1.0, -128)},
        // 55 bits of fraction to a double's 52: the 3 dropped are rounded,
        // ties to the even.
        MbfCase{"DoubleTieRoundsToEvenDown", {0x04, 0, 0, 0, 0, 0, 0x00, 0x81}, 1.0},
        MbfCase{"DoubleTieRoundsToEvenUp",
                {0x0C, 0, 0, 0, 0, 0, 0x00, 0x81},
                1.0 + std::ldexp(2.0, -52)},
        MbfCase{"DoubleAboveTheTieRoundsUp", {0x05, 0, 0, 0, 0, 0, 0x00, 0x81}, 1.0 + 0x1p-52},
        MbfCase{"DoubleRoundingCarriesIntoTheExponent",
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x81},
                2.0},
        MbfCase{"DoubleExponentZeroIsZero", {1, 2, 3, 4, 5, 6, 0xFF, 0x00}, 0.0}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(StoredNumbers, EachFormReadsItsOwnBytes) {
  // EncodedValue is given no length, so the encoding alone says how many bytes are read and the
  // buffer must hold them. The temporary vector lives until the whole expression is done.
  EXPECT_EQ(EncodedValue(NumberEncoding::IeeeDouble,
                         LittleEndian(std::bit_cast<uint64_t>(-1234.5), 8).data()),
            -1234.5);
  // The float is widened exactly, so the result is the double of 0.1f and not 0.1.
  EXPECT_EQ(EncodedValue(NumberEncoding::IeeeSingle,
                         LittleEndian(std::bit_cast<uint32_t>(0.1f), 4).data()),
            static_cast<double>(0.1f));
  EXPECT_EQ(EncodedValue(NumberEncoding::Int64,
                         LittleEndian(static_cast<uint64_t>(int64_t{-77}), 8).data()),
            -77.0);
  const Bytes ten{0x00, 0x00, 0x20, 0x84};
  EXPECT_EQ(EncodedValue(NumberEncoding::MbfSingle, ten.data()), 10.0);
  EXPECT_EQ(EncodingsFor(8).count, 3u);
  EXPECT_EQ(EncodingsFor(4).count, 2u);
  // A width with no number form gives an empty set, not an error.
  EXPECT_EQ(EncodingsFor(2).count, 0u);
}

}  // namespace
