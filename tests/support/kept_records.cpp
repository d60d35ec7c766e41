/*
 * Copies each RecordView into values that own their text and bytes, and passes the same calls on
 * to the wrapped writer. An Error thrown in the writer's Begin sets refused, which holds back its
 * later Record and End while the copying goes on.
 */
#include "support/kept_records.h"

#include <utility>

#include "reader/reader_error.h"

namespace de4test {

using de4reader::ValueKind;

namespace {

std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string out(2 * bytes.size(), '\0');
  de4reader::WriteHex(bytes, out.data());
  return out;
}

}  // namespace

KeptRecord Keep(const de4reader::RecordView &view) {
  KeptRecord kept;
  kept.reserve(view.values.size());
  for (const de4reader::ValueView &value : view.values) {
    Value v;
    v.kind = value.kind;
    v.integer = value.integer;
    v.real = value.real;
    if (value.kind == ValueKind::Bytes) {
      v.bytes.assign(value.bytes.begin(), value.bytes.end());
      v.text = Hex(v.bytes);
    } else if (value.kind != ValueKind::Null) {
      v.text.assign(value.text);
    }
    kept.push_back(std::move(v));
  }
  return kept;
}

// The result refers to value or to scratch, so both must outlive it, and a second integer written
// through the same scratch overwrites the first.
const std::string &Written(const Value &value, std::string &scratch) {
  if (value.kind == ValueKind::Integer) {
    scratch = std::to_string(value.integer);
    return scratch;
  }
  return value.text;
}

void Capture::Begin(const de4reader::DocumentInfo &document) {
  info = document;
  try {
    writer_.Begin(document);
  } catch (const de4reader::Error &error) {
    refused = true;
    why = error.what();
  }
}

// The writer's own answer is dropped, so it cannot stop the read.
bool Capture::Record(const de4reader::RecordView &view) {
  if (shared == nullptr) records.push_back(Keep(view));
  if (!refused) writer_.Record(view);
  return true;
}

void Capture::End(const de4reader::ReadOutcome &outcome) {
  if (!refused) writer_.End(outcome);
}

}  // namespace de4test
