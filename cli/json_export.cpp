/*
 * Writes the records as a JSON array, one object per line, with the unique names from ColumnNames
 * as keys. Keys and text values both pass through WriteString, which does the quoting and
 * escaping; integers and null are written bare.
 */
#include <cstdio>

#include "exports.h"

namespace de4cli {

namespace {
void WriteString(std::ostream &out, const std::string &text) {
  out << '"';
  for (char c : text) {
    // Compared as unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be
    // negative and count as below 0x20.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\b': out << "\\b"; break;
      case '\f': out << "\\f"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (u < 0x20) {
          char escaped[7];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out << escaped;
        } else {
          out << c;
        }
    }
  }
  out << '"';
}
}  // namespace

void WriteJson(const Document &document, std::ostream &out) {
  const std::vector<std::string> keys = ColumnNames(document.fields);
  if (document.records.empty()) {
    out << "[]\n";
    return;
  }
  out << "[\n";
  for (std::size_t r = 0; r < document.records.size(); ++r) {
    const Record &record = document.records[r];
    out << "  {";
    // A record shorter than the field list gives an object without the missing keys, and values
    // beyond the last key are dropped.
    for (std::size_t i = 0; i < record.size() && i < keys.size(); ++i) {
      if (i > 0) out << ", ";
      WriteString(out, keys[i]);
      out << ": ";
      const Value &value = record[i];
      switch (value.kind) {
        case Value::Kind::Null: out << "null"; break;
        case Value::Kind::Text: WriteString(out, value.text); break;
        case Value::Kind::Integer: out << value.integer; break;
        // What these bytes mean is not known: they stay as stored.
        case Value::Kind::Bytes: WriteString(out, HexOf(value.bytes)); break;
      }
    }
    out << (r + 1 < document.records.size() ? "},\n" : "}\n");
  }
  out << "]\n";
}

}  // namespace de4cli
