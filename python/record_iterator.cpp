/*
 * Hands out a database's records one at a time from blocks read ahead. Next() tells the notices
 * due, returns a record of the current block or, once the block is used up, reads another and
 * tries again. Python normally reaches it through NextFromSlot(), which turns C++ exceptions into
 * what a type slot may return.
 */
#include "record_iterator.h"

#include <cxxabi.h>

#include <optional>

#include "cell_values.h"
#include "interpreter_lock.h"
#include "python_errors.h"

namespace de4py {

RecordIterator::RecordIterator(std::shared_ptr<DatabaseState> database, Shape shape)
    : database_(std::move(database)),
      shape_(shape),
      reader_(database_->NewReader()),
      read_(database_->reads),
      values_(database_->fields.size()) {
  // The keys are made once and shared by the dicts of all records.
  if (shape_ == Shape::Dict) {
    for (const FieldInfo &field : database_->fields)
      keys_.push_back(NameOf(database_->options, field.columnName));
  }
}

RecordIterator::~RecordIterator() {
  // An iterator dropped before its end reports this itself; after the end, Ended() has already
  // been called.
  if (!done_) database_->Left(read_);
}

py::object RecordIterator::Next() {
  database_->CheckOpen();
  if (busy_) throw py::value_error("the iterator is already being read by another thread");
  for (;;) {
    // Runs before the check for records, so a notice behind the last one is told too: with 3
    // records, one with beforeRecord 3 comes when position_ reaches 3.
    WarnUpTo(position_);
    if (position_ < block_.records) break;
    if (done_) throw py::stop_iteration();
    // Ctrl-C ends list(db) too, which runs no Python code between records.
    if (PyErr_CheckSignals() != 0) {
      database_->Cancelled();
      throw py::error_already_set();
    }
    if (reader_->finished()) {
      // Set before anything is thrown, so ReadStopped is raised once and later calls get
      // StopIteration.
      done_ = true;
      database_->Ended(*reader_);
      if (const std::optional<ReadStop> &stop = reader_->stop())
        RaiseStop(database_->path, *stop, {});
      throw py::stop_iteration();
    }
    ReadBlockUnlocked(*database_, *reader_, block_, &busy_);
    position_ = 0;
    warned_ = 0;
  }
  const std::size_t width = database_->fields.size();
  const Cell *cells = block_.cells.data() + position_ * width;
  // Stepped past before its values are made, so a record whose conversion fails is not tried
  // again.
  ++position_;
  ++database_->info.records;
  if (shape_ == Shape::Tuple) {
    py::object record = Steal(PyTuple_New(static_cast<Py_ssize_t>(width)));
    // PyTuple_SET_ITEM steals the reference, hence the release(); PyDict_SetItem below takes its
    // own.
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

namespace {

// What a binding does around Next(): the ModuleCall, StopIteration as the
// end (no exception set), and every other exception as the module's
// translators tell it.
PyObject *NextFromSlot(PyObject *self) {
  try {
    auto *instance = reinterpret_cast<py::detail::instance *>(self);
    py::detail::value_and_holder held = instance->get_value_and_holder();
    if (!held.holder_constructed()) {
      PyErr_SetString(PyExc_TypeError, "the iterator was not made by a Database");
      return nullptr;
    }
    ModuleCall call;
    return held.value_ptr<RecordIterator>()->Next().release().ptr();
  } catch (abi::__forced_unwind &) {
    // Thread cancellation unwinds with this exception, and glibc aborts the process if a handler
    // swallows it.
    throw;
  } catch (py::stop_iteration &) {
    return nullptr;
  } catch (py::error_already_set &error) {
    error.restore();
    return nullptr;
  } catch (...) {
    // Local translators come first, then the global ones; the value_error of a busy iterator
    // becomes a ValueError here.
    if (py::detail::apply_exception_translators(
            py::detail::get_local_internals().registered_exception_translators) ||
        py::detail::apply_exception_translators(
            py::detail::get_internals().registered_exception_translators))
      return nullptr;
    PyErr_SetString(PyExc_SystemError, "an exception escaped the record iterator");
    return nullptr;
  }
}

}  // namespace

void RecordIterator::ServeNextFromSlot(py::handle type) {
  auto *object = reinterpret_cast<PyTypeObject *>(type.ptr());
  // Assigning __next__ later would make CPython replace this slot.
  object->tp_iternext = &NextFromSlot;
  PyType_Modified(object);
}

void RecordIterator::WarnUpTo(std::size_t index) {
  // Relies on notices being in record order. The count advances before Warn() runs, so a notice
  // raised as an error is not repeated.
  while (warned_ < block_.notices.size() && block_.notices[warned_].beforeRecord <= index)
    Warn(database_->path, block_.notices[warned_++]);
}

}  // namespace de4py
