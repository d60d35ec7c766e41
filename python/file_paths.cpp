/*
 * Carries paths between Python objects and the byte strings the reader opens, and makes texts fit
 * for messages. PathArgument encodes and PathObject decodes with Python's file system encoding, so
 * a path survives the round trip. Readable goes one way only: its result is for display and need
 * not name the file any more.
 */
#include "file_paths.h"

#include <cstdint>
#include <cstdio>

#include "reader/unicode_letters.h"

namespace de4py {

namespace {

[[noreturn]] void NotAPath(const py::handle &value, const char *name) {
  throw py::type_error(std::string(name) + " must be a str or a path-like object, not " +
                       Py_TYPE(value.ptr())->tp_name);
}

}  // namespace

std::string PathArgument(const py::handle &value, const char *name) {
  // Checked first so that the usual wrong argument, such as an int, gets the message that names
  // it.
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__"))
    NotAPath(value, name);
  PyObject *path = PyOS_FSPath(value.ptr());
  if (path == nullptr) {
    // A __fspath__ that gives neither str nor bytes.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw py::error_already_set();
    // The pending TypeError must be cleared before another is thrown in its place. Errors of other
    // types raised by __fspath__ reach the caller unchanged.
    PyErr_Clear();
    NotAPath(value, name);
  }
  py::object text = py::reinterpret_steal<py::object>(path);
  py::object bytes = text;
  if (PyUnicode_Check(path)) {
    bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path));
    if (!bytes) throw py::error_already_set();
  }
  // The explicit size keeps any embedded NUL in the copy, where the check below can find it.
  std::string out(PyBytes_AS_STRING(bytes.ptr()),
                  static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  // The file system would take the path only up to the NUL: another file.
  if (out.find('\0') != std::string::npos)
    throw py::value_error(std::string(name) + " must not hold a NUL character");
  return out;
}

py::str PathObject(const std::string &path) {
  PyObject *text = PyUnicode_DecodeFSDefaultAndSize(path.data(),
                                                    static_cast<Py_ssize_t>(path.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

std::string Readable(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const uint32_t code = de4reader::DecodeUtf8At(text, at, &length);
    // Code 0xFFFD with length 1 marks a byte that does not decode. A genuine U+FFFD in the text
    // takes three bytes, so its length tells it apart and it is copied as it stands.
    if (code != 0xFFFD || length > 1) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    // Room for a backslash, an x, two hex digits and the closing NUL: byte 0xE9 becomes \xe9. The
    // cast to unsigned char keeps a negative char from printing as ffffffe9.
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[at++]));
    out += escape;
  }
  return out;
}

}  // namespace de4py
