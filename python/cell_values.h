// A value of a block as a Python object: None, int, str, bytes, float,
// datetime.date or datetime.time.  With the interpreter's lock held.
#ifndef DE4_PYTHON_CELL_VALUES_H
#define DE4_PYTHON_CELL_VALUES_H

#include <pybind11/pybind11.h>

#include <string>

#include "block_reader.h"
#include "record_block.h"

namespace py = pybind11;

namespace de4py {

// Makes the datetime module's C interface ready for NewValue (at import:
// each file that uses it keeps its own pointer to it).
void ImportDateTime();

// A new reference to the value of `cell`; null with a Python error set
// when it cannot be made.
PyObject *NewValue(const RecordBlock &block, const Cell &cell);

// Takes over a new reference; throws the Python error when it is null.
py::object Steal(PyObject *object);

// A field or column name: str, or its stored bytes with the raw encoding.
py::object NameOf(const OpenOptions &options, const std::string &name);

}  // namespace de4py

#endif
