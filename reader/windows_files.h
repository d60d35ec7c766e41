// Real files on Windows, opened with the wide API from UTF-8 names.
#ifndef DE4_READER_WINDOWS_FILES_H
#define DE4_READER_WINDOWS_FILES_H

#include <memory>
#include <string>

#include "host_files.h"

namespace de4reader {

// Reads go through a window of the file read ahead (read_ahead.h): a
// system call per block of the filter's is what costs most under wine.
class WindowsFiles : public FileProvider {
 public:
  // Only a regular file: a folder, a device or a pipe is refused.
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                   int &error) override;
  // Names on Windows are blind to case already: the filter's own request
  // finds the data file, so the default (none) stands.
  // Next to `path`, whichever of / and \ it is separated by.
  std::string Sibling(const std::string &path, const std::string &baseName) const override;
};

}  // namespace de4reader

#endif
