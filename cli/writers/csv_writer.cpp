#include "csv_writer.h"

namespace de4writers {

using de4reader::ValueKind;

// Quoted when it holds the delimiter, a quote or a line break, when it is
// empty, and when it reads like the text given for a missing value.
void CsvWriter::Text(std::string_view text) {
  bool quote = text.empty() || (!options_.nullText.empty() && text == options_.nullText);
  if (!quote) {
    for (char c : text) {
      if (c == options_.delimiter || c == '"' || c == '\r' || c == '\n') {
        quote = true;
        break;
      }
    }
  }
  if (!quote) {
    out_.Put(text);
    return;
  }
  out_.Put('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    out_.Put(text.substr(start, i + 1 - start));
    out_.Put('"');
    start = i + 1;
  }
  out_.Put(text.substr(start));
  out_.Put('"');
}

void CsvWriter::Begin(const de4reader::DocumentInfo &info) {
  if (!options_.header) return;
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (i > 0) out_.Put(options_.delimiter);
    Text(info.fields[i].name);
  }
  out_.Put("\r\n");
}

bool CsvWriter::Record(const de4reader::RecordView &record) {
  bool first = true;
  for (const de4reader::ValueView &value : record.values) {
    if (!first) out_.Put(options_.delimiter);
    first = false;
    switch (value.kind) {
      case ValueKind::Null: out_.Put(options_.nullText); break;
      case ValueKind::Integer: out_.PutInteger(value.integer); break;
      case ValueKind::Bytes: out_.PutHex(value.bytes); break;
      case ValueKind::Text:
      default: Text(value.text); break;
    }
  }
  out_.Put("\r\n");
  return true;
}

}  // namespace de4writers
