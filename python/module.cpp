// de4filter for Python: a DataEase 4.x database as tuples, dicts, an
// SQLite table or a pandas DataFrame.  Records are read a block at a time
// on the reader's own thread, which never touches Python; the caller waits
// for a block with the interpreter's lock released, and the block's values
// become Python objects here, never through a Python callback.
#include <pybind11/pybind11.h>
#include <pybind11/numpy.h>

#include <datetime.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reader.h"

namespace py = pybind11;

namespace de4py {

namespace {

// Records per block: large enough that handing a block over and taking
// the interpreter's lock again vanish in the reading, small enough that a
// block stays in the cache.
constexpr std::size_t kBlockRecords = 256;

// The module's classes, created once at import and kept for its lifetime.
struct ModuleTypes {
  py::handle error;
  py::handle notADatabase;
  py::handle damagedDefinition;
  py::handle dataFileNotFound;
  py::handle readStopped;
  py::handle damagedRecordWarning;
  py::handle valueWarning;
  py::handle fieldTuple;
};
ModuleTypes types;

[[noreturn]] void Raise(py::handle type, const std::string &message,
                        std::initializer_list<std::pair<const char *, py::object>> attributes) {
  py::object error = type(message);
  for (const auto &[name, value] : attributes) error.attr(name) = value;
  PyErr_SetObject(type.ptr(), error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseOpenFailure(const OpenFailure &failure) {
  py::str path(failure.path);
  switch (failure.cause) {
    case OpenFailure::Cause::File: {
      // An OSError, so that `except FileNotFoundError` works as with open().
      py::object error = py::reinterpret_borrow<py::object>(PyExc_OSError)(
          failure.error, std::string(std::strerror(failure.error)), path);
      PyErr_SetObject(reinterpret_cast<PyObject *>(Py_TYPE(error.ptr())), error.ptr());
      throw py::error_already_set();
    }
    case OpenFailure::Cause::NotADatabase:
      Raise(types.notADatabase, failure.what(), {{"path", path}});
    case OpenFailure::Cause::DamagedDefinition:
      Raise(types.damagedDefinition, failure.what(), {{"path", path}});
    case OpenFailure::Cause::NoDataFile: {
      py::tuple names(failure.namesTried.size());
      for (std::size_t i = 0; i < failure.namesTried.size(); ++i)
        names[i] = py::str(failure.namesTried[i]);
      Raise(types.dataFileNotFound, failure.what(), {{"path", path}, {"names_tried", names}});
    }
    case OpenFailure::Cause::Other:
      break;
  }
  Raise(types.error, failure.what(), {{"path", path}});
}

// ---------------------------------------------------------------------------
// Arguments

std::string PathArgument(const py::handle &value, const char *name) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__"))
    throw py::type_error(std::string(name) + " must be a str or a path-like object, not " +
                         py::str(Py_TYPE(value.ptr())->tp_name).cast<std::string>());
  py::object os = py::module_::import("os");
  return os.attr("fsdecode")(value).cast<std::string>();
}

std::string TypeName(const py::handle &value) { return Py_TYPE(value.ptr())->tp_name; }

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

std::string OneOf(const py::handle &value, const char *name,
                  std::initializer_list<const char *> allowed) {
  std::string text = StringArgument(value, name);
  std::string list;
  for (const char *choice : allowed) {
    if (text == choice) return text;
    list += list.empty() ? "" : ", ";
    list += '\'' + std::string(choice) + '\'';
  }
  throw py::value_error(std::string(name) + " must be " +
                        (allowed.size() == 1 ? "None or " : "one of ") + list + ", not '" +
                        text + "'");
}

ReadOptions OptionsFrom(const py::handle &encoding, const py::handle &dates,
                        const py::handle &dateOrder, const py::handle &centuryPivot,
                        const py::handle &numbers, const py::handle &skipDamaged) {
  ReadOptions options;
  options.encoding = StringArgument(encoding, "encoding");
  if (!dates.is_none()) options.dates = OneOf(dates, "dates", {"iso"});
  options.dateOrder = OneOf(dateOrder, "date_order", {"mdy", "dmy", "ymd"});
  if (!PyLong_Check(centuryPivot.ptr()) || PyBool_Check(centuryPivot.ptr()))
    throw py::type_error("century_pivot must be an int, not " + TypeName(centuryPivot));
  long long pivot = PyLong_AsLongLong(centuryPivot.ptr());
  if (pivot == -1 && PyErr_Occurred() != nullptr) PyErr_Clear();
  if (pivot < 0 || pivot > 100 || (pivot == -1 && PyErr_Occurred() != nullptr))
    throw py::value_error("century_pivot must be from 0 to 100, not " +
                          py::str(centuryPivot).cast<std::string>());
  options.centuryPivot = static_cast<int>(pivot);
  if (!numbers.is_none()) options.numbers = OneOf(numbers, "numbers", {"ieee"});
  options.skipDamaged = BoolArgument(skipDamaged, "skip_damaged");
  return options;
}

// ---------------------------------------------------------------------------
// Values

PyObject *NewValue(const RecordBlock &block, const Cell &cell) {
  switch (cell.kind) {
    case Cell::Kind::Null:
      Py_INCREF(Py_None);
      return Py_None;
    case Cell::Kind::Integer:
      return PyLong_FromLongLong(cell.integer);
    case Cell::Kind::Text: {
      std::string_view text = block.BytesOf(cell);
      return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    }
    case Cell::Kind::RawText:
    case Cell::Kind::Bytes: {
      std::string_view bytes = block.BytesOf(cell);
      return PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    }
    case Cell::Kind::Real:
      return PyFloat_FromDouble(cell.real);
    case Cell::Kind::Date:
      return PyDate_FromDate(cell.date.year, cell.date.month, cell.date.day);
    case Cell::Kind::Time:
      return PyTime_FromTime(cell.time.hour, cell.time.minute, cell.time.second, 0);
  }
  Py_INCREF(Py_None);
  return Py_None;
}

py::object Steal(PyObject *object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

// Texts repeat from record to record: a city, a choice, a date.  Each
// column keeps the short texts it made lately, so that a repeated one is
// the same str object again rather than a new one (which saves the
// conversion, the allocation and, in a DataFrame, the memory).  A column
// whose texts seldom repeat stops looking.  Lives and dies with the
// interpreter's lock held.
class ValueMaker {
 public:
  explicit ValueMaker(std::size_t columns) : columns_(columns) {}
  ~ValueMaker() {
    for (Column &column : columns_) column.Drop();
  }
  ValueMaker(const ValueMaker &) = delete;
  ValueMaker &operator=(const ValueMaker &) = delete;

  // A new reference to the value of `cell`, in column `column`.
  PyObject *Make(const RecordBlock &block, const Cell &cell, std::size_t column) {
    if (cell.kind != Cell::Kind::Text || cell.size > kLongest) return NewValue(block, cell);
    Column &c = columns_[column];
    if (c.off) return NewValue(block, cell);
    std::string_view text = block.BytesOf(cell);
    if (c.entries.empty()) c.entries.resize(kSlots);
    Entry &entry = c.entries[Hash(text) & (kSlots - 1)];
    ++c.lookups;
    if (entry.object != nullptr && entry.size == text.size() &&
        std::memcmp(entry.bytes, text.data(), text.size()) == 0) {
      ++c.hits;
      Py_INCREF(entry.object);
      return entry.object;
    }
    PyObject *made = NewValue(block, cell);
    if (made == nullptr) return nullptr;
    Py_XDECREF(entry.object);
    Py_INCREF(made);
    entry.object = made;
    entry.size = static_cast<uint8_t>(text.size());
    std::memcpy(entry.bytes, text.data(), text.size());
    if (c.lookups == kTrial && c.hits < kTrial / 8) c.Drop();
    return made;
  }

 private:
  static constexpr std::size_t kSlots = 1024;  // a power of two
  static constexpr std::size_t kLongest = 24;
  static constexpr uint32_t kTrial = 8192;     // lookups before a column may stop

  struct Entry {
    PyObject *object = nullptr;
    uint8_t size = 0;
    char bytes[kLongest];
  };
  struct Column {
    std::vector<Entry> entries;
    uint32_t lookups = 0;
    uint32_t hits = 0;
    bool off = false;
    void Drop() {
      for (Entry &entry : entries) Py_XDECREF(entry.object);
      entries.clear();
      entries.shrink_to_fit();
      off = true;
    }
  };

  static uint64_t Hash(std::string_view text) {
    uint64_t hash = text.size();
    for (std::size_t at = 0; at < text.size(); at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + at, std::min<std::size_t>(8, text.size() - at));
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
      hash ^= hash >> 29;
    }
    return hash;
  }

  std::vector<Column> columns_;
};

// ReadStopped, with `frame` (what to_pandas() read) when there is one.
[[noreturn]] void RaiseStop(const std::string &path, const ReadStop &stop,
                            std::optional<py::object> frame) {
  std::string message = path + ": reading stopped at byte " + std::to_string(stop.offset) +
                        " of " + stop.dataFile + ", before the end of the data: " +
                        stop.reason + " (" + std::to_string(stop.recordsDelivered) +
                        " records delivered)";
  py::object error = types.readStopped(message);
  error.attr("path") = py::str(path);
  error.attr("offset") = py::int_(stop.offset);
  error.attr("data_file") = py::str(stop.dataFile);
  error.attr("records_delivered") = py::int_(stop.recordsDelivered);
  if (frame) error.attr("frame") = *frame;
  PyErr_SetObject(types.readStopped.ptr(), error.ptr());
  throw py::error_already_set();
}

// With the raw encoding a name is its stored bytes, like every text.
py::object NameOf(const ReadOptions &options, const std::string &name) {
  if (options.encoding == "raw") return py::bytes(name);
  return Steal(PyUnicode_DecodeUTF8(name.data(), static_cast<Py_ssize_t>(name.size()),
                                    "replace"));
}

// ---------------------------------------------------------------------------
// The database and its readers

struct DatabaseState {
  std::string path;
  ReadOptions options;
  std::vector<FieldInfo> fields;
  bool closed = false;
  // The reader that open() made, for the first read, so that opening and
  // reading once open the files once.
  std::unique_ptr<DocumentReader> spare;

  void CheckOpen() const {
    if (closed) throw py::value_error("the database " + path + " is closed");
  }

  std::unique_ptr<DocumentReader> NewReader() {
    if (spare) return std::move(spare);
    std::unique_ptr<DocumentReader> reader;
    try {
      py::gil_scoped_release unlocked;
      reader = std::make_unique<DocumentReader>(path, options);
    } catch (const OpenFailure &failure) {
      RaiseOpenFailure(failure);
    }
    return reader;
  }
};

// Reads one block with the interpreter's lock released.
void ReadBlockUnlocked(DocumentReader &reader, RecordBlock &block) {
  std::string failure;
  {
    py::gil_scoped_release unlocked;
    try {
      reader.ReadBlock(block, kBlockRecords);
    } catch (const std::exception &error) {
      failure = error.what();
    }
  }
  if (!failure.empty()) Raise(types.error, failure, {});
}

void Warn(const std::string &path, const Notice &notice) {
  std::string message = path + ": " + notice.message;
  py::handle category = notice.kind == Notice::Kind::Skipped ? types.damagedRecordWarning
                                                             : types.valueWarning;
  if (PyErr_WarnEx(category.ptr(), message.c_str(), 1) != 0) throw py::error_already_set();
}

class RecordIterator {
 public:
  enum class Shape { Tuple, Dict };

  RecordIterator(std::shared_ptr<DatabaseState> database, Shape shape)
      : database_(std::move(database)),
        shape_(shape),
        reader_(database_->NewReader()),
        values_(database_->fields.size()) {
    if (shape_ == Shape::Dict) {
      for (const FieldInfo &field : database_->fields)
        keys_.push_back(NameOf(database_->options, field.columnName));
    }
  }

  py::object Next() {
    database_->CheckOpen();
    if (busy_) throw py::value_error("the iterator is already being read by another thread");
    for (;;) {
      WarnUpTo(position_);
      if (position_ < block_.records) break;
      if (done_) throw py::stop_iteration();
      if (reader_->finished()) {
        done_ = true;
        if (const std::optional<ReadStop> &stop = reader_->stop())
          RaiseStop(database_->path, *stop, {});
        throw py::stop_iteration();
      }
      busy_ = true;
      try {
        ReadBlockUnlocked(*reader_, block_);
      } catch (...) {
        busy_ = false;
        throw;
      }
      busy_ = false;
      position_ = 0;
      warned_ = 0;
    }
    const std::size_t width = database_->fields.size();
    const Cell *cells = block_.cells.data() + position_ * width;
    ++position_;
    if (shape_ == Shape::Tuple) {
      py::object record = Steal(PyTuple_New(static_cast<Py_ssize_t>(width)));
      for (std::size_t i = 0; i < width; ++i)
        PyTuple_SET_ITEM(record.ptr(), static_cast<Py_ssize_t>(i),
                         Steal(values_.Make(block_, cells[i], i)).release().ptr());
      return record;
    }
    py::object record = Steal(PyDict_New());
    for (std::size_t i = 0; i < width; ++i) {
      py::object value = Steal(values_.Make(block_, cells[i], i));
      if (PyDict_SetItem(record.ptr(), keys_[i].ptr(), value.ptr()) != 0)
        throw py::error_already_set();
    }
    return record;
  }

 private:
  // Warns of each record passed over before the record at `index`.
  void WarnUpTo(std::size_t index) {
    while (warned_ < block_.notices.size() && block_.notices[warned_].beforeRecord <= index)
      Warn(database_->path, block_.notices[warned_++]);
  }

  std::shared_ptr<DatabaseState> database_;
  Shape shape_;
  std::unique_ptr<DocumentReader> reader_;
  ValueMaker values_;
  // Set while a block is read without the interpreter's lock: another
  // thread's next() on this iterator must not touch the block meanwhile.
  bool busy_ = false;
  RecordBlock block_;
  std::size_t position_ = 0;
  std::size_t warned_ = 0;
  bool done_ = false;
  std::vector<py::object> keys_;
};

class Database {
 public:
  explicit Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {
    py::list fields;
    for (const FieldInfo &field : state_->fields)
      fields.append(types.fieldTuple(NameOf(state_->options, field.name), field.displayWidth,
                                     field.valueType, field.precision));
    fields_ = fields;
  }

  py::list fields() const {
    state_->CheckOpen();
    return fields_;
  }
  const std::string &path() const { return state_->path; }
  bool closed() const { return state_->closed; }

  std::unique_ptr<RecordIterator> Iterate() {
    state_->CheckOpen();
    return std::make_unique<RecordIterator>(state_, RecordIterator::Shape::Tuple);
  }
  std::unique_ptr<RecordIterator> Dicts() {
    state_->CheckOpen();
    return std::make_unique<RecordIterator>(state_, RecordIterator::Shape::Dict);
  }

  void Close() {
    state_->closed = true;
    state_->spare.reset();
  }

  void ToSqlite(const py::handle &outPath, const py::handle &table, const py::handle &replace) {
    state_->CheckOpen();
    std::string out = PathArgument(outPath, "path");
    std::string tableName = table.is_none() ? std::string() : StringArgument(table, "table");
    if (!table.is_none() && tableName.empty()) throw py::value_error("table must not be empty");
    bool replacing = BoolArgument(replace, "replace");
    // SQLite's texts are UTF-8: stored bytes of unknown meaning are no text.
    if (state_->options.encoding == "raw")
      throw py::value_error("to_sqlite() writes texts as UTF-8: open the database with "
                            "its code page, not encoding='raw'");
    SqliteResult result;
    std::string failure;
    try {
      py::gil_scoped_release unlocked;
      try {
        result = DocumentReader::ToSqlite(state_->path, state_->options, out, tableName,
                                          replacing);
      } catch (const OpenFailure &) {
        throw;
      } catch (const std::exception &error) {
        failure = error.what();
      }
    } catch (const OpenFailure &openFailure) {
      RaiseOpenFailure(openFailure);
    }
    if (!failure.empty()) Raise(types.error, failure, {{"path", py::str(state_->path)}});
    for (const Notice &notice : result.notices) Warn(state_->path, notice);
    if (result.stop) RaiseStop(state_->path, *result.stop, {});
  }

  py::object ToPandas();

 private:
  std::shared_ptr<DatabaseState> state_;
  py::list fields_;
};

// Column by column: integers into an int64 array with a mask (pandas'
// nullable Int64), reals likewise (Float64), everything else as objects.
py::object Database::ToPandas() {
  state_->CheckOpen();
  py::module_ pandas;
  try {
    pandas = py::module_::import("pandas");
  } catch (py::error_already_set &error) {
    if (!error.matches(PyExc_ImportError)) throw;
    PyErr_SetString(PyExc_ImportError,
                    "to_pandas() needs pandas, which is not installed "
                    "(apt install python3-pandas, or pip install pandas)");
    throw py::error_already_set();
  }

  const std::vector<FieldInfo> &fields = state_->fields;
  const std::size_t width = fields.size();
  enum class Layout { Integers, Reals, Objects };
  struct Column {
    Layout layout = Layout::Objects;
    std::vector<int64_t> integers;
    std::vector<double> reals;
    std::vector<uint8_t> missing;
    // New references, handed to the column's array at the end.
    std::vector<PyObject *> objects;
    Column() = default;
    Column(const Column &) = delete;
    Column &operator=(const Column &) = delete;
    ~Column() {
      for (PyObject *object : objects) Py_XDECREF(object);
    }
  };
  std::vector<Column> columns(width);
  for (std::size_t i = 0; i < width; ++i) {
    const std::string &type = fields[i].valueType;
    if (type == "int32")
      columns[i].layout = Layout::Integers;
    else if (state_->options.numbers && (type == "bytes4" || type == "bytes8"))
      columns[i].layout = Layout::Reals;
  }

  std::unique_ptr<DocumentReader> reader = state_->NewReader();
  ValueMaker maker(width);
  RecordBlock block;
  std::size_t rows = 0;
  for (;;) {
    // Ctrl-C ends a long read between two blocks.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    ReadBlockUnlocked(*reader, block);
    std::size_t warned = 0;
    for (std::size_t r = 0; r < block.records; ++r) {
      while (warned < block.notices.size() && block.notices[warned].beforeRecord <= r)
        Warn(state_->path, block.notices[warned++]);
      const Cell *cells = block.cells.data() + r * width;
      for (std::size_t i = 0; i < width; ++i) {
        Column &column = columns[i];
        const Cell &cell = cells[i];
        switch (column.layout) {
          case Layout::Integers:
            column.missing.push_back(cell.kind != Cell::Kind::Integer);
            column.integers.push_back(cell.kind == Cell::Kind::Integer ? cell.integer : 0);
            break;
          case Layout::Reals:
            column.missing.push_back(cell.kind != Cell::Kind::Real);
            column.reals.push_back(cell.kind == Cell::Kind::Real ? cell.real : 0.0);
            break;
          case Layout::Objects:
            column.objects.push_back(Steal(maker.Make(block, cell, i)).release().ptr());
            break;
        }
      }
    }
    while (warned < block.notices.size()) Warn(state_->path, block.notices[warned++]);
    rows += block.records;
    if (reader->finished()) break;
  }

  py::dict data;
  const auto count = static_cast<py::ssize_t>(rows);
  for (std::size_t i = 0; i < width; ++i) {
    Column &column = columns[i];
    py::object values;
    if (column.layout == Layout::Objects) {
      py::array objects(py::dtype("O"), std::vector<py::ssize_t>{count});
      // The array takes the column's references over.
      auto **slots = static_cast<PyObject **>(objects.mutable_data());
      for (py::ssize_t r = 0; r < count; ++r) {
        Py_XDECREF(slots[r]);
        slots[r] = std::exchange(column.objects[static_cast<std::size_t>(r)], nullptr);
      }
      values = objects;
    } else {
      py::array_t<bool> mask(count);
      std::copy(column.missing.begin(), column.missing.end(), mask.mutable_data());
      if (column.layout == Layout::Integers) {
        py::array_t<int64_t> numbers(count);
        std::copy(column.integers.begin(), column.integers.end(), numbers.mutable_data());
        values = pandas.attr("arrays").attr("IntegerArray")(numbers, mask);
      } else {
        py::array_t<double> numbers(count);
        std::copy(column.reals.begin(), column.reals.end(), numbers.mutable_data());
        values = pandas.attr("arrays").attr("FloatingArray")(numbers, mask);
      }
    }
    data[NameOf(state_->options, fields[i].columnName)] = values;
  }
  // The arrays are this frame's alone: no copy into consolidated blocks.
  py::object frame = pandas.attr("DataFrame")(data, py::arg("copy") = false);
  if (const std::optional<ReadStop> &stop = reader->stop()) RaiseStop(state_->path, *stop, frame);
  return frame;
}

Database Open(const py::handle &path, const py::handle &encoding, const py::handle &dates,
              const py::handle &dateOrder, const py::handle &centuryPivot,
              const py::handle &numbers, const py::handle &skipDamaged) {
  auto state = std::make_shared<DatabaseState>();
  state->path = PathArgument(path, "path");
  state->options =
      OptionsFrom(encoding, dates, dateOrder, centuryPivot, numbers, skipDamaged);
  std::string invalid;
  try {
    py::gil_scoped_release unlocked;
    try {
      state->spare = std::make_unique<DocumentReader>(state->path, state->options);
    } catch (const std::invalid_argument &error) {
      invalid = error.what();
    }
  } catch (const OpenFailure &failure) {
    RaiseOpenFailure(failure);
  }
  if (!invalid.empty()) throw py::value_error(invalid);
  state->fields = state->spare->fields();
  return Database(state);
}

py::handle NewException(py::module_ &module, const char *name, py::handle base,
                        const char *doc) {
  std::string qualified = std::string("de4filter.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base.ptr(), nullptr);
  if (type == nullptr) throw py::error_already_set();
  module.add_object(name, py::handle(type));  // the module holds one reference
  return py::handle(type);
}

}  // namespace

}  // namespace de4py

PYBIND11_MODULE(de4filter, module) {
  using namespace de4py;
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw py::error_already_set();

  module.doc() =
      "Read DataEase 4.x databases: the field list, then the records as tuples or dicts,\n"
      "an SQLite table or a pandas DataFrame.\n\n"
      "    with de4filter.open('CUSTOMER.DBS') as db:\n"
      "        for record in db:\n"
      "            print(record)\n\n"
      "Values are None (no value), int, str, bytes (stored bytes of a number whose\n"
      "meaning is not decoded), float (numbers='ieee'), datetime.date and\n"
      "datetime.time (dates='iso').";

  types.error = NewException(module, "Error", PyExc_Exception,
                             "Base class of every de4filter error; `path` is the database's.");
  types.notADatabase = NewException(
      module, "NotADatabase", types.error,
      "The file is not a DataEase 4.x definition file, or it cannot be read.");
  types.damagedDefinition = NewException(
      module, "DamagedDefinition", types.error,
      "The definition file is damaged (most files of another kind end here too).");
  types.dataFileNotFound = NewException(
      module, "DataFileNotFound", types.error,
      "The data file (.dbm or .DBM next to the definition file) was not found;\n"
      "`names_tried` lists the names looked for.");
  types.readStopped = NewException(
      module, "ReadStopped", types.error,
      "Reading stopped before the end of the data file, after every record before\n"
      "it was delivered: `offset` is the byte offset in the data file where it stopped,\n"
      "`data_file` the data file, `records_delivered` the count.");
  PyObject *warning = PyErr_NewExceptionWithDoc(
      "de4filter.DamagedRecordWarning",
      "A record that could not be read was passed over (skip_damaged=True).",
      PyExc_UserWarning, nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("DamagedRecordWarning", py::handle(warning));
  types.damagedRecordWarning = warning;
  warning = PyErr_NewExceptionWithDoc(
      "de4filter.ValueWarning",
      "A value that does not fit the type asked for (dates='iso', numbers='ieee') became\n"
      "None: a date with letters or month 13, a time past 23:59:59.",
      PyExc_UserWarning, nullptr);
  if (warning == nullptr) throw py::error_already_set();
  module.add_object("ValueWarning", py::handle(warning));
  types.valueWarning = warning;

  py::object namedtuple = py::module_::import("collections").attr("namedtuple");
  py::object field = namedtuple("Field", py::make_tuple("name", "display_width",
                                                        "value_type", "precision"));
  field.attr("__module__") = "de4filter";
  field.attr("__doc__") =
      "One field: its name, the characters it is shown in, the type of its values\n"
      "('text', 'int32', 'bytes4', 'bytes8') and its precision (texts: length;\n"
      "numbers with decimal places: the places).";
  module.add_object("Field", field);
  types.fieldTuple = field.release();

  py::class_<RecordIterator, std::unique_ptr<RecordIterator>>(module, "RecordIterator",
                             "Iterator over the records of a Database.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &RecordIterator::Next);

  py::class_<Database>(module, "Database",
                       "An open DataEase 4.x database; made by de4filter.open().")
      .def_property_readonly("fields", &Database::fields,
                             "The fields, a list of Field named tuples.")
      .def_property_readonly("path", &Database::path, "The definition file's path.")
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
             py::arg("dates") = py::none(), py::arg("date_order") = "mdy",
             py::arg("century_pivot") = 30, py::arg("numbers") = py::none(),
             py::arg("skip_damaged") = false,
             "Opens a DataEase 4.x database by its definition file (NAME.DBS; the data\n"
             "file NAME.dbm or NAME.DBM lies next to it) and returns a Database.\n\n"
             "encoding: the code page of the texts (any name iconv knows), or 'raw' for\n"
             "    the stored bytes as bytes.\n"
             "dates='iso': dates as datetime.date and times as datetime.time, read in\n"
             "    date_order ('mdy', 'dmy' or 'ymd'); two-digit years below\n"
             "    century_pivot are 20NN, the others 19NN.\n"
             "numbers='ieee': numbers stored as 8 or 4 bytes as float.\n"
             "skip_damaged=True: a record that cannot be read is passed over with a\n"
             "    DamagedRecordWarning instead of ending the read with ReadStopped.\n\n"
             "Raises NotADatabase, DamagedDefinition, DataFileNotFound, or OSError when\n"
             "the file cannot be opened.");
}
