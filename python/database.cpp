#include "database.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "arguments.h"
#include "file_paths.h"
#include "interpreter_lock.h"
#include "open_keywords.h"
#include "cell_values.h"
#include "python_errors.h"
#include "reader/read_end.h"
#include "record_iterator.h"

namespace de4py {

py::handle fieldTupleType;

std::unique_ptr<BlockReader> DatabaseState::NewReader() {
  ++reads;
  info.records = 0;
  info.deleted.reset();
  info.ended.reset();
  if (spare) return std::move(spare);
  std::unique_ptr<BlockReader> reader;
  try {
    RunUnlocked([&] { reader = std::make_unique<BlockReader>(path, options); });
  } catch (const OpenFailure &failure) {
    RaiseOpenFailure(failure);
  }
  return reader;
}

void DatabaseState::Ended(const BlockReader &reader) {
  if (const std::optional<ReadSummary> &end = reader.end()) {
    // A negative count means that it cannot be told: `deleted` then stays None, as NewReader left
    // it.
    if (end->deleted >= 0) info.deleted = end->deleted;
    info.ended = end->ended;
  } else {
    info.ended = "read_error";
  }
}

void DatabaseState::Cancelled() {
  info.deleted.reset();
  info.ended = de4reader::ReadEndName(de4reader::ReadEnd::Cancelled);
}

Database::Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {
  py::list fields;
  for (const FieldInfo &field : state_->fields)
    fields.append(fieldTupleType(NameOf(state_->options, field.name), field.displayWidth,
                                 field.valueType, field.precision, field.readAs));
  fields_ = fields;
}

std::unique_ptr<RecordIterator> Database::Iterate() {
  state_->CheckOpen();
  return std::make_unique<RecordIterator>(state_, RecordIterator::Shape::Tuple);
}
std::unique_ptr<RecordIterator> Database::Dicts() {
  state_->CheckOpen();
  return std::make_unique<RecordIterator>(state_, RecordIterator::Shape::Dict);
}

void Database::Close() {
  state_->closed = true;
  state_->spare.reset();
}

namespace {

// Runs `work` on a thread of its own and waits for it; Ctrl-C sets the
// flag it is given, waits for its end and raises KeyboardInterrupt.  What
// `work` threw, else null.
std::exception_ptr OnAThreadInterruptibly(
    const std::function<void(const std::atomic<bool> &cancel)> &work) {
  std::atomic<bool> cancel{false};
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work(cancel);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  });
  WaitInterruptibly(
      [&] {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kSignalCheckEvery, [&] { return done; });
      },
      [&] {
        cancel = true;
        worker.join();
      });
  worker.join();
  return failure;
}


// Writes the whole database on a thread of its own (`work`, which ends
// soon once its flag is set); this one waits for it and looks for Ctrl-C
// in between, which calls the work off (a table rolled back, a workbook
// not written) before KeyboardInterrupt is raised.  Then the end of the
// read is told, and what the work threw is raised.
void WriteOnAThread(DatabaseState &state,
                    const std::function<SqliteResult(const std::atomic<bool> &cancel)> &work) {
  ++state.reads;
  SqliteResult result;
  auto tellEnd = [&] {
    state.info.records = result.end ? result.end->records : 0;
    state.info.deleted.reset();
    if (result.end && result.end->deleted >= 0) state.info.deleted = result.end->deleted;
    state.info.ended = result.end ? result.end->ended : "read_error";
  };
  std::exception_ptr failure;
  try {
    failure = OnAThreadInterruptibly([&](const std::atomic<bool> &cancel) {
      result = work(cancel);
    });
  } catch (...) {
    tellEnd();
    state.Cancelled();
    throw;
  }
  tellEnd();
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const OpenFailure &openFailure) {
      RaiseOpenFailure(openFailure);
    } catch (const std::exception &error) {
      Raise(errorTypes.error, error.what(), {{"path", PathObject(state.path)}});
    }
  }
  for (const Notice &notice : result.notices) Warn(state.path, notice);
  if (result.stop) RaiseStop(state.path, *result.stop, {});
}

}  // namespace

