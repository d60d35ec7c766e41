/*
 * Builds the parenthesised part of a CREATE TABLE statement, pairing each name from ColumnNames
 * with the type of the field at the same position.
 */
#include "sqlite_schema.h"

#include "reader/column_names.h"
#include "writers/sql_text.h"

namespace de4writers {

using de4writers::sql::QuotedIdentifier;

const char *SqliteColumnType(de4reader::ValueType type) {
  switch (type) {
    case de4reader::ValueType::Text: return "TEXT";
    case de4reader::ValueType::Integer: return "INTEGER";
    case de4reader::ValueType::Bytes4:
    case de4reader::ValueType::Bytes8: return "BLOB";
    // SQLite has no date type: ISO texts sort and compare as dates.
    case de4reader::ValueType::Date:
    case de4reader::ValueType::Time: return "TEXT";
    case de4reader::ValueType::Float64:
    case de4reader::ValueType::Float32: return "REAL";
    case de4reader::ValueType::Boolean: return "INTEGER";  // 1 and 0
  }
  // Reached only by a value outside the enumeration.
  return "BLOB";
}

// An Integer field "id" and a Text field "note" give ("id" INTEGER, "note" TEXT). No fields give
// "()", which SQLite refuses, so callers must have at least one.
std::string SqliteColumnList(const std::vector<de4reader::Field> &fields) {
  const std::vector<std::string> columns = de4reader::ColumnNames(fields);
  std::string list = "(";
  for (std::size_t i = 0; i < columns.size(); ++i)
    list += (i > 0 ? ", " : "") + QuotedIdentifier(columns[i]) + " " +
            SqliteColumnType(fields[i].type);
  return list + ")";
}

}  // namespace de4writers
