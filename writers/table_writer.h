// `show`: the records as an aligned table.  Column widths come from the
// header and the first records (a bounded look-ahead); the table is then
// written as the records come.  A later value wider than its column is
// written whole, moving the rest of its line.  NULL is the word, the empty
// text a pair of quotes.
#ifndef DE4_WRITERS_TABLE_WRITER_H
#define DE4_WRITERS_TABLE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "byte_sink.h"
#include "reader/records.h"

namespace de4writers {

class TableWriter : public de4reader::RecordSink {
 public:
  // Up to `lookAheadRecords` records, and no more than `lookAheadBytes` of
  // their cells, are held to size the columns.
  explicit TableWriter(ByteSink &out, std::size_t lookAheadRecords = 256,
                       std::size_t lookAheadBytes = 1 << 20)
      : out_(out), lookAheadRecords_(lookAheadRecords), lookAheadBytes_(lookAheadBytes) {}
  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &) override;

 private:
  // The record's cells, one after the other in `cells_`, their ends in
  // `ends_` (appended).
  void Format(const de4reader::RecordView &record);
  void WriteLine(const std::string &cells, const uint32_t *ends);
  void StartStreaming();

  ByteSink &out_;
  std::size_t lookAheadRecords_;
  std::size_t lookAheadBytes_;
  std::vector<bool> alignRight_;
  std::vector<std::size_t> widths_;
  std::string header_;
  std::vector<uint32_t> headerEnds_;
  // Held records: their cells in one buffer, each cell's end.
  std::string cells_;
  std::vector<uint32_t> ends_;
  bool streaming_ = false;
};

}  // namespace de4writers

#endif
