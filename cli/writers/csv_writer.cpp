#include "csv_writer.h"

namespace de4writers {

using de4reader::ValueKind;

CsvWriter::CsvWriter(Output &out, CsvOptions options)
    : out_(out), options_(std::move(options)) {
  special_.fill(false);
  for (char c : {options_.delimiter, '"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
}

// Quoted when it holds the delimiter, a quote or a line break, when it is
// empty, and when it reads like the text given for a missing value.
void CsvWriter::Text(std::string_view text) {
  bool quote = text.empty() || (!options_.nullText.empty() && text == options_.nullText);
  if (2 * text.size() + 2 > Output::kSize) {
    // Longer than any value the filter hands over: the plain way.
    for (char c : text) quote = quote || special_[static_cast<unsigned char>(c)];
    if (quote) out_.Put('"');
    for (char c : text) {
      if (quote && c == '"') out_.Put('"');
      out_.Put(c);
    }
    if (quote) out_.Put('"');
    return;
  }
  if (!quote) {
    // Copied as it is while looking for a character that needs quotes.
    char *start = out_.Reserve(text.size());
    char *at = start;
    for (char c : text) {
      if (special_[static_cast<unsigned char>(c)]) {
        quote = true;
        break;
      }
      *at++ = c;
    }
    if (!quote) {
      out_.Commit(at);
      return;
    }
  }
  char *at = out_.Reserve(2 * text.size() + 2);
  *at++ = '"';
  for (char c : text) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  out_.Commit(at);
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
