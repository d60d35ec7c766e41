// The system's files on POSIX systems: read through descriptors.
#include "system_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "reader/read_ahead.h"
#include "reader/unique_names.h"

namespace de4reader {

namespace {

class PosixFile : public WindowedFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  int64_t Size() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
  }

 private:
  // A regular file gives what it has in one read; keep going anyway, so a
  // short read never looks like the end of the file.
  bool ReadAt(uint64_t offset, unsigned char *out, std::size_t size, std::size_t &count) override {
    count = 0;
    while (count < size) {
      ssize_t n = ::pread(fd_, out + count, size - count, static_cast<off_t>(offset + count));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      count += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
};

}  // namespace

int OpenRegularFile(const std::string &path, int &error, std::string &why) {
  // Without O_NONBLOCK a named pipe with no writer would hold the open
  // forever; the filter needs a file it can read at any offset anyway.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    why = std::strerror(error);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = errno;
    why = std::strerror(error);
    ::close(fd);
    return -1;
  }
  // Only a regular file: a device such as /dev/zero never ends, and a pipe
  // cannot be read at an offset.
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : 0;
    why = error != 0                                       ? std::strerror(error)
          : S_ISFIFO(info.st_mode)                         ? "a FIFO, not a regular file"
          : S_ISSOCK(info.st_mode)                         ? "a socket, not a regular file"
          : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device, not a regular file"
                                                           : "not a regular file";
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<FileSource> SystemFiles::Open(const std::string &path, std::string &why,
                                              int &error) {
  error = 0;
  int fd = OpenRegularFile(path, error, why);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

std::string SystemFiles::Sibling(const std::string &path, const std::string &baseName) const {
  return FileProvider::Sibling(path, baseName);
}

std::vector<std::string> SystemFiles::NamesLike(const std::string &path,
                                                std::string &unlisted) const {
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos
                                    ? "."
                                    : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::string> names;
  DIR *dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    // A directory that is not there has nothing to tell: the name is not
    // there either.
    if (errno != ENOENT && errno != ENOTDIR)
      unlisted = "cannot list the directory " + directory + ": " + std::strerror(errno);
    return names;
  }
  const std::string folded = FoldedName(name);
  while (const dirent *entry = ::readdir(dir))
    if (FoldedName(entry->d_name) == folded) names.push_back(entry->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (std::string &found : names) found = Sibling(path, found);
  return names;
}

}  // namespace de4reader
