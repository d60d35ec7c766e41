// Turns the texts the filter hands over, bytes as stored, into UTF-8.
//
// A single-byte code page is converted through a table of 256 entries:
// the DOS and Windows code pages of code_pages.h from the tables kept in
// the tree, any other single-byte one from a table built once with iconv;
// other encodings go through iconv text by text.
#ifndef DE4_READER_TEXT_DECODER_H
#define DE4_READER_TEXT_DECODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "byte_words.h"

namespace de4reader {

struct CodePage;

inline constexpr const char *kDefaultEncoding = "cp437";
inline constexpr const char *kRawEncoding = "raw";

class TextDecoder {
 public:
  // `encoding` is an iconv name, or "raw" to pass the bytes through.
  // Throws Error (Usage) for an encoding iconv does not know.
  explicit TextDecoder(const std::string &encoding);
  // A decoder of the same encoding that counts from 0, for one document:
  // the count tells a read's own bytes without a character, and two
  // copies may be used on two threads at once.  The table is copied; an
  // iconv encoding gets a conversion state of its own.
  TextDecoder(const TextDecoder &other);
  ~TextDecoder();
  TextDecoder &operator=(const TextDecoder &) = delete;

  // Appends `stored` as UTF-8 to `out`.  A byte without a character in the
  // encoding becomes U+FFFD and is counted in unconvertibleBytes().
  void AppendUtf8(std::string_view stored, std::string &out);
  std::string ToUtf8(std::string_view stored) {
    std::string out;
    AppendUtf8(stored, out);
    return out;
  }

  // The fast path of single-byte code pages and raw: writes the UTF-8 of
  // `stored` at `out`, which has room for kMaxBytesPerByte * stored.size()
  // + 4 bytes, and returns the end.  Only when byTable() or raw().
  static constexpr std::size_t kMaxBytesPerByte = 4;
  char *WriteByTable(std::string_view stored, char *out) {
    if (raw_) {
      std::memcpy(out, stored.data(), stored.size());
      return out + stored.size();
    }
    std::size_t bad = 0;
    const char *in = stored.data();
    const char *end = in + stored.size();
    if (asciiAsIs_) {
      // Eight characters of ASCII at a time, which map to themselves, and
      // what is left of them in one go.
      while (end - in >= 8) {
        const uint64_t word = LoadWord(in);
        if ((word & kEveryByteHigh) != 0) break;
        std::memcpy(out, &word, 8);
        in += 8;
        out += 8;
      }
      const auto left = static_cast<std::size_t>(end - in);
      if (left < 8) {
        const uint64_t word = LoadShortWord(in, left);
        if ((word & kEveryByteHigh) == 0) return StoreShortWord(out, word, left);
      }
    }
    for (; in < end; ++in) {
      if (asciiAsIs_ && static_cast<signed char>(*in) > 0) {
        *out++ = *in;
        continue;
      }
      const Character &c = table_[static_cast<unsigned char>(*in)];
      // Four bytes always: the buffer has the room, and a fixed copy is
      // cheaper than one of the character's own length.
      std::memcpy(out, c.bytes, 4);
      out += c.length;
      bad += c.unconvertible;
    }
    unconvertible_ += bad;
    return out;
  }

  // Sixteen bytes of a text at a time, for a code page that keeps ASCII as
  // it is (or raw): when the sixteen bytes at `stored` lie in one page and
  // are ASCII (any bytes in raw) up to the text's end (its NUL) or all
  // sixteen, writes them at `out`, which has room for 16 bytes, and
  // returns how many belong to the text: below 16 when it ends there, 16
  // when it goes on.  -1, having written nothing that counts, for any
  // other bytes.
  int WriteSixteen(const char *stored, char *out) const {
#if defined(__SSE2__)
    if (!(raw_ || asciiAsIs_) || !SixteenInOnePage(stored)) return -1;
    const __m128i bytes = LoadSixteen(stored);
    const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes,
                                                                             _mm_setzero_si128())));
    // Bit 16 stands for a text that goes on past these bytes.
    const auto length = static_cast<unsigned>(__builtin_ctz(ends | 0x10000u));
    const auto high = static_cast<uint32_t>(_mm_movemask_epi8(bytes));
    if (!raw_ && (high & ((uint32_t{1} << length) - 1)) != 0) return -1;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
    return static_cast<int>(length);
