// What each platform gives the reader.  Everything declared here is
// defined twice, once in reader/*_posix.cpp and once in
// reader/*_windows.cpp, and the build takes one set (reader/CMakeLists.txt);
// what both would write alike lives in the common files beside them.
// Beyond these, a POSIX build converts the encodings that no table of
// code_pages.h holds with iconv (text_decoder.cpp, built with
// DE4_WITH_ICONV); Windows has the tables alone.
#ifndef DE4_READER_SYSTEM_FILES_H
#define DE4_READER_SYSTEM_FILES_H

#include <memory>
#include <string>
#include <vector>

#include "host_files.h"

namespace de4reader {

// The host's own files, what de4 reads its documents with: only a regular
// file opens (a directory, a device or a pipe is refused), and each reads
// through a window read ahead (read_ahead.h), since a system call per block
// of the filter's is what a read costs most.
class SystemFiles : public FileProvider {
 public:
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                   int &error) override;
  // Next to `path`: on Windows whichever of / and \ it is separated by.
  std::string Sibling(const std::string &path, const std::string &baseName) const override;
  // Names on Windows are blind to case already: the filter's own request
  // finds the data file, so there none are listed.
  std::vector<std::string> NamesLike(const std::string &path) const override;
};

// The filter module's shared library, for FilterModule (filter_module.cpp):
// opened as any host opens it, a bare name being the file in the current
// directory; null with `why` said when it cannot be.
void *OpenLibrary(const std::string &path, std::string &why);
// The address of the routine `name`, or null.
void *LibraryRoutine(void *library, const char *name);
void CloseLibrary(void *library);

// The directory of the running program (empty when it cannot be told).
std::string ExecutableDirectory(const char *argv0);

}  // namespace de4reader

#endif
