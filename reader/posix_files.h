// Real files, read through POSIX descriptors.
#ifndef DE4_READER_POSIX_FILES_H
#define DE4_READER_POSIX_FILES_H

#include <string>
#include <vector>

#include "host_files.h"
#include "read_ahead.h"

namespace de4reader {

// Opens `path` read-only, for a regular file only; a descriptor, or -1 with
// `why` said and `error` the errno behind it (0 for a file that is there
// but not a regular one: a pipe or a device).
int OpenRegularFile(const std::string &path, int &error, std::string &why);

// The filter opens its data file afresh for every 2048 bytes it reads and
// closes it again; the descriptor of the last file closed is kept, with the
// window its reads went through (read_ahead.h), so that opening the same
// name again costs no system call and reading on mostly none.  Files must
// be closed before the provider goes.
class PosixFiles : public FileProvider {
 public:
  PosixFiles() = default;
  ~PosixFiles() override;
  PosixFiles(const PosixFiles &) = delete;
  PosixFiles &operator=(const PosixFiles &) = delete;

  // Directories open but cannot be read, so they are refused.
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                   int &error) override;

  std::vector<std::string> NamesLike(const std::string &path) const override;

  // A file being closed hands its descriptor and its window back.
  void Keep(int fd, const std::string &path, ReadAhead ahead);

 private:
  int keptFd_ = -1;
  std::string keptPath_;
  ReadAhead kept_;
};

}  // namespace de4reader

#endif