#else
    (void)stored;
    (void)out;
    return -1;
#endif
  }

  // The fastest path: a text that ends within sixteen bytes, taken by
  // WriteSixteen.  Returns the end of what it wrote; nullptr, having
  // written nothing that counts, for any other text.
  char *WriteShortText(const char *stored, char *out) const {
    const int length = WriteSixteen(stored, out);
    return length >= 0 && length < 16 ? out + length : nullptr;
  }

  // A text that ends within sixteen bytes with characters to convert among
  // them, in a code page that keeps ASCII as it is: the runs of ASCII by
  // one copy each, the others by the table.  Writes it at `out`, which has
  // room for kMaxBytesPerByte * 16 + 16 bytes, and returns the end;
  // nullptr, having written nothing that counts, for any other text.
  static constexpr std::size_t kShortMixedRoom = kMaxBytesPerByte * 16 + 16;
  char *WriteShortMixed(const char *stored, char *out) {
#if defined(__SSE2__)
    if (raw_ || !asciiAsIs_ || !SixteenInOnePage(stored)) return nullptr;
    const __m128i bytes = LoadSixteen(stored);
    const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes,
                                                                             _mm_setzero_si128())));
    if (ends == 0) return nullptr;
    const auto length = static_cast<unsigned>(__builtin_ctz(ends));
    uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(bytes)) & ((uint32_t{1} << length) - 1);
    // The sixteen bytes and as many zeros, so that every run's copy of
    // sixteen reads within it.
    alignas(16) char block[32];
    _mm_store_si128(reinterpret_cast<__m128i *>(block), bytes);
    _mm_store_si128(reinterpret_cast<__m128i *>(block + 16), _mm_setzero_si128());
    std::size_t bad = 0;
    unsigned at = 0;
    while (high != 0) {
      const auto next = static_cast<unsigned>(__builtin_ctz(high));
      high &= high - 1;
      std::memcpy(out, block + at, 16);
      out += next - at;
      const Character &c = table_[static_cast<unsigned char>(block[next])];
      std::memcpy(out, c.bytes, 4);
      out += c.length;
      bad += c.unconvertible;
      at = next + 1;
    }
    std::memcpy(out, block + at, 16);
    out += length - at;
    unconvertible_ += bad;
    return out;
#else
    (void)stored;
    (void)out;
    return nullptr;
#endif
  }

  const std::string &encoding() const { return encoding_; }
  bool raw() const { return raw_; }
  // True when texts go through the byte table rather than iconv.
  bool byTable() const { return byTable_; }
  std::size_t unconvertibleBytes() const { return unconvertible_; }

 private:
  // UTF-8 of one stored byte, up to 4 bytes; a byte that has no
  // character has U+FFFD and is marked unconvertible.
  struct Character {
    char bytes[4];
    uint8_t length;
    uint8_t unconvertible;
  };
  void FillTable(const CodePage &page);
  bool BuildTable();
  void MarkAsciiAsIs();
  void AppendByIconv(std::string_view stored, std::string &out);

  std::string encoding_;
  bool raw_ = false;
  bool byTable_ = false;
  bool asciiAsIs_ = false;  // the table maps bytes 1 to 127 to themselves
  void *handle_ = nullptr;  // OpenConversion's (system_files.h)
  std::array<Character, 256> table_{};
  std::size_t unconvertible_ = 0;
};

// `text` with each byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD (a file name made into a table name, for instance).
std::string MendUtf8(std::string_view text);

}  // namespace de4reader

#endif
