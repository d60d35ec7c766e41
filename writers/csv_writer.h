// `csv`: RFC 4180 with CRLF line ends and a header row of the field names.
// A missing value is the empty unquoted field (or --null's text); the empty
// text is "" so that the two stay apart.
#ifndef DE4_WRITERS_CSV_WRITER_H
#define DE4_WRITERS_CSV_WRITER_H

#include <array>
#include <cstdint>
#include <string>


#include "byte_sink.h"
#include "plain_text.h"
#include "reader/records.h"

namespace de4writers {

struct CsvOptions {
  char delimiter = ',';
  bool header = true;
  std::string nullText;  // what a missing value is written as
  bool bom = false;      // the UTF-8 byte order mark first
  std::string lineEnd = "\r\n";
};

class CsvWriter : public de4reader::RecordSink {
 public:
  CsvWriter(ByteSink &out, CsvOptions options);
  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &) override { out_.Flush(); }

 private:
  void Text(std::string_view text);
  // The sixteen bytes `low` then `high`, zero past `count`.
  bool HasSpecial(uint64_t low, uint64_t high, std::size_t count) const;

  ByteSink &out_;
  CsvOptions options_;
  std::array<uint64_t, 4> spread_;  // each special character in every byte
  std::array<bool, 256> special_;   // characters that make a text quoted
  PlainText plain_;                 // the delimiter, the quote and the line breaks
  char lineEnd_[8] = {};            // the line end's first bytes, zeros after
};

}  // namespace de4writers

#endif
