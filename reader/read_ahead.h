// A window of a file read ahead.  The filter reads its data file 2048
// bytes at a time; a system call for each is most of what a read costs the
// host, so a file's reads are served from 64 KiB read at once, kept with
// the file that HostFiles keeps open for the filter's next open of the same
// name.
//
// The window only ever holds bytes the file held when they were read: a
// file that shrinks later is met where the window ends.  A window that
// cannot be filled (a read error somewhere in the 64 KiB) is no failure
// yet: the bytes asked for are then read on their own, so a fault past
// them never costs the records before it.
#ifndef DE4_READER_READ_AHEAD_H
#define DE4_READER_READ_AHEAD_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host_files.h"

namespace de4reader {

class ReadAhead {
 public:
  static constexpr std::size_t kBytes = std::size_t{1} << 16;

  // Reads up to `size` bytes at `offset` into `out`: `count` is short only
  // at the end of the file.  `readAt(offset, out, size, got)` reads the
  // file itself, with the same contract, and returns false on a failure.
  template <class ReadAt>
  bool Read(uint64_t offset, unsigned char *out, std::size_t size, std::size_t &count,
            ReadAt &&readAt) {
    count = 0;
    while (count < size) {
      const uint64_t at = offset + count;
      if (at < start_ || at - start_ >= bytes_.size()) {
        // A read as large as the window, or one where the window cannot be
        // filled, goes straight to the caller.
        if (size - count >= kBytes || !Fill(at, readAt)) {
          std::size_t got = 0;
          if (!readAt(at, out + count, size - count, got)) return false;
          count += got;
          return true;
        }
        if (bytes_.empty()) return true;  // the end of the file
      }
      const auto from = static_cast<std::size_t>(at - start_);
      const std::size_t n = std::min(size - count, bytes_.size() - from);
      std::memcpy(out + count, bytes_.data() + from, n);
      count += n;
    }
    return true;
  }

 private:
  template <class ReadAt>
  bool Fill(uint64_t offset, ReadAt &readAt) {
    bytes_.resize(kBytes);
    std::size_t got = 0;
    const bool read = readAt(offset, bytes_.data(), kBytes, got);
    bytes_.resize(read ? got : 0);
    start_ = offset;
    return read;
  }

  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;
};

// A real file read through a window: the position is kept here and every
// read of the file says where it reads, so a seek costs no system call.
// The platform's file reads the file itself (ReadAt) and tells its size.
class WindowedFile : public FileSource {
 public:
  WindowedFile(const WindowedFile &) = delete;
  WindowedFile &operator=(const WindowedFile &) = delete;

  bool Read(void *buffer, std::size_t size, std::size_t &count) override {
    const bool read = ahead_.Read(position_, static_cast<unsigned char *>(buffer), size, count,
                                  [this](uint64_t at, unsigned char *out, std::size_t want,
                                         std::size_t &got) { return ReadAt(at, out, want, got); });
    position_ += count;
    return read;
  }
  bool Seek(uint64_t offset) override {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    position_ = offset;
    return true;
  }
  bool Tell(uint64_t &position) override {
    position = position_;
    return true;
  }

 protected:
  WindowedFile() = default;
  ~WindowedFile() override = default;

  // Up to `size` bytes of the file at `offset`, as ReadAhead::Read's
  // `readAt` reads them.
  virtual bool ReadAt(uint64_t offset, unsigned char *out, std::size_t size,
                      std::size_t &count) = 0;

 private:
  ReadAhead ahead_;
  uint64_t position_ = 0;
};

}  // namespace de4reader

#endif
