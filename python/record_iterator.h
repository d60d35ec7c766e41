// The iterator over a Database's records, as tuples or as dicts: it
// takes a block at a time from its reader and warns of each notice before
// the record it came before.
#ifndef DE4_PYTHON_RECORD_ITERATOR_H
#define DE4_PYTHON_RECORD_ITERATOR_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "block_reader.h"
#include "database.h"
#include "record_block.h"
#include "text_cache.h"

namespace py = pybind11;

namespace de4py {

class RecordIterator {
 public:
  enum class Shape { Tuple, Dict };

  RecordIterator(std::shared_ptr<DatabaseState> database, Shape shape);
  ~RecordIterator();
  RecordIterator(const RecordIterator &) = delete;
  RecordIterator &operator=(const RecordIterator &) = delete;

  // The next record; StopIteration at the end, ReadStopped when reading
  // ended early.
  py::object Next();

  // Makes next() on the iterators of `type` call Next() straight from the
  // type's slot, without the binding's look-up of its arguments, which
  // would cost more than the tuple it returns.  Called once the methods
  // are bound: __next__ stays as bound.
  static void ServeNextFromSlot(py::handle type);

 private:
  // Warns of each record passed over before the record at `index`.
  void WarnUpTo(std::size_t index);

  std::shared_ptr<DatabaseState> database_;
  Shape shape_;
  std::unique_ptr<BlockReader> reader_;
  uint64_t read_;  // the database's read number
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

}  // namespace de4py

#endif
