// `json`: an array of one object per record, keyed by the column names; or
// JSON Lines, one object a line.  A missing value is null, stored bytes are
// their hex digits.
#ifndef DE4_WRITERS_JSON_WRITER_H
#define DE4_WRITERS_JSON_WRITER_H

#include <string>
#include <vector>

#include "byte_sink.h"
#include "reader/records.h"

namespace de4writers {

// `text` as a JSON string, quotes included.  `text` must be UTF-8.
void PutJsonString(ByteSink &out, std::string_view text);

class JsonWriter : public de4reader::RecordSink {
 public:
  JsonWriter(ByteSink &out, bool lines) : out_(out), lines_(lines) {}
  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &) override;

 private:
  ByteSink &out_;
  bool lines_;
  std::vector<std::string> keys_;  // `"name": `, ready to write
  bool any_ = false;
};

}  // namespace de4writers

#endif
