// The checks of what a Python caller passed: the right type and a value
// the reader can use, or a TypeError or ValueError that names the argument.
#ifndef DE4_PYTHON_ARGUMENTS_H
#define DE4_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <string>

#include "block_reader.h"

namespace py = pybind11;

namespace de4py {

// A str, bytes or path-like object, as a file system path.
std::string PathArgument(const py::handle &value, const char *name);
std::string StringArgument(const py::handle &value, const char *name);
bool BoolArgument(const py::handle &value, const char *name);

// open()'s reading options.
OpenOptions OpenOptionsFrom(const py::handle &encoding, const py::handle &dates,
                            const py::handle &dateOrder, const py::handle &centuryPivot,
                            const py::handle &numbers, const py::handle &skipDamaged,
                            const py::handle &data);

// open()'s columns (None, a field name, or a sequence of them) and limit
// (None or a count of records), into `options`.
void SelectionFrom(OpenOptions &options, const py::handle &columns, const py::handle &limit);

// A count: an int from 0 on (not a bool).
uint64_t CountArgument(const py::handle &value, const char *name);
// open()'s options for the values as they come out: trim, blank_null,
// types ({"NAME": "date", 3: "text"}) and names, into `options`.
void ValueOptionsFrom(const py::handle &trim, const py::handle &blankNull,
                      const py::handle &types, const py::handle &names, OpenOptions &options);

}  // namespace de4py

#endif
