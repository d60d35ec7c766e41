// The Python Database that open() returns: its path, options and field
// list, and the readers it starts, each on a thread of its own.
#ifndef DE4_PYTHON_DATABASE_H
#define DE4_PYTHON_DATABASE_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "block_reader.h"
#include "record_block.h"

namespace py = pybind11;

namespace de4py {

// Records per block: large enough that handing a block over and taking
// the interpreter's lock again vanish in the reading, small enough that a
// block stays in the cache.
constexpr std::size_t kBlockRecords = 256;

// The Field named tuple, made at import.
extern py::handle fieldTupleType;

// What a Database and its iterators share: an iterator outlives close().
struct DatabaseState {
  std::string path;
  OpenOptions options;
  std::vector<FieldInfo> fields;
  bool closed = false;
  // The reader that open() made, for the first read, so that opening and
  // reading once open the files once.
  std::unique_ptr<BlockReader> spare;

  void CheckOpen() const {
    if (closed) throw py::value_error("the database " + path + " is closed");
  }

  // The spare reader, or a new one reading from the start.
  std::unique_ptr<BlockReader> NewReader();
};

// Reads one block with the interpreter's lock released; a failure of the
// reader becomes de4filter.Error.
void ReadBlockUnlocked(BlockReader &reader, RecordBlock &block);

class RecordIterator;

class Database {
 public:
  explicit Database(std::shared_ptr<DatabaseState> state);

  py::list fields() const {
    state_->CheckOpen();
    return fields_;
  }
  const std::string &path() const { return state_->path; }
  const std::string &encoding() const { return state_->options.encoding; }
  bool closed() const { return state_->closed; }

  // Each record as a tuple, or as a dict keyed by column name.
  std::unique_ptr<RecordIterator> Iterate();
  std::unique_ptr<RecordIterator> Dicts();

  void Close();


  void ToSqlite(const py::handle &outPath, const py::handle &table, const py::handle &replace);
  // In pandas_frame.cpp.
  py::object ToPandas();

 private:
  std::shared_ptr<DatabaseState> state_;
  py::list fields_;
};

// open(): checks the arguments, opens the document and takes its fields.
Database Open(const py::handle &path, const py::handle &encoding, const py::handle &dates,
              const py::handle &dateOrder, const py::handle &centuryPivot,
              const py::handle &numbers, const py::handle &skipDamaged,
              const py::handle &data, const py::handle &trim, const py::handle &blankNull,
              const py::handle &types, const py::handle &names);

}  // namespace de4py

#endif
