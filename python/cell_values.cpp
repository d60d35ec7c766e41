/*
 * Turns one cell of a record block into a Python object according to its kind, and stored names
 * into str or bytes. NewValue keeps the C API's convention, a raw new reference or null with the
 * error set, and Steal turns that convention into an owned pybind11 object or a C++ exception.
 * ImportDateTime has to succeed before NewValue meets a date or a time, because those two cases
 * call through the pointer it fills.
 */
#include "cell_values.h"

#include <datetime.h>

namespace de4py {

void ImportDateTime() {
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();
}

PyObject *NewValue(const RecordBlock &block, const Cell &cell) {
  switch (cell.kind) {
    case Cell::Kind::Null: Py_INCREF(Py_None); return Py_None;
    case Cell::Kind::Integer: return PyLong_FromLongLong(cell.integer);
    // A boolean has no member of its own: it travels in `integer`, and anything but 0 gives True.
    case Cell::Kind::Boolean: return PyBool_FromLong(static_cast<long>(cell.integer));
    case Cell::Kind::Text: {
      std::string_view text = block.BytesOf(cell);
      // With "replace", bytes that are not UTF-8 become U+FFFD, so damaged text never fails the
      // record.
      return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    }
    case Cell::Kind::RawText:
    case Cell::Kind::Bytes: {
      std::string_view bytes = block.BytesOf(cell);
      return PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    }
    case Cell::Kind::Real: return PyFloat_FromDouble(cell.real);
    case Cell::Kind::Date: return PyDate_FromDate(cell.date.year, cell.date.month, cell.date.day);
    case Cell::Kind::Time:
      return PyTime_FromTime(cell.time.hour, cell.time.minute, cell.time.second, 0);
  }
  // Reached only when `kind` holds none of the enumerated values. The caller owns the result, so
  // None needs its reference counted too.
  Py_INCREF(Py_None);
  return Py_None;
}

py::object Steal(PyObject *object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

// With the raw encoding a name is its stored bytes, like every text.
py::object NameOf(const OpenOptions &options, const std::string &name) {
  if (options.encoding == de4reader::kRawEncoding) return py::bytes(name);
  return Steal(PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()), "replace"));
}

}  // namespace de4py
