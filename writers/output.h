// A buffered writer over a file descriptor: values are formatted straight
// into a large buffer, which goes out in few write calls.
#ifndef DE4_WRITERS_OUTPUT_H
#define DE4_WRITERS_OUTPUT_H

#include <charconv>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "reader/records.h"

namespace de4writers {

class Output {
 public:
  // `name` says where the bytes go, for messages.  The descriptor stays the
  // caller's.
  Output(int fd, std::string name);
  ~Output();  // does not flush: a failed run leaves what it left
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  void Put(char c) {
    if (used_ == kSize) Drain();
    buffer_[used_++] = c;
  }
  void Put(std::string_view text) {
    if (text.size() > kSize - used_) {
      PutLong(text);
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void PutInteger(int64_t value) {
    if (kSize - used_ < 24) Drain();
    char *at = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - at);
  }
  void PutHex(std::span<const uint8_t> bytes) {
    if (kSize - used_ < 2 * bytes.size()) Drain();
    char *at = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(de4reader::WriteHex(bytes, at) - at);
  }
  void PutSpaces(std::size_t n) {
    for (; n > 0; --n) Put(' ');
  }
  // Room for `n` bytes (at most kSize), written by the caller and then
  // committed.
  char *Reserve(std::size_t n) {
    if (kSize - used_ < n) Drain();
    return buffer_.get() + used_;
  }
  void Commit(char *end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

  // Writes out what is buffered; throws de4reader::Error (Failure) when
  // the descriptor refuses it.
  void Flush() { Drain(); }
  const std::string &name() const { return name_; }

  static constexpr std::size_t kSize = 1 << 18;

 private:
  void Drain();
  void PutLong(std::string_view text);

  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace de4writers

#endif
