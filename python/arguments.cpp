/*
 * Converts Python objects to C++ strings, bools and counts without coercion: each converter tests
 * the exact kind of object first, then the value. CPython's own pending errors are cleared and
 * replaced by exceptions that name the argument.
 */
#include "arguments.h"

#include <cstdint>
#include <string>

namespace de4py {

std::string TypeName(const py::handle &value) { return Py_TYPE(value.ptr())->tp_name; }

std::string StringArgument(const py::handle &value, const char *name) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error(std::string(name) + " must be a str, not " + TypeName(value));
  Py_ssize_t size = 0;
  const char *text = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (text == nullptr) {
    // A lone surrogate, as a name that is not UTF-8 decodes to.
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be text that UTF-8 can hold, not " +
                          py::repr(value).cast<std::string>());
  }
  // The explicit size keeps any NUL characters inside the text.
  return std::string(text, static_cast<std::size_t>(size));
}

bool BoolArgument(const py::handle &value, const char *name) {
  if (!PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
  return value.ptr() == Py_True;
}

uint64_t CountArgument(const py::handle &value, const char *name, uint64_t least) {
  // Python's bool is a subclass of int, so without the second test True would pass as 1.
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
  const std::string given = py::str(value).cast<std::string>();
  // Compared as Python ints, so -1 is refused here before the unsigned conversion.
  if (PyObject_RichCompareBool(value.ptr(), py::int_(least).ptr(), Py_LT) == 1)
    throw py::value_error(std::string(name) + " must be " + std::to_string(least) +
                          " or more, not " + given);
  const unsigned long long count = PyLong_AsUnsignedLongLong(value.ptr());
  // The error value equals UINT64_MAX, itself a valid count: 2^64-1 passes, while 2^64 leaves an
  // OverflowError pending and is refused.
  if (count == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be from " + std::to_string(least) + " to " +
                          std::to_string(UINT64_MAX) + ", not " + given);
  }
  return count;
}

}  // namespace de4py
