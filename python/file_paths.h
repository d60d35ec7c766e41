// File system paths between Python and the reader.  A path is bytes on
// Linux: a name copied from a DOS disk need not be UTF-8 (os.listdir gives
// it as a str with surrogate escapes), and it reaches the file system as
// the bytes it is, as with de4 and with Python's own open().
#ifndef DE4_PYTHON_FILE_PATHS_H
#define DE4_PYTHON_FILE_PATHS_H

#include <pybind11/pybind11.h>

#include <string>

namespace py = pybind11;

namespace de4py {

// A str, bytes or os.PathLike object as the bytes of its path
// (os.fsencode); TypeError for another object, ValueError for a NUL
// character, both naming the argument `name`.
std::string PathArgument(const py::handle &value, const char *name);

// A path as a str, as os.fsdecode() gives it: bytes that are not UTF-8 as
// surrogate escapes, so that os.fsencode() gives the same bytes back.
py::str PathObject(const std::string &path);

// `text` (UTF-8, or a message that holds a path) with every byte that is
// not UTF-8 written as \xNN, for the messages of errors and warnings.
std::string Readable(const std::string &text);

}  // namespace de4py

#endif
