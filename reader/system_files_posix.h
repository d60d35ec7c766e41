// What the POSIX platform gives its own hosts beyond system_files.h.
#ifndef DE4_READER_SYSTEM_FILES_POSIX_H
#define DE4_READER_SYSTEM_FILES_POSIX_H

#include <string>

#include "system_files.h"

namespace de4reader {

// Opens `path` read-only, for a regular file only; a descriptor, or -1 with
// `why` said and `error` the errno behind it (0 for a file that is there
// but not a regular one: a pipe or a device).
int OpenRegularFile(const std::string &path, int &error, std::string &why);

}  // namespace de4reader

#endif
