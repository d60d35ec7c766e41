// `info`: what de4 learnt of a document by reading it through: the format,
// the data file, the fields, the records delivered and passed over, and
// where and why reading ended.
#ifndef DE4_WRITERS_INFO_WRITER_H
#define DE4_WRITERS_INFO_WRITER_H

#include "byte_sink.h"
#include "reader/records.h"

namespace de4writers {

// Takes the records and keeps nothing of them; End writes the report.
class InfoWriter : public de4reader::RecordSink {
 public:
  explicit InfoWriter(ByteSink &out) : out_(out) {}
  void Begin(const de4reader::DocumentInfo &info) override { info_ = info; }
  bool Record(const de4reader::RecordView &) override { return true; }
  void End(const de4reader::ReadOutcome &outcome) override;

 private:
  ByteSink &out_;
  de4reader::DocumentInfo info_;
};

}  // namespace de4writers

#endif
