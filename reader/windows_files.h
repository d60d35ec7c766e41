// Real files on Windows, opened with the wide API from UTF-8 names.
#ifndef DE4_READER_WINDOWS_FILES_H
#define DE4_READER_WINDOWS_FILES_H

#include <string>

#include "host_files.h"

namespace de4reader {

// As PosixFiles: the handle of the last file closed is kept, so that the
// filter's opening the data file afresh for every block costs no system
// call.  Files must be closed before the provider goes.
class WindowsFiles : public FileProvider {
 public:
  WindowsFiles() = default;
  ~WindowsFiles() override;
  WindowsFiles(const WindowsFiles &) = delete;
  WindowsFiles &operator=(const WindowsFiles &) = delete;

  // Only a regular file: a folder, a device or a pipe is refused.
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why) override;
  // Next to `path`, whichever of / and \ it is separated by.
  std::string Sibling(const std::string &path, const std::string &baseName) const override;

  // A file being closed hands its handle back.
  void Keep(void *handle, const std::string &path);

 private:
  void *keptHandle_ = nullptr;
  std::string keptPath_;
};

}  // namespace de4reader

#endif