void Database::ToSqlite(const py::object &outPath, const py::object &table,
                        const py::object &replace) {
  state_->CheckOpen();
  std::string out = PathArgument(outPath, "path");
  std::string tableName = table.is_none() ? std::string() : StringArgument(table, "table");
  if (!table.is_none() && tableName.empty()) throw py::value_error("table must not be empty");
  bool replacing = BoolArgument(replace, "replace");
  // SQLite's texts are UTF-8: stored bytes of unknown meaning are no text.
  if (state_->options.encoding == de4reader::kRawEncoding)
    throw py::value_error(
        "to_sqlite() writes texts as UTF-8: open the database with "
        "its code page, not encoding='raw'");
  WriteOnAThread(*state_, [&](const std::atomic<bool> &cancel) {
    return BlockReader::ToSqlite(state_->path, state_->options, out, tableName, replacing, cancel);
  });
}

void ReadBlockUnlocked(DatabaseState &database, BlockReader &reader, RecordBlock &block,
                       bool *busy) {
  std::string failure;
  if (busy != nullptr) *busy = true;
  try {
    // Ctrl-C between two waits raises here; the read itself goes on until
    // its owner drops the reader.
    WaitInterruptibly(
        [&] {
          try {
            return reader.ReadBlock(block, kBlockRecords, kSignalCheckEvery);
          } catch (const std::exception &error) {
            failure = error.what();
            return true;
          }
        },
        [] {});
  } catch (...) {
    if (busy != nullptr) *busy = false;
    if (reader.finished())
      database.Ended(reader);
    else
      database.Cancelled();
    throw;
  }
  if (busy != nullptr) *busy = false;
  if (failure.empty()) return;
  if (reader.finished()) database.Ended(reader);
  Raise(errorTypes.error, failure, {});
}


void Database::ToXlsx(const py::object &outPath) {
  state_->CheckOpen();
  std::string out = PathArgument(outPath, "path");
  if (state_->options.encoding == de4reader::kRawEncoding)
    throw py::value_error(
        "to_xlsx() writes texts as UTF-8: open the database with "
        "its code page, not encoding='raw'");
  // Ctrl-C calls the work off, and the workbook is not written.
  WriteOnAThread(*state_, [&](const std::atomic<bool> &cancel) {
    return BlockReader::ToXlsx(state_->path, state_->options, out, cancel);
  });
}

Database Open(const py::args &positional, const py::kwargs &keywords) {
  auto state = std::make_shared<DatabaseState>();
  OpenRequest request = OpenRequestFrom(positional, keywords);
  state->path = std::move(request.path);
  state->options = std::move(request.options);
  // The ranking of the code pages and the survey, in one read that
  // Ctrl-C calls off.
  OnAThreadInterruptibly([&](const std::atomic<bool> &cancel) {
    ReadFirst(state->path, state->options, cancel);
  });
  std::string invalid;
  try {
    RunUnlocked([&] {
      try {
        state->spare = std::make_unique<BlockReader>(state->path, state->options);
      } catch (const std::invalid_argument &error) {
        invalid = error.what();
      }
    });
  } catch (const OpenFailure &failure) {
    RaiseOpenFailure(failure);
  }
  if (!invalid.empty()) throw py::value_error(Readable(invalid));
  // The survey, on a thread of its own: Ctrl-C calls it off.  It reads
  // nothing again when the first read made it.
  BlockReader &reader = *state->spare;
  if (std::exception_ptr failure = OnAThreadInterruptibly([&](const std::atomic<bool> &cancel) {
        reader.Survey(cancel);
      })) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception &error) {
      Raise(errorTypes.error, error.what(), {{"path", PathObject(state->path)}});
    }
  }
  // Every later read (and to_sqlite) reads the columns as this survey
  // decided, without another.
  state->options.pipeline.readings = reader.readings();
  state->options.pipeline.survey.reset();
  state->fields = state->spare->fields();
  // "auto" is settled once: every later read uses the encoding it chose.
  state->options.encoding = state->spare->encoding();
  state->info.dataPath = state->spare->dataFile();
  state->info.encoding = state->options.encoding;
  return Database(state);
}

}  // namespace de4py
