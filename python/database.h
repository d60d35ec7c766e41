// The Python Database that open() returns: its path, options and field
// list, and the readers it starts, each on a thread of its own.
#ifndef DE4_PYTHON_DATABASE_H
#define DE4_PYTHON_DATABASE_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "block_reader.h"
#include "file_paths.h"
#include "record_block.h"

namespace py = pybind11;

namespace de4py {

// Records per block: large enough that handing a block over and taking
// the interpreter's lock again vanish in the reading, small enough that a
// block stays in the cache.
constexpr std::size_t kBlockRecords = 256;

// The Field named tuple, made at import.
extern py::handle fieldTupleType;

// What db.info tells of the latest read: the records it delivered so far,
// the deleted records it passed over and how it ended (both None until it
// has ended; deleted stays None after Ctrl-C), the data file and the
// encoding.
struct ReadInfo {
  uint64_t records = 0;
  std::optional<int64_t> deleted;
  std::optional<std::string> ended;
  std::string dataPath;
  std::string encoding;
};

// What a Database and its iterators share: an iterator outlives close().
struct DatabaseState {
  std::string path;
  OpenOptions options;
  std::vector<FieldInfo> fields;
  bool closed = false;
  // The reader that open() made, for the first read, so that opening and
  // reading once open the files once.
  std::unique_ptr<BlockReader> spare;
  ReadInfo info;
  // The reads started so far; db.info tells of the last.
  uint64_t reads = 0;

  void CheckOpen() const {
    if (closed) throw py::value_error(Readable("the database " + path + " is closed"));
  }

  // The spare reader, or a new one reading from the start; the read it
  // starts is the one db.info tells of.
  std::unique_ptr<BlockReader> NewReader();
  // The read of `reader` has finished (a failure of the reader when it
  // tells no end).
  void Ended(const BlockReader &reader);
  // Ctrl-C (a signal handler that raised) ended the read before its end.
  void Cancelled();
  // Read number `read` was left before its end (an iterator dropped part
  // way, Ctrl-C in the caller's own loop, an error out of to_pandas()):
  // the caller ended it, unless a later read has started since.
  void Left(uint64_t read) {
    if (read == reads && !info.ended) Cancelled();
  }
};

// Reads one block of `database`'s read with the interpreter's lock
// released; a failure of the reader becomes de4filter.Error, and a read
// that has finished with it is marked as ended.  With `busy`, the flag is
// set for as long as the block is read: another thread's next() on the
// same iterator must not touch the block meanwhile.
void ReadBlockUnlocked(DatabaseState &database, BlockReader &reader, RecordBlock &block,
                       bool *busy = nullptr);

class RecordIterator;

class Database {
 public:
  explicit Database(std::shared_ptr<DatabaseState> state);

  py::list fields() const {
    state_->CheckOpen();
    return fields_;
  }
  const std::string &path() const { return state_->path; }
  ReadInfo info() const { return state_->info; }
  const std::string &encoding() const { return state_->options.encoding; }
  bool closed() const { return state_->closed; }

  // Each record as a tuple, or as a dict keyed by column name.
  std::unique_ptr<RecordIterator> Iterate();
  std::unique_ptr<RecordIterator> Dicts();

  void Close();


  void ToSqlite(const py::object &outPath, const py::object &table, const py::object &replace);
  void ToXlsx(const py::object &outPath);
  // In pandas_frame.cpp.
  py::object ToPandas();
  py::object IterPandas(const py::object &chunksize);

 private:
  std::shared_ptr<DatabaseState> state_;
  py::list fields_;
};

// open(): checks the arguments (open_keywords.h), opens the document and
// takes its fields.
Database Open(const py::args &positional, const py::kwargs &keywords);

}  // namespace de4py

#endif
