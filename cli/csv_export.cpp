#include "exports.h"

namespace de4cli {

namespace {
// RFC 4180: a field with a comma, a quote or a line break is quoted, its
// quotes doubled.  The empty text is quoted too, so that it differs from
// NULL, which is the empty unquoted field.
void WriteText(std::ostream &out, const std::string &text) {
  bool quote = text.empty() || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quote) {
    out << text;
    return;
  }
  out << '"';
  for (char c : text) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}
}  // namespace

void WriteCsv(const Document &document, std::ostream &out) {
  const char *separator = "";
  for (const Field &field : document.fields) {
    out << separator;
    WriteText(out, field.name);
    separator = ",";
  }
  out << "\r\n";
  for (const Record &record : document.records) {
    separator = "";
    for (const Value &value : record) {
      out << separator;
      separator = ",";
      switch (value.kind) {
        case Value::Kind::Null: break;
        case Value::Kind::Text: WriteText(out, value.text); break;
        case Value::Kind::Integer: out << value.integer; break;
        case Value::Kind::Bytes: out << HexOf(value.bytes); break;
      }
    }
    out << "\r\n";
  }
}

}  // namespace de4cli
