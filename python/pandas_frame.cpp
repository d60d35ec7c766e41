// Database.to_pandas() and Database.iter_pandas(): records into DataFrames.
#include "pandas_frame.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "arguments.h"
#include "cell_values.h"
#include "python_errors.h"
#include "text_cache.h"

namespace de4py {

namespace {

py::module_ ImportPandas(const char *caller) {
  try {
    return py::module_::import("pandas");
  } catch (py::error_already_set &error) {
    if (!error.matches(PyExc_ImportError)) throw;
    PyErr_SetString(PyExc_ImportError,
                    (std::string(caller) + " needs pandas, which is not installed "
                                           "(apt install python3-pandas, or pip install pandas)")
                        .c_str());
    throw py::error_already_set();
  }
}

constexpr int64_t kNat = std::numeric_limits<int64_t>::min();
constexpr int64_t kNanosPerSecond = 1000000000;
constexpr int64_t kNanosPerDay = 86400 * kNanosPerSecond;

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromEpoch(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned shifted = month > 2 ? month - 3 : month + 9;  // March is 0
  const unsigned dayOfYear = (153 * shifted + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// datetime64[ns] holds the dates from 1677-09-22 to 2262-04-11.
bool NanosecondDate(const CalendarDate &date, int64_t &nanos) {
  const int64_t days = DaysFromEpoch(date.year, date.month, date.day);
  if (days <= kNat / kNanosPerDay || days >= std::numeric_limits<int64_t>::max() / kNanosPerDay)
    return false;
  nanos = days * kNanosPerDay;
  return true;
}

}  // namespace

// The records of a frame, column by column: integers into an int64 array
// with a mask (pandas' nullable Int64), reals likewise (Float64), dates
// into datetime64[ns] and times into timedelta64[ns] (the time since
// midnight), with NaT for a missing value; everything else as objects.
// A text column is a date or time column when its first value is a date
// or a time (the typed values make a column all one or the other); it
// becomes a column of objects again should a value not fit.
class FrameBuilder {
 public:
  FrameBuilder(const DatabaseState &database, py::module_ pandas)
      : database_(database),
        pandas_(std::move(pandas)),
        maker_(database.fields.size()),
        columns_(database.fields.size()) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const std::string &type = database.fields[i].valueType;
      if (type == "int32")
        columns_[i].layout = Layout::Integers;
      else if (type == "boolean")
        columns_[i].layout = Layout::Booleans;
      else if (database.fields[i].reading.as == de4reader::ReadAs::Number ||
               database.fields[i].reading.as == de4reader::ReadAs::Zero)
        columns_[i].layout = Layout::Reals;
    }
  }

  std::size_t rows() const { return rows_; }

  // Records [from, to) of `block`.
  void Add(const RecordBlock &block, std::size_t from, std::size_t to) {
    const std::size_t width = columns_.size();
    for (std::size_t r = from; r < to; ++r) {
      const Cell *cells = block.cells.data() + r * width;
      for (std::size_t i = 0; i < width; ++i) AddCell(columns_[i], block, cells[i], i);
    }
    rows_ += to - from;
  }

  // The frame of the records added since the last one.
  py::object Frame() {
    py::dict data;
    const auto count = static_cast<py::ssize_t>(rows_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      data[NameOf(database_.options, database_.fields[i].columnName)] = ColumnValues(columns_[i],
                                                                                     count);
      columns_[i].Clear();
    }
    rows_ = 0;
    // The arrays are this frame's alone: no copy into consolidated blocks.
    return pandas_.attr("DataFrame")(data, py::arg("copy") = false);
  }

 private:
  enum class Layout { Integers, Reals, Booleans, Unseen, Dates, Times, Objects };
  struct Column {
    Layout layout = Layout::Unseen;
    std::vector<int64_t> integers;  // Integers, Booleans; Dates and Times in nanoseconds
    std::vector<double> reals;
    std::vector<uint8_t> missing;
    // New references, handed to the column's array at the end.
    std::vector<PyObject *> objects;
    std::size_t unseen = 0;  // Unseen: the missing values so far
    Column() = default;
    Column(Column &&) = default;
    Column(const Column &) = delete;
    Column &operator=(const Column &) = delete;
    ~Column() { ReleaseObjects(); }
    void ReleaseObjects() {
      for (PyObject *object : objects) Py_XDECREF(object);
      objects.clear();
    }
    void Clear() {
      if (layout == Layout::Objects || layout == Layout::Dates || layout == Layout::Times ||
          layout == Layout::Unseen)
        layout = Layout::Unseen;
      integers.clear();
      reals.clear();
      missing.clear();
      ReleaseObjects();
      unseen = 0;
    }
  };

