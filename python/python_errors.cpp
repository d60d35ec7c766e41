/*
 * Turns failures and notices reported in C++ into Python exceptions and warnings. AddErrorTypes()
 * has to run first, since it fills the global errorTypes from which the other functions take the
 * module's own classes. The raising functions share one pattern: build the exception object, hang
 * the details on it as attributes, set it as Python's current error and throw
 * py::error_already_set, which carries it up through the C++ frames. Warn() returns normally
 * unless Python turns the warning into an error. The interpreter's lock must be held throughout,
 * as everything here calls Python.
 */
#include "python_errors.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "file_paths.h"

namespace de4py {

// Null handles until AddErrorTypes() has run. Handles do not count references, so destroying this
// global at process exit does not touch an interpreter that may be gone by then.
ErrorTypes errorTypes;

[[noreturn]] void Raise(py::handle type, const std::string &message,
                        std::initializer_list<std::pair<const char *, py::object>> attributes) {
  // Should the constructor or an attribute assignment below fail, pybind11 throws that Python
  // error instead of this one.
  py::object error = type(Readable(message));
  for (const auto &[name, value] : attributes) error.attr(name) = value;
  // The error must be set before the throw: error_already_set fetches Python's current error when
  // it is constructed.
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseOpenFailure(const OpenFailure &failure) {
  py::str path = PathObject(failure.path);
  switch (failure.cause) {
    case OpenFailure::Cause::File: {
      // An OSError, so that `except FileNotFoundError` works as with open().
      py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
          failure.error, std::string(std::strerror(failure.error)), path);
      // OSError called with an errno, a text and a path picks a subclass by the errno, so ENOENT
      // makes a FileNotFoundError. The type is therefore taken from the object made; naming
      // OSError here would misstate it.
      PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
      throw py::error_already_set();
    }
    case OpenFailure::Cause::NotADatabase:
      // Raise() does not return, so this case and the next need no break.
      Raise(errorTypes.notADatabase, failure.what(), {{"path", path}});
    case OpenFailure::Cause::DamagedDefinition:
      Raise(errorTypes.damagedDefinition, failure.what(), {{"path", path}});
    case OpenFailure::Cause::NoDataFile: {
      // Paths become Python objects one by one, in the order in which the names are listed in the
      // failure.
      py::tuple names(failure.namesTried.size());
      for (std::size_t i = 0; i < failure.namesTried.size(); ++i)
        names[i] = PathObject(failure.namesTried[i]);
      Raise(errorTypes.dataFileNotFound, failure.what(), {{"path", path}, {"names_tried", names}});
    }
    case OpenFailure::Cause::Other: break;
  }
  // Reached only through the break of Cause::Other or a cause without a case: the base class, with
  // the path alone.
  Raise(errorTypes.error, failure.what(), {{"path", path}});
}

[[noreturn]] void RaiseStop(const std::string &path, const ReadStop &stop,
                            std::optional<py::object> frame) {
  // After one record the message ends in "(1 records delivered)"; the same count is also set below
  // as a number, so callers need not parse the text.
  std::string message = path + ": " + stop.reason + " (" + std::to_string(stop.recordsDelivered) +
                        " records delivered)";
  py::object error = errorTypes.readStopped(Readable(message));
  error.attr("path") = PathObject(path);
  error.attr("offset") = py::int_(stop.offset);
  error.attr("data_file") = PathObject(stop.dataFile);
  error.attr("records_delivered") = py::int_(stop.recordsDelivered);
  // Without a frame the attribute is not set at all, and reading error.frame gives an
  // AttributeError rather than None.
  if (frame) error.attr("frame") = *frame;
  PyErr_SetObject(errorTypes.readStopped.ptr(), error.ptr());
  throw py::error_already_set();
}

void Warn(const std::string &path, const Notice &notice) {
  const std::string message = Readable(path + ": " + notice.message);
  py::handle category;
  switch (notice.kind) {
    case Notice::Kind::Skipped: category = errorTypes.damagedRecordWarning; break;
    case Notice::Kind::Misfit: category = errorTypes.valueWarning; break;
    case Notice::Kind::EndMarker: category = errorTypes.endMarkerWarning; break;
    case Notice::Kind::Unconvertible: category = errorTypes.unconvertibleTextWarning; break;
  }
  // A nonzero result means that a warnings filter made the warning an exception, which is then
  // already set and only has to be carried on. Stack level 1 attributes the warning to the Python
  // line now running.
  if (PyErr_WarnEx(category.ptr(), message.c_str(), 1) != 0) throw py::error_already_set();
}

namespace {

// Returns a bare handle. The reference from the type's creation is not released, and add_object()
// takes another for the module, so the handle outlives a deletion of the module's attribute.
py::handle NewException(py::module_ &module, const char *name, py::handle base, const char *doc) {
  std::string qualified = std::string("de4filter.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  module.add_object(name, py::handle(type));  // the module holds one reference
  return py::handle(type);
}

}  // namespace

// The order matters: a base class must exist before the classes derived from it, so Error comes
// before the four errors and DamagedRecordWarning before EndMarkerWarning.
void AddErrorTypes(py::module_ &module) {
  errorTypes.error = NewException(module, "Error", PyExc_Exception,
                                  "Base class of every de4filter error; `path` is the database's.");
  errorTypes.notADatabase = NewException(
      module, "NotADatabase", errorTypes.error,
      "The file is not a DataEase 4.x definition file, or it cannot be read.");
  errorTypes.damagedDefinition = NewException(
      module, "DamagedDefinition", errorTypes.error,
      "The definition file is damaged (most files of another kind end here too).");
  errorTypes.dataFileNotFound = NewException(
      module, "DataFileNotFound", errorTypes.error,
      "The data file (.dbm or .DBM next to the definition file) was not found;\n"
      "`names_tried` lists the names looked for.");
  errorTypes.readStopped = NewException(
      module, "ReadStopped", errorTypes.error,
      "Reading stopped before the end of the data file, after every record before\n"
      "it was delivered: `offset` is the byte offset in the data file where it stopped,\n"
      "`data_file` the data file, `records_delivered` the count.");
  // The warnings descend from UserWarning, not from Error, so `except Error` does not catch one
  // that a filter has turned into an exception.
  PyObject *warning = PyErr_NewExceptionWithDoc(
      "de4filter.DamagedRecordWarning",
      "A record that could not be read was passed over (skip_damaged=True).", PyExc_UserWarning,
      nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("DamagedRecordWarning", py::handle(warning));
  errorTypes.damagedRecordWarning = warning;
  warning = PyErr_NewExceptionWithDoc(
      "de4filter.ValueWarning",
      "A value that does not fit the type asked for (dates='iso', numbers='ieee') became\n"
      "None: a date with letters or month 13, a time past 23:59:59.",
      PyExc_UserWarning, nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("ValueWarning", py::handle(warning));
  errorTypes.valueWarning = warning;
  // Derived from DamagedRecordWarning, so a filter set for that class covers end markers too.
  warning = PyErr_NewExceptionWithDoc(
      "de4filter.EndMarkerWarning",
      "Reading ended at an end marker that records follow (skip_damaged=True reads on\n"
      "past it), or read on past one with skip_damaged=True: the record at the marker\n"
      "was not delivered.",
      errorTypes.damagedRecordWarning.ptr(), nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("EndMarkerWarning", py::handle(warning));
  errorTypes.endMarkerWarning = warning;
  warning = PyErr_NewExceptionWithDoc(
      "de4filter.UnconvertibleTextWarning",
      "Stored bytes of texts had no character in the encoding and became U+FFFD; the\n"
      "message gives their count and the first field that held one.",
      PyExc_UserWarning, nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("UnconvertibleTextWarning", py::handle(warning));
  errorTypes.unconvertibleTextWarning = warning;
}

}  // namespace de4py
