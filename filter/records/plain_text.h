// Text fields (kind 1): the bounds of a stored text and its decoder, and
// the helpers that the formatted texts' decoders share with it.
#ifndef DE4_RECORDS_PLAIN_TEXT_H
#define DE4_RECORDS_PLAIN_TEXT_H

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

constexpr uint64_t kSpaces = 0x2020202020202020u;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The number of spaces that `bytes` starts with, at most `limit`.  Eight
// bytes at a time: the lowest byte that differs from a space is the first
// that is not one.
inline int32_t LeadingSpaces(const uint8_t *bytes, int32_t limit) {
  int32_t n = 0;
  if constexpr (kLittleEndian) {
    for (; n + 8 <= limit; n += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + n, sizeof word);
      if (uint64_t others = word ^ kSpaces) return n + __builtin_ctzll(others) / 8;
    }
  }
  while (n < limit && bytes[n] == ' ') ++n;
  return n;
}

// The length of the `length` bytes without the spaces they end with.
// Eight bytes at a time from the end: the highest byte that differs from a
// space is the last that is not one.
inline int32_t WithoutTrailingSpaces(const uint8_t *bytes, int32_t length) {
  if constexpr (kLittleEndian) {
    for (; length >= 8; length -= 8) {
      uint64_t word;
      std::memcpy(&word, bytes + length - 8, sizeof word);
      if (uint64_t others = word ^ kSpaces)
        return length - 8 + (63 - __builtin_clzll(others)) / 8 + 1;
    }
  }
  while (length > 0 && bytes[length - 1] == ' ') --length;
  return length;
}

#if defined(__SSE2__)
#define DE4_WIDE_TEXT_BOUNDS 1
// A text field of up to this many bytes is looked at 16 bytes at a time,
// where the window holds 16 bytes to spare past it.
constexpr int32_t kWideTextLimit = 128;
// Narrower fields are quicker byte by byte.
constexpr int32_t kNarrowTextLimit = 8;
constexpr int32_t kChunk = 16;

// Bit i set where byte i of the `count` bytes (at most 64) is 0, and where
// it is a space.  Reads the bytes up to the next multiple of 16.
struct ByteBits {
  uint64_t zeros = 0;
  uint64_t spaces = 0;
  ByteBits(const uint8_t *bytes, int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi8(' ');
    for (int32_t i = 0; i < count; i += kChunk) {
      __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
      zeros |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero)))} << i;
      spaces |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, space)))}
                << i;
    }
    uint64_t inField = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    zeros &= inField;
    spaces |= ~inField;
  }
};

// The bits below the lowest one that is set; all bits when none is.
inline uint64_t BelowLowest(uint64_t bits) {
  return bits != 0 ? (bits & (~bits + 1)) - 1 : ~uint64_t{0};
}

// Where the text of the field's `width` bytes starts and ends: from its
// first byte that is not a space to its last, before its first 0 byte.
// Both are 0 for an empty text.  Reads up to 15 bytes past the field.
inline void TextBounds(const uint8_t *bytes, int32_t width, int32_t *start, int32_t *end) {
  ByteBits low(bytes, width < 64 ? width : 64);
  // The bytes before the first 0 byte that are not spaces; bytes past the
  // field count as spaces.
  uint64_t keptLow = ~low.spaces & BelowLowest(low.zeros);
  uint64_t keptHigh = 0;
  if (width > 64 && low.zeros == 0) {
    ByteBits high(bytes + 64, width - 64);
    keptHigh = ~high.spaces & BelowLowest(high.zeros);
  }
  if (keptLow != 0) {
    *start = __builtin_ctzll(keptLow);
  } else if (keptHigh != 0) {
    *start = 64 + __builtin_ctzll(keptHigh);
  } else {
    *start = *end = 0;
    return;
  }
  *end = keptHigh != 0 ? 128 - __builtin_clzll(keptHigh) : 64 - __builtin_clzll(keptLow);
}
#endif

// Kind 1.  Always a text, possibly empty.  Expanded where the record scan
// calls it: the call cost a fifth of the decoding.
[[gnu::always_inline]] inline void DecodeText(int32_t first, const FieldDescriptor &field,
                                              FilterData *filterData, DecodedValue *out) {
  // The fetch vouched for the field's width bytes from `first`.  The text
  // runs from the first byte that is not a space to the last one, and ends
  // at a 0 byte or at the field's end.
  const uint8_t *bytes = filterData->windowBytes + first;
  int32_t width = field.width;
  char *text = filterData->textArea;
  if (width == 1) {
    // A space or a 0 byte leaves the text empty.
    uint8_t c = bytes[0];
    text[0] = static_cast<char>(c);
    text[c != ' ' && c != 0 ? 1 : 0] = '\0';
    out->value = text;
    return;
  }
#if defined(DE4_WIDE_TEXT_BOUNDS)
  if (width >= kNarrowTextLimit && width <= kWideTextLimit &&
      first + width + kChunk <= kWindowSize) {
    int32_t start;
    int32_t end;
    TextBounds(bytes, width, &start, &end);
    // Copied 16 bytes at a time: the window has them, and textArea has
    // room for the bytes copied past the text, which its 0 byte ends.
    for (int32_t i = start; i < end; i += kChunk)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(text + (i - start)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)));
    text[end - start] = '\0';
    out->value = text;
    return;
  }
#endif
  int32_t start = LeadingSpaces(bytes, width);
  int32_t end = start + NonzeroRun(bytes + start, width - start);
  end = start + WithoutTrailingSpaces(bytes + start, end - start);
  CopyBytes(text, bytes + start, end - start);
  text[end - start] = '\0';
  out->value = text;
}

}  // namespace de4filter

#endif
