// One scan of a de4 table: the form read afresh on a thread of its own,
// its rows handed over a block at a time through a short queue, so that
// what a scan holds stays the same whatever the size of the form.  The
// cursor takes the rows as SQLite steps; a cursor closed early (LIMIT)
// ends the read at its next record.
#ifndef DE4_SQLITE_EXTENSION_FORM_SCAN_H
#define DE4_SQLITE_EXTENSION_FORM_SCAN_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "reader/export_pipeline.h"

struct sqlite3_context;

namespace de4sqlite {

// What every scan of one table reads, as the table was made.
struct FormSource {
  std::string table;     // the virtual table's name
  std::string path;      // the definition file
  std::string encoding;  // the code page chosen when the table was made
  // With the readings the survey decided: no scan surveys again.
  de4reader::ExportOptions options;
  int64_t recordLength = 0;  // by the definition file; 0: not told
  std::size_t columns = 0;
};

class FormScan {
 public:
  // All the records, or with `slot` the record of that slot alone (from 1:
  // the record at (slot - 1) * recordLength).  Starts reading.
  FormScan(const FormSource &source, std::optional<int64_t> slot);
  ~FormScan();  // ends the read and waits for it
  FormScan(const FormScan &) = delete;
  FormScan &operator=(const FormScan &) = delete;

  // Steps to the next row; false with `error` set when the read failed
  // (the rows before the failure came first).
  bool Next(std::string &error);
  bool atEnd() const;
  // The row's slot number, from 1.
  int64_t rowid() const;
  // The row's value of `column` as SQLite's result.
  void Result(sqlite3_context *context, int column) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace de4sqlite

#endif
