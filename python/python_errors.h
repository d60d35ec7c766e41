// The module's errors and warnings: its exception classes, made once at
// import, and each failure the reader reports raised as the Python error
// or warning it stands for.
#ifndef DE4_PYTHON_PYTHON_ERRORS_H
#define DE4_PYTHON_PYTHON_ERRORS_H

#include <pybind11/pybind11.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "block_reader.h"

namespace py = pybind11;

namespace de4py {

// The module's exception and warning classes, kept for its lifetime.
struct ErrorTypes {
  py::handle error;
  py::handle notADatabase;
  py::handle damagedDefinition;
  py::handle dataFileNotFound;
  py::handle readStopped;
  py::handle damagedRecordWarning;
  py::handle valueWarning;
  py::handle endMarkerWarning;
  py::handle unconvertibleTextWarning;
};
extern ErrorTypes errorTypes;

// Creates the classes in `module` (at import) and fills errorTypes.
void AddErrorTypes(py::module_ &module);

// Raises `type` with `message` and the attributes given.
[[noreturn]] void Raise(py::handle type, const std::string &message,
                        std::initializer_list<std::pair<const char *, py::object>> attributes);
[[noreturn]] void RaiseOpenFailure(const OpenFailure &failure);
// ReadStopped, with `frame` (what to_pandas() read) when there is one.
[[noreturn]] void RaiseStop(const std::string &path, const ReadStop &stop,
                            std::optional<py::object> frame);
// A skipped record or a value that did not fit, as a Python warning.
void Warn(const std::string &path, const Notice &notice);

}  // namespace de4py

#endif
