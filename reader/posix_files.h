// Real files, read through POSIX descriptors.
#ifndef DE4_READER_POSIX_FILES_H
#define DE4_READER_POSIX_FILES_H

#include <string>
#include <vector>

#include "host_files.h"

namespace de4reader {

// Opens `path` read-only, for a regular file only; a descriptor, or -1 with
// `why` said and `error` the errno behind it (0 for a file that is there
// but not a regular one: a pipe or a device).
int OpenRegularFile(const std::string &path, int &error, std::string &why);

// Each file reads through a window read ahead (read_ahead.h).
class PosixFiles : public FileProvider {
 public:
  // Directories open but cannot be read, so they are refused.
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                   int &error) override;

  std::vector<std::string> NamesLike(const std::string &path) const override;
};

}  // namespace de4reader

#endif
