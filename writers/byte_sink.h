// A buffered writer over a file descriptor: values are formatted straight
// into a large buffer, which goes out in few write calls.
#ifndef DE4_WRITERS_BYTE_SINK_H
#define DE4_WRITERS_BYTE_SINK_H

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

class ByteSink {
 public:
  // `name` says where the bytes go, for messages.  The descriptor stays the
  // caller's.
  ByteSink(int fd, std::string name);
  ~ByteSink();  // does not flush: a failed run leaves what it left
  ByteSink(const ByteSink &) = delete;
  ByteSink &operator=(const ByteSink &) = delete;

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
    used_ += static_cast<std::size_t>(WriteDecimal(value, at) - at);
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
  // The end of the buffer: a writer that fills it through its own pointer
  // from Reserve has room up to here, and commits before any other call.
  char *Limit() { return buffer_.get() + kSize; }

  // Writes out what is buffered; throws de4reader::Error (Failure) when
  // the descriptor refuses it.
  void Flush() { Drain(); }
  const std::string &name() const { return name_; }

  static constexpr std::size_t kSize = 1 << 18;

  // Writes `value` in decimal at `out`, which has room for 24 bytes, four
  // digits at a time from the right, and returns the end.
  static char *WriteDecimal(int64_t value, char *out) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (value < 0) *out++ = '-';
    uint64_t left = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Written to end at digits + 20, then copied 20 bytes at once, the
    // digits first: the room in `out` takes the bytes after them.
    char digits[40];
    char *at = digits + 20;
    while (left >= 10000) {
      const uint64_t rest = left / 10000;
      const auto four = static_cast<uint32_t>(left - rest * 10000);
      left = rest;
      at -= 4;
      std::memcpy(at, kPairs + 2 * (four / 100), 2);
      std::memcpy(at + 2, kPairs + 2 * (four % 100), 2);
    }
    if (left >= 100) {
      const auto three = static_cast<uint32_t>(left);
      at -= 2;
      std::memcpy(at, kPairs + 2 * (three % 100), 2);
      left = three / 100;
    }
    if (left >= 10) {
      at -= 2;
      std::memcpy(at, kPairs + 2 * left, 2);
    } else {
      *--at = static_cast<char>('0' + left);
    }
    const auto length = static_cast<std::size_t>(digits + 20 - at);
    std::memcpy(out, at, 20);
    return out + length;
  }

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