  void AddCell(Column &column, const RecordBlock &block, const Cell &cell, std::size_t i) {
    switch (column.layout) {
      case Layout::Integers:
        column.missing.push_back(cell.kind != Cell::Kind::Integer);
        column.integers.push_back(cell.kind == Cell::Kind::Integer ? cell.integer : 0);
        return;
      case Layout::Reals:
        column.missing.push_back(cell.kind != Cell::Kind::Real);
        column.reals.push_back(cell.kind == Cell::Kind::Real ? cell.real : 0.0);
        return;
      case Layout::Booleans:  // never missing: the reader's own column
        column.integers.push_back(cell.integer);
        return;
      case Layout::Unseen:
        if (cell.kind == Cell::Kind::Null) {
          ++column.unseen;
          return;
        }
        column.layout = cell.kind == Cell::Kind::Date   ? Layout::Dates
                        : cell.kind == Cell::Kind::Time ? Layout::Times
                                                        : Layout::Objects;
        if (column.layout == Layout::Objects) {
          for (std::size_t n = 0; n < column.unseen; ++n) column.objects.push_back(NewNone());
        } else {
          column.integers.assign(column.unseen, kNat);
        }
        column.unseen = 0;
        AddCell(column, block, cell, i);
        return;
      case Layout::Dates: {
        int64_t nanos = 0;
        if (cell.kind == Cell::Kind::Null) {
          column.integers.push_back(kNat);
        } else if (cell.kind == Cell::Kind::Date && NanosecondDate(cell.date, nanos)) {
          column.integers.push_back(nanos);
        } else {
          ToObjects(column);
          AddCell(column, block, cell, i);
        }
        return;
      }
      case Layout::Times:
        if (cell.kind == Cell::Kind::Null) {
          column.integers.push_back(kNat);
        } else if (cell.kind == Cell::Kind::Time) {
          column.integers.push_back(
              (cell.time.hour * 3600 + cell.time.minute * 60 + cell.time.second) * kNanosPerSecond);
        } else {
          ToObjects(column);
          AddCell(column, block, cell, i);
        }
        return;
      case Layout::Objects:
        column.objects.push_back(Steal(maker_.Make(block, cell, i)).release().ptr());
        return;
    }
  }

  static PyObject *NewNone() {
    Py_INCREF(Py_None);
    return Py_None;
  }

  // A date or time column whose values are not all dates or times: the
  // ones so far as datetime.date or datetime.time.
  void ToObjects(Column &column) {
    const bool dates = column.layout == Layout::Dates;
    for (int64_t nanos : column.integers) {
      if (nanos == kNat) {
        column.objects.push_back(NewNone());
        continue;
      }
      PyObject *value = nullptr;
      if (dates) {
        py::object stamp = pandas_.attr("Timestamp")(nanos);
        value = Steal(PyObject_CallMethod(stamp.ptr(), "date", nullptr)).release().ptr();
      } else {
        const int64_t seconds = nanos / kNanosPerSecond;
        value = py::module_::import("datetime")
                    .attr("time")(seconds / 3600, seconds / 60 % 60, seconds % 60)
                    .release()
                    .ptr();
      }
      column.objects.push_back(value);
    }
    column.integers.clear();
    column.layout = Layout::Objects;
  }

  py::object ColumnValues(Column &column, py::ssize_t count) {
    switch (column.layout) {
      case Layout::Unseen:
        for (std::size_t n = 0; n < column.unseen; ++n) column.objects.push_back(NewNone());
        [[fallthrough]];
      case Layout::Objects: {
        py::array objects(py::dtype("O"), std::vector<py::ssize_t>{count});
        // The array takes the column's references over.
        auto **slots = static_cast<PyObject **>(objects.mutable_data());
        for (py::ssize_t r = 0; r < count; ++r) {
          Py_XDECREF(slots[r]);
          slots[r] = std::exchange(column.objects[static_cast<std::size_t>(r)], nullptr);
        }
        return objects;
      }
      case Layout::Dates:
      case Layout::Times: {
        py::array stamps(py::dtype(column.layout == Layout::Dates ? "M8[ns]" : "m8[ns]"),
                         std::vector<py::ssize_t>{count});
        std::copy(column.integers.begin(), column.integers.end(),
                  static_cast<int64_t *>(stamps.mutable_data()));
        return stamps;
      }
      case Layout::Booleans: {
        py::array_t<bool> flags(count);
        std::transform(column.integers.begin(), column.integers.end(), flags.mutable_data(),
                       [](int64_t flag) { return flag != 0; });
        return flags;
      }
      case Layout::Integers:
      case Layout::Reals: break;
    }
    py::array_t<bool> mask(count);
    std::copy(column.missing.begin(), column.missing.end(), mask.mutable_data());
    if (column.layout == Layout::Integers) {
      py::array_t<int64_t> numbers(count);
      std::copy(column.integers.begin(), column.integers.end(), numbers.mutable_data());
      return pandas_.attr("arrays").attr("IntegerArray")(numbers, mask);
    }
    py::array_t<double> numbers(count);
    std::copy(column.reals.begin(), column.reals.end(), numbers.mutable_data());
    return pandas_.attr("arrays").attr("FloatingArray")(numbers, mask);
  }

