// de4filter for Python: a DataEase 4.x database as tuples, dicts, an
// SQLite table or a pandas DataFrame.  Records are read a block at a time
// on the reader's own thread, which never touches Python; the caller waits
// for a block with the interpreter's lock released, and the block's values
// become Python objects here, never through a Python callback.
//
// This file holds the bindings: the compiled part of the package
// de4filter (de4filter._de4filter), its classes and functions and their
// documentation.  The package's __init__.py gives them out; its stubs
// (python/de4filter/*.pyi) give their types.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>

#include "cell_values.h"
#include "database.h"
#include "file_paths.h"
#include "interpreter_lock.h"
#include "open_keywords.h"
#include "pandas_frame.h"
#include "python_errors.h"
#include "record_iterator.h"

namespace py = pybind11;

namespace {

// Every call from Python into the module runs as a ModuleCall.
constexpr py::call_guard<de4py::ModuleCall> kCall{};

}  // namespace

// Python runs this body on import with the interpreter's lock held, and an exception thrown out of
// it becomes an ImportError. The order of the steps counts: what reads rely on (the datetime
// interface, the option words, the Field type) is ready before open() is bound, and RecordIterator
// and ReadInfo are registered before Database, so that the signatures pybind11 writes into
// Database's docstrings name Python types instead of C++ ones.
PYBIND11_MODULE(_de4filter, module) {
  using namespace de4py;
  // If datetime cannot be loaded this throws, and the import fails at once; otherwise the first
  // date in a record would be made through a null pointer.
  ImportDateTime();
  // The reader's and the writers' messages name options as this module does.
  de4reader::UseWords(PythonWords());
  module.attr("__version__") = DE4_VERSION;
  // Before the interpreter's teardown, no thread may be left in the
  // module's frames (python/interpreter_lock.h).
  py::module_::import("atexit").attr("register")(py::cpp_function(&StopModuleCallsForExit));

  module.doc() =
      "Read DataEase 4.x databases: the field list, then the records as tuples or dicts,\n"
      "an SQLite table or a pandas DataFrame.\n\n"
      "    with de4filter.open('CUSTOMER.DBS') as db:\n"
      "        for record in db:\n"
      "            print(record)\n\n"
      "Values are None (no value), int, str, bytes (stored bytes of a number whose\n"
      "meaning is not decoded), float (numbers='auto' or a form), datetime.date and\n"
      "datetime.time (dates='auto' or 'iso').  In DataFrames dates are datetime64[ns] and times\n"
      "timedelta64[ns] (the time since midnight), NaT where missing.";

  AddErrorTypes(module);

  // Python's own factory makes the type, so a Field unpacks, compares and indexes like any tuple.
  // Database's constructor calls it with five positional arguments (name, display width, value
  // type, precision, reading), so the order of the names here and of the arguments there must
  // change together.
  py::object namedtuple = py::module_::import("collections").attr("namedtuple");
  py::object field = namedtuple("Field", py::make_tuple("name", "display_width", "value_type",
                                                        "precision", "read_as"));
  // namedtuple() guesses the module from the calling Python frame, which during an import from C++
  // is not this package. Pickle looks the type up by this name, so the package has to offer it as
  // de4filter.Field.
  field.attr("__module__") = "de4filter";
  field.attr("__doc__") =
      "One field: its name, the characters it is shown in, the type of its values\n"
      "('text', 'int32', 'bytes4', 'bytes8'), its precision (texts: length;\n"
      "numbers with decimal places: the places), and how the records give it, as\n"
      "open()'s survey of the values and its options decided: 'text', 'integer',\n"
      "'stored', 'time', 'date (dmy)' with the order, 'number (IEEE double)' with\n"
      "the form.";
  // The module takes a reference of its own here, so the release() below does not take the type
  // away from it.
  module.add_object("Field", field);
  // A py::handle counts no references. release() hands over the one that `field` held without
  // dropping it, so the type stays alive for the rest of the process even if the module's
  // attribute is deleted, and no static destructor touches Python after the interpreter has gone.
  fieldTupleType = field.release();

  // The unique_ptr holder matches what Database::Iterate and Database::Dicts return, so the Python
  // object takes over ownership of the iterator. No constructor is bound: calling the type from
  // Python raises TypeError.
  py::class_<RecordIterator, std::unique_ptr<RecordIterator>> recordIterator(
      module, "RecordIterator", "Iterator over the records of a Database.");
  // __iter__ takes and returns the py::object itself, so a for loop over the iterator continues
  // with the same object and its position, not with a copy.
  recordIterator
      .def(
          "__iter__", [](py::object self) { return self; }, kCall)
      .def("__next__", &RecordIterator::Next, kCall);
  // Must stay after the definition of __next__: assigning that attribute to a type makes CPython
  // set the type's iteration slot anew, which would undo a slot filled in earlier.
  RecordIterator::ServeNextFromSlot(recordIterator);

  // Database::info returns a copy, so a ReadInfo that a caller keeps does not move on with the
  // read; db.info has to be asked again. The optional members come out as None or their value
  // through pybind11/stl.h. The data path goes through PathObject because pybind11 converts a
  // std::string as strict UTF-8 and would raise for other bytes. Its guard is given to
  // py::cpp_function, since a call guard takes effect where the function object is made, not among
  // a property's extra arguments.
  py::class_<ReadInfo>(module, "ReadInfo",
                       "What db.info tells of the database's latest read (a snapshot).")
      .def_readonly("records", &ReadInfo::records, "The records delivered so far (int).")
      .def_readonly("deleted", &ReadInfo::deleted,
                    "The deleted records passed over (int), once reading has ended;\n"
                    "None before, or when it cannot be told.")
      .def_readonly("ended", &ReadInfo::ended,
                    "How reading ended, once it has (str; the tokens of de4 info): 'end_of_file',\n"
                    "'end_marker', 'limit', 'damaged_record', 'read_error', 'cancelled' (Ctrl-C),\n"
                    "...; None before.")
      .def_property_readonly(
          "data_path",
          py::cpp_function([](const ReadInfo &self) { return PathObject(self.dataPath); }, kCall),
          "The data file's path (str; bytes that are not UTF-8 as os.fsdecode() gives\n"
          "them).")
      .def_readonly("encoding", &ReadInfo::encoding,
                    "The code page the texts are read in (str), or 'raw'.")
      .def(
          "__repr__",
          [](const ReadInfo &self) {
            // Serves both the optional count and the optional text. Going through Python's repr
            // gives each its own form: 3 stays 3, limit becomes 'limit' with quotes, and an empty
            // optional reads None. `template` is needed because the type of `value` is a template
            // parameter.
            auto optional = [](const auto &value) {
              return value ? py::repr(py::cast(*value)).template cast<std::string>()
                           : std::string("None");
            };
            return "ReadInfo(records=" + std::to_string(self.records) +
                   ", deleted=" + optional(self.deleted) + ", ended=" + optional(self.ended) +
                   ", data_path=" + py::repr(PathObject(self.dataPath)).cast<std::string>() +
                   ", encoding=" + py::repr(py::str(self.encoding)).cast<std::string>() + ")";
          },
          kCall);

  // Here too no constructor is bound, so instances come from C++ only, and __iter__ hands back the
  // same object.
  py::class_<FrameIterator, std::unique_ptr<FrameIterator>>(
      module, "FrameIterator", "Iterator over a Database's records in DataFrames.")
      .def(
          "__iter__", [](py::object self) { return self; }, kCall)
      .def("__next__", &FrameIterator::Next, kCall);

  // Open returns a Database by value and pybind11 moves it into the Python object. The real state
  // sits behind a shared_ptr that the iterators share, so they stay valid when this object is
  // collected first. The class_ object is kept in a variable because more methods are added to it
  // further down, under other docstring options.
  py::class_<Database> database(module, "Database",
                                "An open DataEase 4.x database; made by de4filter.open().");
  // After close(), `fields`, iteration and dicts() raise ValueError through CheckOpen, while path,
  // encoding, closed and info still answer. `fields` hands out the same list object each time, so
  // a caller's change to it shows at the next access. close() may be called again without effect.
  // __exit__ takes py::args to accept the three exception arguments of the with statement, and it
  // returns None, so an exception raised in the block goes on to the caller.
  database
      .def_property_readonly("fields", &Database::fields,
                             "The fields, a list of Field named tuples.")
      .def_property_readonly(
          "path",
          py::cpp_function([](const Database &self) { return PathObject(self.path()); }, kCall),
          "The definition file's path (str; bytes that are not UTF-8 as os.fsdecode()\n"
          "gives them).")
      .def_property_readonly("encoding", &Database::encoding,
                             "The encoding the texts are read in (the one encoding='auto' "
                             "chose).")
      .def_property_readonly("closed", &Database::closed, "True after close().")
      .def_property_readonly("info", &Database::info,
                             "What the latest read delivered and how it ended: a ReadInfo.\n"
                             "Before any read, records is 0.")
      .def("__iter__", &Database::Iterate, kCall,
           "Each record as a tuple, in field order; every iteration reads from the start.")
      .def("dicts", &Database::Dicts, kCall,
           "Each record as a dict keyed by field name (an empty name becomes fieldN,\n"
           "a repeated one NAME_2, as in de4's JSON).")
      .def("to_pandas", &Database::ToPandas, kCall,
           "Every record in a pandas DataFrame: integer fields as nullable Int64,\n"
           "numbers read as numbers as Float64, dates as datetime64[ns] (dates outside\n"
           "1677-2262 as datetime.date objects) and timedelta64[ns] (times since\n"
           "midnight), NaT or <NA> where missing; the rest as objects.  When reading\n"
           "stops early, the ReadStopped error carries what was read as `frame`.")
      .def("close", &Database::Close, kCall,
           "Closes the database; reading it afterwards is an error.")
      .def(
          "__enter__", [](py::object self) { return self; }, kCall)
      .def(
          "__exit__", [](Database &self, py::args) { self.Close(); }, kCall)
      .def(
          "__repr__",
          [](const Database &self) {
            // Gives <de4filter.Database 'CUSTOMER.DBS'>, or the same with " closed" before the
            // bracket. As in ReadInfo, repr makes a path with surrogate escapes convertible to
            // UTF-8.
            return "<de4filter.Database " + py::repr(PathObject(self.path())).cast<std::string>() +
                   (self.closed() ? " closed>" : ">");
          },
          kCall);

  // The signatures of what takes arguments, with the types they take (the
  // stubs give the same), rather than the `object` of each.
  py::options options;
  // The setting holds as long as `options` lives and its destructor restores the former one, so
  // the object must stay a named variable until open() is bound. What is bound from here on shows
  // only its own docstring: a method added below must write out its signature, and one added above
  // must not.
  options.disable_function_signatures();
  // The parameters are plain py::object, so pybind11 refuses no type itself: PathArgument,
  // StringArgument and BoolArgument check them and name the argument in their errors. The defaults
  // here must agree with the signatures written in the texts. Leaving `table` out passes an empty
  // name on to the writer, which is why an explicit table='' is refused with ValueError instead of
  // being taken for the default. Both writers also refuse a database opened with the raw encoding.
  database
      .def("to_sqlite", &Database::ToSqlite, kCall, py::arg("path"), py::arg("table") = py::none(),
           py::arg("replace") = false,
           "to_sqlite(self, path: str | os.PathLike, table: str | None = None,\n"
           "          replace: bool = False) -> None\n\n"
           "Writes every record into a table of the SQLite database at `path`\n"
           "(created when missing).  The table is named after the file unless `table`\n"
           "is given; an existing table is refused unless replace=True.  The table and\n"
           "its columns are named in snake case unless open() was given names=.")
      .def("to_xlsx", &Database::ToXlsx, kCall, py::arg("path"),
           "to_xlsx(self, path: str | os.PathLike) -> None\n\n"
           "Writes every record into a workbook at `path` of one sheet, named after\n"
           "the file, as de4 xlsx writes it: numbers as numbers, dates and times as\n"
           "date cells, texts as strings.  The file appears only once it is whole;\n"
           "Ctrl-C leaves it as it was.  NaN and infinities are empty cells, integers\n"
           "beyond 2**53 and dates before 1900-03-01 text, each column's with a\n"
           "ValueWarning.")
      .def("iter_pandas", &Database::IterPandas, kCall, py::arg("chunksize"),
           "iter_pandas(self, chunksize: int) -> FrameIterator\n\n"
           "The records in DataFrames of `chunksize` records each (an int from 1 on;\n"
           "the last frame may be shorter), typed as to_pandas() types them, for files\n"
           "that do not fit in memory: only one frame's records are held at a time.");

  // open() takes its arguments through its keyword table, which also
  // makes its signature.
  static const std::string openDoc =
      OpenSignature() + "\n\n" +
      "Opens a DataEase 4.x database by its definition file (NAME.DBS; the data\n"
      "file NAME.dbm or NAME.DBM lies next to it) and returns a Database.  A path\n"
      "is a str, bytes or os.PathLike; a name that is not UTF-8 (as os.listdir()\n"
      "gives it) reaches the file system as its bytes.\n\n"
      "encoding: 'auto' (the default) for the code page that reads the texts\n"
      "    best (Database.encoding tells which; cp437 for plain ASCII), any name\n"
      "    iconv knows, or 'raw' for the stored bytes as bytes.\n"
      "dates='auto' (the default): each column of dates as datetime.date in the\n"
      "    one order its values fit, times as datetime.time; a tie goes to\n"
      "    date_order when given, else to the order of the other date columns,\n"
      "    else to 'mdy'; a column that fits no order stays as stored (open()\n"
      "    looks at every value first: Database.fields[i].read_as tells).\n"
      "dates='iso': every column of dates read in date_order ('mdy', 'dmy' or\n"
      "    'ymd'; default 'mdy'); dates='stored' (or None): the texts as stored.\n"
      "    Two-digit years below century_pivot are 20NN, the others 19NN.\n"
      "numbers='auto' (the default): each column of numbers stored as 8 or 4\n"
      "    bytes as float, read in the one form all its values make sense in\n"
      "    (IEEE 754, MBF, a 64-bit integer), else kept as bytes; 'ieee', 'mbf'\n"
      "    or 'int64' (8 bytes) reads every such column in that form; 'stored'\n"
      "    (or 'hex', or None) keeps the bytes.\n"
      "trim=True: texts without their trailing spaces.\n"
      "blank_null=True: a text that is empty or only spaces is None.\n"
      "types={'NAME': 'date', 3: 'text'}: one field's type over dates and\n"
      "    numbers: 'text' or 'stored' (any field), 'date' or 'time' (a text\n"
      "    field), 'auto' (a text field or stored bytes), or a form numbers\n"
      "    takes (stored bytes; 'number' is 'ieee', 'hex' is 'stored').\n"
      "names='snake': the keys of the records in snake case, which SQL takes\n"
      "    unquoted (CUST NO gives cust_no, Gr\xC3\xB6\xC3\x9F"
      "e grosse, ORDER order_), or\n"
      "    'lower', or 'as-is'; by default the records keep the stored names and\n"
      "    to_sqlite() writes them in snake case.\n"
      "skip_damaged=True: a record that cannot be read is passed over with a\n"
      "    DamagedRecordWarning instead of ending the read with ReadStopped, and\n"
      "    reading goes on past an end marker that records follow (an\n"
      "    EndMarkerWarning each; without it, one where reading ends).\n"
      "data: the data file, named outright; by default NAME.dbm or NAME.DBM\n"
      "    beside the definition file, else the one file there whose name is\n"
      "    that but for case.\n"
      "columns: a field name or 1-based number, or a list of them: only those\n"
      "    fields, in that order (a name is matched exactly, then without regard\n"
      "    to case, then read as a number, as in de4).\n"
      "limit: the first `limit` records only.\n\n"
      "Raises NotADatabase, DamagedDefinition, DataFileNotFound, or OSError when\n"
      "the file cannot be opened.";
  // Open takes *args and **kwargs, so a generated signature would say nothing of the keywords, and
  // a wrong or unknown one is for OpenRequestFrom to judge. The call returns only after the
  // survey: fields, encoding and the reading of each column are settled by then, and later reads
  // reuse them. Ctrl-C during the survey raises KeyboardInterrupt and no Database is made.
  module.def("open", &Open, kCall, openDoc.c_str());
}
