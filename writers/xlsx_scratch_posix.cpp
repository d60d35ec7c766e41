// The workbook's scratch on POSIX systems: a folder in TMPDIR, and the
// workbook's file made there without a name where the system can
// (O_TMPFILE), which the library then opens through /proc/self/fd; else
// the folder's file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reader/reader_error.h"
#include "xlsx_scratch.h"

namespace de4writers {

XlsxWorkbook::Scratch::Scratch()
    : folder_("de4-xlsx-", "workbook.xlsx"), libraryFolder_(folder_.path()) {
#ifdef O_TMPFILE
  int fd;
  do {
    fd = ::open(folder_.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    fd_ = fd;
    // The library opens the file by a name: this one leads to the file
    // that has none.
    bookPath_ = "/proc/self/fd/" + std::to_string(fd_);
    if (::access(bookPath_.c_str(), W_OK) == 0) return;
    ::close(fd_);
    fd_ = -1;
  }
#endif
  bookPath_ = folder_.file();
  named_ = true;
}

XlsxWorkbook::Scratch::~Scratch() {
  if (fd_ >= 0) ::close(fd_);
}

// The folder is there throughout, and removed with it what it holds.
void XlsxWorkbook::Scratch::LibraryWrites(bool) {}

void XlsxWorkbook::Scratch::CopyTo(ByteSink &out) {
  int fd = fd_;
  if (named_) fd = ::open(bookPath_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw de4reader::Error(de4reader::Cause::Failure, "cannot read the workbook written for " +
                                                          out.name() + ": " + std::strerror(errno));
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      if (fd != fd_) ::close(fd);
      throw de4reader::Error(de4reader::Cause::Failure, "cannot read the workbook written for " +
                                                            out.name() + ": " +
                                                            std::strerror(error));
    }
    if (n == 0) break;
    out.Put(std::string_view(buffer, static_cast<std::size_t>(n)));
    at += n;
  }
  if (fd != fd_) ::close(fd);
  out.Flush();
}

}  // namespace de4writers
