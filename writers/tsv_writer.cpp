/*
 * Puts each record out as one line as it comes, holding no rows. Field names are escaped by Text;
 * text values go there only when plain_ has not written them itself.
 */
#include "tsv_writer.h"

namespace de4writers {

using de4reader::ValueKind;

void TsvWriter::Text(std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char *escape = nullptr;
    switch (text[i]) {
      case '\t': escape = "\\t"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\\': escape = "\\\\"; break;
      // Continues the loop over the text, not the switch: an ordinary byte just lengthens the run
      // that begins at start. For a, tab, b the run "a" is put, then the escape, and "b" follows
      // after the loop.
      default: continue;
    }
    out_.Put(text.substr(start, i - start));
    out_.Put(escape);
    start = i + 1;
  }
  out_.Put(text.substr(start));
}

void TsvWriter::Begin(const de4reader::DocumentInfo &info) {
  if (!header_) return;
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (i > 0) out_.Put('\t');
    Text(info.fields[i].name);
  }
  out_.Put('\n');
}

bool TsvWriter::Record(const de4reader::RecordView &record) {
  bool first = true;
  for (const de4reader::ValueView &value : record.values) {
    if (!first) out_.Put('\t');
    first = false;
    switch (value.kind) {
      // Stays distinct from a text of the same two characters, whose backslash Text doubles.
      case ValueKind::Null: out_.Put("\\N"); break;
      case ValueKind::Integer:
      case ValueKind::Boolean:
        out_.PutInteger(value.integer);
        break;  // 1 and 0
      // PostgreSQL's text format for bytea: \x and the hex digits, its
      // backslash doubled as every backslash is.
      case ValueKind::Bytes:
        out_.Put("\\\\x");
        out_.PutHex(value.bytes);
        break;
      case ValueKind::Text:
      default:
        if (!plain_.WriteShort(out_, value.text)) Text(value.text);
        break;
    }
  }
  out_.Put('\n');
  return true;
}

}  // namespace de4writers
