// de4filter for Python: a DataEase 4.x database as tuples, dicts, an
// SQLite table or a pandas DataFrame.  Records are read a block at a time
// on the reader's own thread, which never touches Python; the caller waits
// for a block with the interpreter's lock released, and the block's values
// become Python objects here, never through a Python callback.
//
// This file holds the bindings: the module's classes and functions and
// their documentation.
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "cell_values.h"
#include "database.h"
#include "python_errors.h"
#include "record_iterator.h"

namespace py = pybind11;

PYBIND11_MODULE(de4filter, module) {
  using namespace de4py;
  ImportDateTime();

  module.doc() =
      "Read DataEase 4.x databases: the field list, then the records as tuples or dicts,\n"
      "an SQLite table or a pandas DataFrame.\n\n"
      "    with de4filter.open('CUSTOMER.DBS') as db:\n"
      "        for record in db:\n"
      "            print(record)\n\n"
      "Values are None (no value), int, str, bytes (stored bytes of a number whose\n"
      "meaning is not decoded), float (numbers='ieee'), datetime.date and\n"
      "datetime.time (dates='iso').";

  AddErrorTypes(module);

  py::object namedtuple = py::module_::import("collections").attr("namedtuple");
  py::object field = namedtuple("Field", py::make_tuple("name", "display_width",
                                                        "value_type", "precision"));
  field.attr("__module__") = "de4filter";
  field.attr("__doc__") =
      "One field: its name, the characters it is shown in, the type of its values\n"
      "('text', 'int32', 'bytes4', 'bytes8') and its precision (texts: length;\n"
      "numbers with decimal places: the places).";
  module.add_object("Field", field);
  fieldTupleType = field.release();

  py::class_<RecordIterator, std::unique_ptr<RecordIterator>>(module, "RecordIterator",
                             "Iterator over the records of a Database.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &RecordIterator::Next);

  py::class_<Database>(module, "Database",
                       "An open DataEase 4.x database; made by de4filter.open().")
      .def_property_readonly("fields", &Database::fields,
                             "The fields, a list of Field named tuples.")
      .def_property_readonly("path", &Database::path, "The definition file's path.")
      .def_property_readonly("encoding", &Database::encoding,
                             "The encoding the texts are read in (the one encoding='auto' "
                             "chose).")
      .def_property_readonly("closed", &Database::closed, "True after close().")
      .def("__iter__", &Database::Iterate,
           "Each record as a tuple, in field order; every iteration reads from the start.")
      .def("dicts", &Database::Dicts,
           "Each record as a dict keyed by field name (an empty name becomes fieldN,\n"
           "a repeated one NAME_2, as in de4's JSON).")
      .def("to_sqlite", &Database::ToSqlite, py::arg("path"), py::arg("table") = py::none(),
           py::arg("replace") = false,
           "Writes every record into a table of the SQLite database at `path`\n"
           "(created when missing).  The table is named after the file unless `table`\n"
           "is given; an existing table is refused unless replace=True.")
      .def("to_pandas", &Database::ToPandas,
           "Every record in a pandas DataFrame: integer fields as nullable Int64,\n"
           "numbers='ieee' as Float64, the rest as objects.  When reading stops early,\n"
           "the ReadStopped error carries what was read as `frame`.")
      .def("close", &Database::Close, "Closes the database; reading it afterwards is an error.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Database &self, py::args) { self.Close(); })
      .def("__repr__", [](const Database &self) {
        return "<de4filter.Database " + py::repr(py::str(self.path())).cast<std::string>() +
               (self.closed() ? " closed>" : ">");
      });

  module.def("open", &Open, py::arg("path"), py::arg("encoding") = "cp437",
             py::arg("dates") = py::none(), py::arg("date_order") = OpenOptions{}.dateOrder,
             py::arg("century_pivot") = OpenOptions{}.centuryPivot, py::arg("numbers") = py::none(),
             py::arg("skip_damaged") = false, py::arg("data") = py::none(),
             py::arg("trim") = false, py::arg("blank_null") = false,
             py::arg("types") = py::none(), py::arg("names") = "as-is",
             "Opens a DataEase 4.x database by its definition file (NAME.DBS; the data\n"
             "file NAME.dbm or NAME.DBM lies next to it) and returns a Database.\n\n"
             "encoding: the code page of the texts (any name iconv knows), 'auto' for\n"
             "    the one that reads them best (Database.encoding tells which), or 'raw'\n"
             "    for the stored bytes as bytes.\n"
             "dates='iso': dates as datetime.date and times as datetime.time, read in\n"
             "    date_order ('mdy', 'dmy' or 'ymd'); two-digit years below\n"
             "    century_pivot are 20NN, the others 19NN.\n"
             "numbers='ieee': numbers stored as 8 or 4 bytes as float.\n"
             "trim=True: texts without their trailing spaces.\n"
             "blank_null=True: a text that is empty or only spaces is None.\n"
             "types={'NAME': 'date', 3: 'text'}: one field's type over dates and\n"
             "    numbers: 'text' (any field), 'date' or 'time' (a text field), 'number'\n"
             "    or 'hex' (stored bytes).\n"
             "names='snake': the keys of the records in snake case (CUST NO gives\n"
             "    cust_no), or 'lower'; default 'as-is'.\n"
             "skip_damaged=True: a record that cannot be read is passed over with a\n"
             "    DamagedRecordWarning instead of ending the read with ReadStopped, and\n"
             "    reading goes on past an end marker that records follow (an\n"
             "    EndMarkerWarning each; without it, one where reading ends).\n"
             "data: the data file, named outright; by default NAME.dbm or NAME.DBM\n"
             "    beside the definition file, else the one file there whose name is\n"
             "    that but for case.\n\n"
             "Raises NotADatabase, DamagedDefinition, DataFileNotFound, or OSError when\n"
             "the file cannot be opened.");
}
