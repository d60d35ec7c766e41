// `tsv`: one record a line, tab-separated, with a header line.  Tab, line
// feed, carriage return and backslash in a text are written as \t, \n, \r
// and \\; a missing value is \N.
#ifndef DE4_WRITERS_TSV_WRITER_H
#define DE4_WRITERS_TSV_WRITER_H

#include "byte_sink.h"
#include "plain_text.h"
#include "reader/records.h"

namespace de4writers {

class TsvWriter : public de4reader::RecordSink {
 public:
  TsvWriter(ByteSink &out, bool header) : out_(out), header_(header) {}
  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &) override { out_.Flush(); }

 private:
  void Text(std::string_view text);
  ByteSink &out_;
  PlainText plain_{'\t', '\n', '\r', '\\'};  // the characters escaped
  bool header_;
};

}  // namespace de4writers

#endif
