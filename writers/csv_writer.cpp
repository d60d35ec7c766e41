#include "csv_writer.h"

#include <cstring>

namespace de4writers {

using de4reader::ValueKind;

CsvWriter::CsvWriter(Output &out, CsvOptions options)
    : out_(out), options_(std::move(options)) {
  special_.fill(false);
  std::size_t i = 0;
  for (char c : {options_.delimiter, '"', '\r', '\n'}) {
    special_[static_cast<unsigned char>(c)] = true;
    spread_[i++] = 0x0101010101010101u * static_cast<unsigned char>(c);
  }
}

// Whether one of the eight bytes of `word` is a special character: a byte
// equal to c makes (word ^ c...) hold a zero byte.
bool CsvWriter::HasAny(uint64_t word) const {
  constexpr uint64_t kLow = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  uint64_t found = 0;
  for (uint64_t spread : spread_) {
    uint64_t v = word ^ spread;
    found |= (v - kLow) & ~v & kHigh;
  }
  return found != 0;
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
    // Copied as it is while looking for a character that needs quotes,
    // eight at a time as long as none is among them.
    char *at = out_.Reserve(text.size() + 8);
    const char *in = text.data();
    const char *end = in + text.size();
    while (end - in >= 8) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      if (HasAny(word)) break;
      std::memcpy(at, in, 8);
      in += 8;
      at += 8;
    }
    for (; in < end; ++in) {
      if (special_[static_cast<unsigned char>(*in)]) {
        quote = true;
        break;
      }
      *at++ = *in;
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
  if (options_.bom) out_.Put("\xEF\xBB\xBF");
  if (!options_.header) return;
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (i > 0) out_.Put(options_.delimiter);
    Text(info.fields[i].name);
  }
  out_.Put(options_.lineEnd);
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
  out_.Put(options_.lineEnd);
  return true;
}

}  // namespace de4writers
