// Real files, read through POSIX descriptors.
#ifndef DE4_READER_POSIX_FILES_H
#define DE4_READER_POSIX_FILES_H

#include "host_files.h"

namespace de4reader {

class PosixFiles : public FileProvider {
 public:
  // Directories open but cannot be read, so they are refused.
  std::unique_ptr<FileSource> Open(const std::string &path,
                                   std::string &why) override;
};

}  // namespace de4reader

#endif
