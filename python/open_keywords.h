// open()'s arguments, one row each: the keyword, its type and default as
// the signature shows them, and the parser that puts its value into the
// options.  open() takes every argument through this table, and its
// signature is made from it; adding an option is one row here.
#ifndef DE4_PYTHON_OPEN_KEYWORDS_H
#define DE4_PYTHON_OPEN_KEYWORDS_H

#include <pybind11/pybind11.h>

#include <optional>
#include <span>
#include <string>

#include "block_reader.h"
#include "reader/option_words.h"

namespace py = pybind11;

namespace de4py {

// What open() was called with, checked.
struct OpenRequest {
  std::string path;
  OpenOptions options;
};

struct OpenKeyword {
  const char *name;
  const char *type;         // as the signature and the stubs give it
  const char *defaultText;  // a Python literal; null: required
  bool positional;          // may be given by position too (path, encoding)
  // Checks `value` and puts it into `request`; raises TypeError or
  // ValueError that names the keyword.
  void (*parse)(const py::handle &value, OpenRequest &request);
  // The library's option it is, when the reader's and the writers'
  // messages name it: they then name it as this row does.
  std::optional<de4reader::Option> libraryOption = std::nullopt;
};

std::span<const OpenKeyword> OpenKeywords();

// The request `positional` and `keywords` make, each keyword not given at
// its default; raises TypeError as Python does for an argument that is
// missing, unknown or given twice.
OpenRequest OpenRequestFrom(const py::args &positional, const py::kwargs &keywords);

// "open(path: str | os.PathLike, encoding: str = 'cp437', *, ...) -> Database".
std::string OpenSignature();

// The module's words for the library's options (option_words.h): each
// named as its keyword, skip_damaged=True for a flag.
const de4reader::OptionWords &PythonWords();

}  // namespace de4py

#endif
