// The text writers' fast path: a short text that holds none of the four
// characters a format escapes or quotes for, found with one load and one
// look and written with one store.
#ifndef DE4_WRITERS_PLAIN_TEXT_H
#define DE4_WRITERS_PLAIN_TEXT_H

#include <cstdint>
#include <string_view>

#include "byte_sink.h"
#include "reader/byte_words.h"

namespace de4writers {

class PlainText {
 public:
  PlainText(char a, char b, char c, char d) {
#if defined(__SSE2__)
    a_ = _mm_set1_epi8(a);
    b_ = _mm_set1_epi8(b);
    c_ = _mm_set1_epi8(c);
    d_ = _mm_set1_epi8(d);
#else
    (void)a, (void)b, (void)c, (void)d;
#endif
  }

  // Writes `text` as it is at `at`, which has room for 16 bytes, when it
  // is 1 to 16 bytes long and holds none of the four characters, and
  // returns the end; nullptr, with nothing written that counts, for any
  // other.
  char *WriteShortAt(std::string_view text, char *at) const {
#if defined(__SSE2__)
    const std::size_t size = text.size();
    if (size - 1 >= 16 || !de4reader::SixteenInOnePage(text.data())) return nullptr;
    const __m128i bytes = de4reader::LoadSixteen(text.data());
    if ((Found(bytes) & ((uint32_t{1} << size) - 1)) != 0) return nullptr;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), bytes);
    return at + size;
#else
    (void)text, (void)at;
    return nullptr;
#endif
  }
  // The same into `out`: false, with nothing written, for any other text.
  bool WriteShort(ByteSink &out, std::string_view text) const {
    char *at = out.Reserve(16);
    char *end = WriteShortAt(text, at);
    if (end == nullptr) return false;
    out.Commit(end);
    return true;
  }

#if defined(__SSE2__)
  // Bit i set when byte i of `bytes` is one of the four characters.
  uint32_t Found(__m128i bytes) const {
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, a_), _mm_cmpeq_epi8(bytes, b_)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, c_), _mm_cmpeq_epi8(bytes, d_)));
    return static_cast<uint32_t>(_mm_movemask_epi8(found));
  }

 private:
  __m128i a_, b_, c_, d_;  // each character in every byte
#endif
};

}  // namespace de4writers

#endif