  const DatabaseState &database_;
  py::module_ pandas_;
  ValueMaker maker_;
  std::vector<Column> columns_;
  std::size_t rows_ = 0;
};

namespace {

// Warns of the notices of `block` that come before its record `index`.
void WarnUpTo(const std::string &path, const RecordBlock &block, std::size_t index,
              std::size_t &warned) {
  while (warned < block.notices.size() && block.notices[warned].beforeRecord <= index)
    Warn(path, block.notices[warned++]);
}

// Adds the records of `block` from `position` on, up to `most` of them, to
// the frame, each notice told before the record it came before; counts
// them in db.info.  The notices after the last record are told once the
// block is used up.
void TakeRecords(DatabaseState &database, FrameBuilder &builder, const RecordBlock &block,
                 std::size_t &position, std::size_t &warned, std::size_t most) {
  const std::size_t last = std::min(block.records, position + most);
  while (position < last) {
    WarnUpTo(database.path, block, position, warned);
    std::size_t end = last;
    if (warned < block.notices.size())
      end = std::min(end, std::max(position + 1, block.notices[warned].beforeRecord));
    builder.Add(block, position, end);
    database.info.records += end - position;
    position = end;
  }
  if (position == block.records) WarnUpTo(database.path, block, block.records, warned);
}

}  // namespace

py::object Database::ToPandas() {
  state_->CheckOpen();
  FrameBuilder builder(*state_, ImportPandas("to_pandas()"));
  std::unique_ptr<BlockReader> reader = state_->NewReader();
  // Whatever ends the call before the read's end (Python code of pandas
  // may raise KeyboardInterrupt too) ended the read.
  struct LeftOnExit {
    DatabaseState &state;
    uint64_t read;
    ~LeftOnExit() { state.Left(read); }
  } leftOnExit{*state_, state_->reads};
  RecordBlock block;
  for (;;) {
    // Ctrl-C ends a long read between two blocks.
    if (PyErr_CheckSignals() != 0) {
      state_->Cancelled();
      throw py::error_already_set();
    }
    ReadBlockUnlocked(*state_, *reader, block);
    std::size_t position = 0;
    std::size_t warned = 0;
    TakeRecords(*state_, builder, block, position, warned, block.records);
    if (reader->finished()) break;
  }
  state_->Ended(*reader);
  py::object frame = builder.Frame();
  if (const std::optional<ReadStop> &stop = reader->stop()) RaiseStop(state_->path, *stop, frame);
  return frame;
}

FrameIterator::FrameIterator(std::shared_ptr<DatabaseState> database, std::size_t chunksize)
    : database_(std::move(database)), chunksize_(chunksize) {
  builder_ = std::make_unique<FrameBuilder>(*database_, ImportPandas("iter_pandas()"));
  reader_ = database_->NewReader();
  read_ = database_->reads;
}

FrameIterator::~FrameIterator() {
  if (!done_) database_->Left(read_);
}

py::object FrameIterator::Next() {
  database_->CheckOpen();
  if (busy_) throw py::value_error("the iterator is already being read by another thread");
  if (done_) throw py::stop_iteration();
  for (;;) {
    TakeRecords(*database_, *builder_, block_, position_, warned_, chunksize_ - builder_->rows());
    if (builder_->rows() == chunksize_) return builder_->Frame();
    if (reader_->finished()) break;
    if (PyErr_CheckSignals() != 0) {
      database_->Cancelled();
      throw py::error_already_set();
    }
    ReadBlockUnlocked(*database_, *reader_, block_, &busy_);
    position_ = 0;
    warned_ = 0;
  }
  done_ = true;
  database_->Ended(*reader_);
  if (const std::optional<ReadStop> &stop = reader_->stop()) {
    py::object frame = builder_->Frame();
    RaiseStop(database_->path, *stop, frame);
  }
  if (builder_->rows() == 0) throw py::stop_iteration();
  return builder_->Frame();
}

py::object Database::IterPandas(const py::object &chunksize) {
  state_->CheckOpen();
  const uint64_t size = CountArgument(chunksize, "chunksize", 1);
  return py::cast(std::make_unique<FrameIterator>(state_, static_cast<std::size_t>(size)));
}

}  // namespace de4py
