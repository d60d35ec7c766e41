// Turns the texts the filter hands over, bytes as stored, into UTF-8.
//
// A single-byte code page is converted through a table of 256 entries,
// built once with iconv; other encodings go through iconv text by text.
#ifndef DE4_READER_TEXT_DECODER_H
#define DE4_READER_TEXT_DECODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace de4reader {

inline constexpr const char *kDefaultEncoding = "cp437";
inline constexpr const char *kRawEncoding = "raw";

class TextDecoder {
 public:
  // `encoding` is an iconv name, or "raw" to pass the bytes through.
  // Throws Error (Usage) for an encoding iconv does not know.
  explicit TextDecoder(const std::string &encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder &) = delete;
  TextDecoder &operator=(const TextDecoder &) = delete;

  // Appends `stored` as UTF-8 to `out`.  A byte without a character in the
  // encoding becomes U+FFFD and is counted in unconvertibleBytes().
  void AppendUtf8(std::string_view stored, std::string &out);
  std::string ToUtf8(std::string_view stored) {
    std::string out;
    AppendUtf8(stored, out);
    return out;
  }

  const std::string &encoding() const { return encoding_; }
  bool raw() const { return raw_; }
  // True when texts go through the byte table rather than iconv.
  bool byTable() const { return byTable_; }
  std::size_t unconvertibleBytes() const { return unconvertible_; }

 private:
  // UTF-8 of one stored byte: up to 4 bytes; `length` 0 marks a byte that
  // has no character.
  struct Character {
    char bytes[4];
    uint8_t length;
  };
  bool BuildTable();
  void AppendByIconv(std::string_view stored, std::string &out);

  std::string encoding_;
  bool raw_ = false;
  bool byTable_ = false;
  void *handle_ = nullptr;  // iconv_t
  std::array<Character, 256> table_{};
  std::size_t unconvertible_ = 0;
};

}  // namespace de4reader

#endif
