// What a writer was handed, kept past the sink's calls, for the output
// checks to hold its output against.
#ifndef DE4_TESTS_SUPPORT_KEPT_RECORDS_H
#define DE4_TESTS_SUPPORT_KEPT_RECORDS_H

#include <cstdint>
#include <string>
#include <vector>

#include "reader/records.h"

namespace de4test {

// A value as delivered, kept past the sink's call.
struct Value {
  de4reader::ValueKind kind = de4reader::ValueKind::Null;
  std::string text;  // texts; the hex digits of stored bytes
  int64_t integer = 0;
  double real = 0;
  std::vector<uint8_t> bytes;
};
using KeptRecord = std::vector<Value>;

KeptRecord Keep(const de4reader::RecordView &view);

// The text a value is written as in CSV and TSV, and as a JSON string.
const std::string &Written(const Value &value, std::string &scratch);

// What reaches one writer, kept past the sink's calls, on its way to the
// writer.  A writer that refuses the document in Begin gets nothing more.
class Capture : public de4reader::RecordSink {
 public:
  Capture(const char *captureName, de4reader::RecordSink &writer)
      : name(captureName), writer_(writer) {}
  void Begin(const de4reader::DocumentInfo &document) override;
  bool Record(const de4reader::RecordView &view) override;
  void End(const de4reader::ReadOutcome &outcome) override;
  bool writes(const de4reader::RecordSink &writer) const { return &writer == &writer_; }
  // What the writer was handed.
  const std::vector<KeptRecord> &kept() const { return shared != nullptr ? *shared : records; }
  // Without typed values every writer is handed the records as delivered:
  // one copy of them serves all.
  const std::vector<KeptRecord> *shared = nullptr;

  const char *name;
  bool refused = false;
  std::string why;
  de4reader::DocumentInfo info;
  std::vector<KeptRecord> records;

 private:
  de4reader::RecordSink &writer_;
};

}  // namespace de4test

#endif
