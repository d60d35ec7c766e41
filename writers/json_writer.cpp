/*
 * Writes records as one JSON array or, with lines_ set, as one object to a line. Begin must run
 * first: it escapes the column names once into ready keys, which Record then pairs with the values
 * by position. any_ carries from record to record whether the array has been opened, and End
 * closes it to match and flushes.
 */
#include "json_writer.h"

#include "reader/column_names.h"

namespace de4writers {

using de4reader::ValueKind;

// Copies stretches that need no escape in one piece; `start` is the first byte not yet written.
// Bytes from 0x80 up pass unchanged, so UTF-8 stays as it is.
void PutJsonString(ByteSink &out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Put('"');
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto u = static_cast<unsigned char>(text[i]);
    if (u >= 0x20 && u != '"' && u != '\\') continue;
    out.Put(text.substr(start, i - start));
    start = i + 1;
    switch (u) {
      case '"': out.Put("\\\""); break;
      case '\\': out.Put("\\\\"); break;
      case '\b': out.Put("\\b"); break;
      case '\f': out.Put("\\f"); break;
      case '\n': out.Put("\\n"); break;
      case '\r': out.Put("\\r"); break;
      case '\t': out.Put("\\t"); break;
      default: {
        char escaped[6] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0x0F]};
        out.Put(std::string_view(escaped, sizeof escaped));
      }
    }
  }
  out.Put(text.substr(start));
  out.Put('"');
}

void JsonWriter::Begin(const de4reader::DocumentInfo &info) {
  keys_.clear();
  for (const std::string &name : de4reader::ColumnNames(info.fields)) {
    std::string key = "\"";
    for (char c : name) {
      auto u = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        key += '\\';
        key += c;
      } else if (u < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        key += "\\u00";
        key += kHex[u >> 4];
        key += kHex[u & 0x0F];
      } else {
        key += c;
      }
    }
    keys_.push_back(key + "\": ");
  }
}

bool JsonWriter::Record(const de4reader::RecordView &record) {
  if (lines_) {
    out_.Put('{');
  } else {
    out_.Put(any_ ? ",\n  {" : "[\n  {");
  }
  any_ = true;
  // Stops at the shorter list: a value without a key is not written.
  for (std::size_t i = 0; i < record.values.size() && i < keys_.size(); ++i) {
    if (i > 0) out_.Put(", ");
    out_.Put(keys_[i]);
    const de4reader::ValueView &value = record.values[i];
    switch (value.kind) {
      case ValueKind::Null: out_.Put("null"); break;
      case ValueKind::Integer: out_.PutInteger(value.integer); break;
      // What these bytes mean is not known: they stay as stored.
      case ValueKind::Bytes:
        out_.Put('"');
        out_.PutHex(value.bytes);
        out_.Put('"');
        break;
      // Finite: the typed sink keeps NaN and the infinities from JSON.
      case ValueKind::Real:
      case ValueKind::Boolean: out_.Put(value.text); break;  // true and false
      case ValueKind::Text:
      default: PutJsonString(out_, value.text); break;
    }
  }
  out_.Put(lines_ ? "}\n" : "}");
  return true;
}

void JsonWriter::End(const de4reader::ReadOutcome &) {
  // No records still gives a valid empty array; line output needs no closing.
  if (!lines_) out_.Put(any_ ? "\n]\n" : "[]\n");
  out_.Flush();
}

}  // namespace de4writers
