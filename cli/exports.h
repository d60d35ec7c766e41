// The outputs of de4's commands, one file each.
#ifndef DE4_CLI_EXPORTS_H
#define DE4_CLI_EXPORTS_H

#include <ostream>
#include <string>
#include <vector>

#include "document.h"

namespace de4cli {

// `fields`: name, display width, value type and precision of every field.
void WriteFieldList(const Document &document, std::ostream &out);
// `show`: the records as an aligned table.
void WriteTableView(const Document &document, std::ostream &out);
// `csv`: RFC 4180, CRLF line ends, a header row of the field names.
void WriteCsv(const Document &document, std::ostream &out);
// `json`: an array of one object per record.
void WriteJson(const Document &document, std::ostream &out);
// `sqlite`: one table named after the file's stem in the database at
// `outPath` (created when missing; a table of that name is replaced).
void WriteSqlite(const Document &document, const std::string &outPath);

// Names that can key a JSON object or name an SQL column: unique (ASCII
// case does not count, as in SQL), never empty.
std::vector<std::string> ColumnNames(const std::vector<Field> &fields);

}  // namespace de4cli

#endif
