// What each platform gives the reader.  Everything declared here is
// defined twice, once in reader/*_posix.cpp and once in
// reader/*_windows.cpp, and the build takes one set (reader/CMakeLists.txt);
// what both would write alike lives in the common files beside them.
#ifndef DE4_READER_SYSTEM_FILES_H
#define DE4_READER_SYSTEM_FILES_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host_files.h"

namespace de4reader {

// The host's own files, what de4 reads its documents with: only a regular
// file opens (a directory, a device or a pipe is refused), and each reads
// through a window read ahead (read_ahead.h), since a system call per block
// of the filter's is what a read costs most.
class SystemFiles : public FileProvider {
 public:
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why, int &error) override;
  // Next to `path`: on Windows whichever of / and \ it is separated by.
  std::string Sibling(const std::string &path, const std::string &baseName) const override;
  // Names on Windows are blind to case already: the filter's own request
  // finds the data file, so there none are listed.
  std::vector<std::string> NamesLike(const std::string &path, std::string &unlisted) const override;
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

// Conversions to UTF-8 by the system, for TextDecoder (text_decoder.cpp),
// of the encodings that no table of code_pages.h holds: iconv on POSIX
// systems; Windows has none, and there the tables are all there is.
//
// A few encodings this platform converts, for a message that suggests some.
extern const char *const kSuggestedEncodings;
// A conversion from `encoding`, or null when the system has none.
void *OpenConversion(const std::string &encoding);
void CloseConversion(void *conversion);
// `byte` converted alone: its UTF-8 in `out` and `length`, refused outright,
// or no character of its own (the encoding is no single-byte one).
enum class ByteConversion { kCharacter, kRefused, kNotSingleByte };
ByteConversion ConvertByte(void *conversion, unsigned char byte, char (&out)[4], uint8_t &length);
// Appends `stored` converted to `out`; a byte that cannot be gets U+FFFD,
// counted in `unconvertible`.
void AppendConverted(void *conversion, std::string_view stored, std::string &out,
                     std::size_t &unconvertible);

}  // namespace de4reader

#endif
