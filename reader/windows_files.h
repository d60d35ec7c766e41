// Real files on Windows, opened with the wide API from UTF-8 names.
#ifndef DE4_READER_WINDOWS_FILES_H
#define DE4_READER_WINDOWS_FILES_H

#include <cstdint>
#include <string>
#include <vector>

#include "host_files.h"
#include "read_ahead.h"

namespace de4reader {

// As PosixFiles: the handle of the last file closed is kept, so that the
// filter's opening the data file afresh for every block costs no system
// call.  Reads go through a window of the file read ahead (read_ahead.h),
// kept with the handle: a system call per block of the filter's is what
// costs most under wine.  Files must be closed before the provider
// goes.
class WindowsFiles : public FileProvider {
 public:
  WindowsFiles() = default;
  ~WindowsFiles() override;
  WindowsFiles(const WindowsFiles &) = delete;
  WindowsFiles &operator=(const WindowsFiles &) = delete;

  // Only a regular file: a folder, a device or a pipe is refused.
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                   int &error) override;
  // Names on Windows are blind to case already: the filter's own request
  // finds the data file, so the default (none) stands.
  // Next to `path`, whichever of / and \ it is separated by.
  std::string Sibling(const std::string &path, const std::string &baseName) const override;

  // A file being closed hands its handle and what it read ahead back.
  void Keep(void *handle, const std::string &path, ReadAhead readAhead);

 private:
  void *keptHandle_ = nullptr;
  std::string keptPath_;
  ReadAhead kept_;
};

}  // namespace de4reader

#endif
