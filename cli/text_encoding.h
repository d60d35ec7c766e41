// Turns the texts the filter hands over, bytes as stored, into UTF-8.
#ifndef DE4_CLI_TEXT_ENCODING_H
#define DE4_CLI_TEXT_ENCODING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace de4cli {

inline constexpr const char *kDefaultEncoding = "cp437";
inline constexpr const char *kRawEncoding = "raw";

class TextDecoder {
 public:
  // `encoding` is an iconv name, or "raw" to pass the bytes through.
  // Throws CliError (usage) for an encoding iconv does not know.
  explicit TextDecoder(const std::string &encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder &) = delete;
  TextDecoder &operator=(const TextDecoder &) = delete;

  // A byte without a character in the encoding becomes U+FFFD and is
  // counted in unconvertibleBytes().
  std::string ToUtf8(std::string_view stored);

  const std::string &encoding() const { return encoding_; }
  bool raw() const { return handle_ == nullptr; }
  std::size_t unconvertibleBytes() const { return unconvertible_; }

 private:
  std::string encoding_;
  void *handle_ = nullptr;  // iconv_t
  std::size_t unconvertible_ = 0;
};

}  // namespace de4cli

#endif
