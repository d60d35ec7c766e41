/*
 * Prints a heading with the document's path, field count and encoding, then one table row per
 * field, in the order the document holds them.
 */
#include "exports.h"
#include "text_table.h"

namespace de4cli {

void WriteFieldList(const Document &document, std::ostream &out) {
  out << document.path << ": " << document.fields.size() << " field"
      << (document.fields.size() == 1 ? "" : "s") << ", encoding "
      << document.encoding
      << (document.encoding == "raw" ? " (names as stored)\n"
                                     : " (names converted to UTF-8)\n");
  TextTable table;
  // Headers, alignRight and the cells of a row pair up by position, so a new column has to be
  // added to all three.
  table.headers = {"#", "name", "width", "type", "precision"};
  table.alignRight = {true, false, true, false, true};
  for (std::size_t i = 0; i < document.fields.size(); ++i) {
    const Field &f = document.fields[i];
    table.rows.push_back({std::to_string(i + 1), Printable(f.name),
                          std::to_string(f.displayWidth), ValueTypeName(f.type),
                          std::to_string(f.precision)});
  }
  table.Write(out);
}

}  // namespace de4cli
