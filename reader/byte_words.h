// Eight bytes of text at a time in one 64-bit word: the loads that never
// read past the text, and the tests on all eight bytes at once.
#ifndef DE4_READER_BYTE_WORDS_H
#define DE4_READER_BYTE_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace de4reader {

inline constexpr uint64_t kEveryByteLow = 0x0101010101010101u;
inline constexpr uint64_t kEveryByteHigh = 0x8080808080808080u;

inline uint64_t LoadWord(const char *at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The `count` (below 8) bytes at `at` in a word, the rest zero.  Only
// StoreShortWord puts them back in order.
inline uint64_t LoadShortWord(const char *at, std::size_t count) {
  uint64_t word = 0;
  unsigned shift = 0;
  if (count & 4) {
    uint32_t four;
    std::memcpy(&four, at, 4);
    word = four;
    at += 4;
    shift = 32;
  }
  if (count & 2) {
    uint16_t two;
    std::memcpy(&two, at, 2);
    word |= static_cast<uint64_t>(two) << shift;
    at += 2;
    shift += 16;
  }
  if (count & 1) word |= static_cast<uint64_t>(static_cast<unsigned char>(*at)) << shift;
  return word;
}

// Writes the `count` bytes LoadShortWord(at, count) read at `out`.
inline char *StoreShortWord(char *out, uint64_t word, std::size_t count) {
  if (count & 4) {
    const auto four = static_cast<uint32_t>(word);
    std::memcpy(out, &four, 4);
    out += 4;
    word >>= 32;
  }
  if (count & 2) {
    const auto two = static_cast<uint16_t>(word);
    std::memcpy(out, &two, 2);
    out += 2;
    word >>= 16;
  }
  if (count & 1) *out++ = static_cast<char>(word);
  return out;
}

// The high bit of each byte of `word` that equals the byte spread over
// `spread` (kEveryByteLow times it); others may show where a lower byte
// matched, so only zero or not is exact.
inline uint64_t BytesEqual(uint64_t word, uint64_t spread) {
  const uint64_t v = word ^ spread;
  return (v - kEveryByteLow) & ~v & kEveryByteHigh;
}

// Whether the sixteen bytes from `at` lie in one page of memory: a load of
// them cannot fault, even where it reads past the end of the text there.
inline bool SixteenInOnePage(const void *at) {
  constexpr uintptr_t kPage = 4096;  // the smallest page of the hosts built for
  return (reinterpret_cast<uintptr_t>(at) & (kPage - 1)) <= kPage - 16;
}

#if defined(__SSE2__)
// The sixteen bytes from `at`, where SixteenInOnePage(at): the bytes past
// the text are read but never used, which the address checker cannot know.
#if defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
inline __m128i
LoadSixteen(const void *at) {
  return _mm_loadu_si128(static_cast<const __m128i *>(at));
}
#endif

}  // namespace de4reader

#endif
