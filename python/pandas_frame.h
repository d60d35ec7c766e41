// The records as pandas DataFrames: all of them at once (to_pandas()), or
// frames of a given number of records (iter_pandas()), which hold no more
// than one frame's records whatever the size of the file.
#ifndef DE4_PYTHON_PANDAS_FRAME_H
#define DE4_PYTHON_PANDAS_FRAME_H

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "block_reader.h"
#include "database.h"
#include "record_block.h"

namespace py = pybind11;

namespace de4py {

class FrameBuilder;

// The iterator that iter_pandas() returns.
class FrameIterator {
 public:
  FrameIterator(std::shared_ptr<DatabaseState> database, std::size_t chunksize);
  ~FrameIterator();

  // The next frame of up to chunksize records; StopIteration at the end,
  // ReadStopped (with the last frame as `frame`) when reading ended early.
  py::object Next();

 private:
  std::shared_ptr<DatabaseState> database_;
  std::size_t chunksize_;
  std::unique_ptr<BlockReader> reader_;
  uint64_t read_ = 0;  // the database's read number
  std::unique_ptr<FrameBuilder> builder_;
  RecordBlock block_;
  std::size_t position_ = 0;  // the next record of block_
  std::size_t warned_ = 0;    // the notices of block_ told so far
  bool busy_ = false;
  bool done_ = false;
};

}  // namespace de4py

#endif
