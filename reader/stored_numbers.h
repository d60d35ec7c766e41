// The forms in which a program of the DOS era may have written the 8 or 4
// number bytes that the filter hands over as stored, and the number the
// bytes read as in each.  The file does not say which form a column has;
// the number form survey (number_form_survey.h) weighs them.
#ifndef DE4_READER_STORED_NUMBERS_H
#define DE4_READER_STORED_NUMBERS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reader/named_values.h"

namespace de4reader {

enum class NumberEncoding : uint8_t {
  IeeeDouble,  // 8 bytes: IEEE 754 binary64, little-endian
  IeeeSingle,  // 4 bytes: IEEE 754 binary32, little-endian
  MbfDouble,   // 8 bytes: Microsoft Binary Format, the exponent byte last
  MbfSingle,   // 4 bytes: the same with a 23-bit mantissa
  Int64,       // 8 bytes: a signed 64-bit integer, little-endian
};
inline constexpr std::size_t kNumberEncodingCount = 5;

// As a user reads them in a message.
inline constexpr de4reader::Named<NumberEncoding> kNumberEncodingNames[] = {
    {NumberEncoding::IeeeDouble, "IEEE double"},
    {NumberEncoding::IeeeSingle, "IEEE single"},
    {NumberEncoding::MbfDouble, "MBF double"},
    {NumberEncoding::MbfSingle, "MBF single"},
    {NumberEncoding::Int64, "64-bit integer"}};
const char *NumberEncodingName(NumberEncoding encoding);

// How many bytes a value of the form has: 8 or 4.
constexpr std::size_t EncodingWidth(NumberEncoding encoding) {
  return encoding == NumberEncoding::IeeeSingle || encoding == NumberEncoding::MbfSingle ? 4 : 8;
}

// The forms a column of `width` stored bytes may have, in the order above;
// none for a width other than 8 and 4.
struct EncodingsOfWidth {
  NumberEncoding encodings[3];
  std::size_t count;
};
EncodingsOfWidth EncodingsFor(std::size_t width);

// `count` bytes (at most 8), the first the lowest.
inline uint64_t LittleEndianWord(const uint8_t *bytes, std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, count);
    return value;
  } else {
    uint64_t value = 0;
    for (std::size_t i = count; i > 0; --i) value = (value << 8) | bytes[i - 1];
    return value;
  }
}

inline double IeeeDoubleValue(const uint8_t *bytes) {
  return std::bit_cast<double>(LittleEndianWord(bytes, 8));
}
inline float IeeeSingleValue(const uint8_t *bytes) {
  return std::bit_cast<float>(static_cast<uint32_t>(LittleEndianWord(bytes, 4)));
}
inline int64_t Int64Value(const uint8_t *bytes) {
  return static_cast<int64_t>(LittleEndianWord(bytes, 8));
}

// Microsoft Binary Format: the last byte is the exponent, biased by 128,
// of a mantissa 0.1fff... whose sign is the top bit of the byte before it;
// an exponent byte of 0 is the number 0 whatever the other bytes hold.  No
// pattern is infinite or not a number.  The 8-byte form's mantissa has 55
// bits of fraction, 3 more than a double: the value is the double nearest
// to it.  `count` is 8 or 4.
inline double MbfValue(const uint8_t *bytes, std::size_t count) {
  const uint64_t exponent = bytes[count - 1];
  if (exponent == 0) return 0;
  const uint64_t sign = (bytes[count - 2] & 0x80) != 0 ? uint64_t{1} << 63 : 0;
  // 0.1fff... times 2^(exponent - 128) is 1.fff... times 2^(exponent - 129),
  // which a double holds with the exponent field exponent - 129 + 1023:
  // always a normal number.
  const std::size_t fractionBits = count * 8 - 9;
  uint64_t fraction = LittleEndianWord(bytes, count) & ((uint64_t{1} << fractionBits) - 1);
  const uint64_t field = exponent + 1023 - 129;
  if (fractionBits > 52) {
    // Rounded to the nearest of a double's 52 bits, ties to even, without
    // a branch on the dropped bits (they are as good as random); a carry
    // out of the fraction goes into the exponent, which the sum gives.
    const unsigned dropped = static_cast<unsigned>(fractionBits - 52);
    const uint64_t odd = (fraction >> dropped) & 1;
    fraction = (fraction + (uint64_t{1} << (dropped - 1)) - 1 + odd) >> dropped;
    return std::bit_cast<double>(sign | ((field << 52) + fraction));
  }
  return std::bit_cast<double>(sign | field << 52 | fraction << (52 - fractionBits));
}

// The number `bytes` (EncodingWidth(encoding) of them) read as in
// `encoding`: a float exactly, widened; an integer converted to the
// nearest double.
inline double EncodedValue(NumberEncoding encoding, const uint8_t *bytes) {
  switch (encoding) {
    case NumberEncoding::IeeeDouble: return IeeeDoubleValue(bytes);
    case NumberEncoding::IeeeSingle: return static_cast<double>(IeeeSingleValue(bytes));
    case NumberEncoding::MbfDouble: return MbfValue(bytes, 8);
    case NumberEncoding::MbfSingle: return MbfValue(bytes, 4);
    case NumberEncoding::Int64: return static_cast<double>(Int64Value(bytes));
  }
  return 0;
}

}  // namespace de4reader

#endif
