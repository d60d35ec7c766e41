// The messages of a document that cannot be opened: a data file given in
// place of its definition file, and each failing result of the filter's
// open, told with what the host saw of the files it was asked for.
#ifndef DE4_READER_OPEN_ERRORS_H
#define DE4_READER_OPEN_ERRORS_H

#include <cstdint>
#include <optional>
#include <string>

#include "host_files.h"

namespace de4reader {

// Throws Error (NotDataEase) when `path` is named like a data file (.dbm
// in any case): the filter would take it for its own data file.
void RefuseDataFileAsDefinition(const std::string &path, FileProvider &files);

// "; NAME differs from it only in case" for the files named like `path`
// but for case, when a name given is not there (names on POSIX systems
// tell case apart), or why its directory could not be looked into; empty
// when there are none.
std::string NamesInOtherCase(FileProvider &files, const std::string &path);

// Throws the Error that the filter's open result `opened` (not
// DE4_OPEN_OK) stands for; `host` served the open, `dataFile` is the data
// file named outright, if one was.
// The filter's own word for a failed open, as the messages end with it:
// " (the filter's result N)".
std::string FilterResultText(int16_t opened);

[[noreturn]] void ThrowOpenFailure(int16_t opened, const std::string &path, HostFiles &host,
                                   const std::optional<std::string> &dataFile);

}  // namespace de4reader

#endif
