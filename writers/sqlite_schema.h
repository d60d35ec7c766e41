// The columns of an SQLite table over a form: the SQLite type of each
// value type, and the column list with the names ColumnNames makes.  The
// tables de4 sqlite writes and the extension's tables are declared through
// these; they call no SQLite routine, so that the extension, which calls
// SQLite only through its loader's table, links none.
#ifndef DE4_WRITERS_SQLITE_SCHEMA_H
#define DE4_WRITERS_SQLITE_SCHEMA_H

#include <string>
#include <vector>

#include "reader/records.h"

namespace de4writers {

const char *SqliteColumnType(de4reader::ValueType type);
// "(name TYPE, ...)", each name quoted.
std::string SqliteColumnList(const std::vector<de4reader::Field> &fields);

}  // namespace de4writers

#endif
