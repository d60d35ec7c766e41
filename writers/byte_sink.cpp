/*
 * Sends the buffered bytes to the descriptor and cuts up texts longer than the room left in the
 * buffer.
 */
#include "byte_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "reader/reader_error.h"

namespace de4writers {

ByteSink::ByteSink(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buffer_(new char[kSize]) {}

ByteSink::~ByteSink() = default;

void ByteSink::Drain() {
  std::size_t done = 0;
  while (done < used_) {
    ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      // Emptied before the throw, so a later drain does not send again what was partly written.
      used_ = 0;
      throw de4reader::Error(de4reader::Cause::Failure,
                             "cannot write to " + name_ + ": " + std::strerror(saved));
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void ByteSink::PutLong(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kSize) Drain();
    // With an empty buffer, 300000 bytes go in as 262144, then 37856 after a drain.
    std::size_t n = std::min(text.size(), kSize - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

}  // namespace de4writers
