#include "arguments.h"

#include <vector>

namespace de4py {

std::string TypeName(const py::handle &value) { return Py_TYPE(value.ptr())->tp_name; }

std::string PathArgument(const py::handle &value, const char *name) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__"))
    throw py::type_error(std::string(name) + " must be a str or a path-like object, not " +
                         py::str(Py_TYPE(value.ptr())->tp_name).cast<std::string>());
  py::object os = py::module_::import("os");
  return os.attr("fsdecode")(value).cast<std::string>();
}

std::string StringArgument(const py::handle &value, const char *name) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error(std::string(name) + " must be a str, not " + TypeName(value));
  return value.cast<std::string>();
}

bool BoolArgument(const py::handle &value, const char *name) {
  if (!PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
  return value.ptr() == Py_True;
}

uint64_t CountArgument(const py::handle &value, const char *name) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
  unsigned long long count = PyLong_AsUnsignedLongLong(value.ptr());
  if (count == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be 0 or more, not " +
                          py::str(value).cast<std::string>());
  }
  return count;
}

}  // namespace de4py
