/*
 * Opens files read-only and gives them out as FileSource objects over a POSIX descriptor. Open
 * hands the descriptor to a PosixFile, which owns it and closes it when destroyed. Read, Seek and
 * Tell share the descriptor's one position, so a Read goes on where the last Read or Seek left it.
 */
#include "posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace de4reader {

namespace {

class PosixFile : public FileSource {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile &) = delete;
  PosixFile &operator=(const PosixFile &) = delete;

  // The end of the file is no failure: asking for 512 bytes with 100 left returns true with count
  // 100, and the next call gives count 0.
  bool Read(void *buffer, std::size_t size, std::size_t &count) override {
    auto *out = static_cast<unsigned char *>(buffer);
    count = 0;
    // A regular file gives what it has in one read; keep going anyway, so
    // a short read never looks like the end of the file.
    while (count < size) {
      ssize_t n = ::read(fd_, out + count, size - count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      count += static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Seek(uint64_t offset) override {
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }
  bool Tell(uint64_t &position) override {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return false;
    position = static_cast<uint64_t>(at);
    return true;
  }
  int64_t Size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileSource> PosixFiles::Open(const std::string &path,
                                             std::string &why) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    // The text is taken before close, which may change errno. When fstat failed, the zeroed mode
    // is no directory, so its errno is used.
    why = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd);
}

}  // namespace de4reader
