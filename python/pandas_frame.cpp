// Database.to_pandas(): every record into one DataFrame.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "database.h"
#include "python_errors.h"
#include "text_cache.h"

namespace de4py {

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

  std::unique_ptr<BlockReader> reader = state_->NewReader();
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

}  // namespace de4py
