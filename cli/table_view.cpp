#include "exports.h"
#include "text_table.h"

namespace de4cli {

namespace {
// NULL and the empty text look different here too: NULL is the word, the
// empty text a pair of quotes.
std::string Cell(const Value &value) {
  switch (value.kind) {
    case Value::Kind::Null: return "NULL";
    case Value::Kind::Text: return value.text.empty() ? "\"\"" : Printable(value.text);
    case Value::Kind::Integer: return std::to_string(value.integer);
    case Value::Kind::Bytes: return HexOf(value.bytes);
  }
  return {};
}
}  // namespace

void WriteTableView(const Document &document, std::ostream &out) {
  TextTable table;
  for (const Field &field : document.fields) {
    table.headers.push_back(Printable(field.name));
    table.alignRight.push_back(field.type == ValueType::Integer);
  }
  for (const Record &record : document.records) {
    std::vector<std::string> row;
    for (const Value &value : record) row.push_back(Cell(value));
    table.rows.push_back(std::move(row));
  }
  table.Write(out);
}

}  // namespace de4cli
