/*
 * Writes a dump as a stream of statements. The calls must come in order: PutSqlPrologue, then for
 * each table Begin, its Records and End, then PutSqlEpilogue. Begin fixes the column count and,
 * for SQLite, the INSERT prefix that each row starts from; for PostgreSQL it opens a COPY that End
 * has to close. The schema and data options switch the two halves of a table independently, so
 * Begin, Record and End all test `data` and must agree.
 */
#include "sql_writer.h"

#include <charconv>

#include "reader/reader_error.h"
#include "reader/unique_names.h"
#include "table_name.h"
#include "writers/sql_text.h"

namespace de4writers {

using de4reader::ValueKind;
using de4reader::ValueType;

namespace {

const char *ColumnType(ValueType type, SqlDialect dialect) {
  const bool pg = dialect == SqlDialect::Postgresql;
  switch (type) {
    case ValueType::Text: return pg ? "text" : "TEXT";
    case ValueType::Integer: return pg ? "integer" : "INTEGER";
    case ValueType::Bytes4:
    case ValueType::Bytes8: return pg ? "bytea" : "BLOB";
    // SQLite has no date type: ISO texts sort and compare as dates.
    case ValueType::Date: return pg ? "date" : "TEXT";
    case ValueType::Time: return pg ? "time" : "TEXT";
    case ValueType::Float64: return pg ? "double precision" : "REAL";
    case ValueType::Float32: return pg ? "real" : "REAL";
    case ValueType::Boolean: return pg ? "boolean" : "INTEGER";  // SQLite: 1 and 0
  }
  return pg ? "text" : "TEXT";
}

// The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion always fits
// and its error code is not looked at.
void AppendInteger(std::string &out, int64_t value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void PutSqlPrologue(ByteSink &out, const SqlOptions &options) {
  // The texts are UTF-8 whatever the client's locale says.
  if (options.dialect == SqlDialect::Postgresql) out.Put("SET client_encoding = 'UTF8';\n");
  out.Put("BEGIN;\n");
}

void PutSqlEpilogue(ByteSink &out, const SqlOptions &) {
  // A dump that stops before this point has no COMMIT, so it never completes its own transaction.
  out.Put("COMMIT;\n");
  out.Flush();
}

std::size_t NameLimit(SqlDialect dialect) {
  return dialect == SqlDialect::Postgresql ? sql::kPostgresNameBytes : de4reader::kUnlimitedName;
}

std::vector<std::string> WantedTableNames(const std::vector<std::string> &documentPaths,
                                          const std::optional<std::string> &table,
                                          de4reader::NameStyle style) {
  std::vector<std::string> stems;
  for (const std::string &path : documentPaths) {
    // A given table name is taken as it stands, without the style. With several documents it is
    // repeated for each, and SqlTableNames then tells them apart.
    std::string stem = table ? *table : de4reader::StyledName(DefaultTableName(path), style);
    // Snake case may leave nothing of a stem ("###"): the name of a stem
    // that has none.
    stems.push_back(stem.empty() ? DefaultTableName("") : stem);
  }
  return stems;
}

std::vector<std::string> SqlTableNames(const std::vector<std::string> &documentPaths,
                                       const std::optional<std::string> &table,
                                       de4reader::NameStyle style, SqlDialect dialect) {
  return de4reader::UniqueNames(WantedTableNames(documentPaths, table, style), NameLimit(dialect));
}

SqlTableWriter::SqlTableWriter(ByteSink &out, const SqlOptions &options, std::string table)
    : out_(out), options_(options), table_(std::move(table)) {}

void SqlTableWriter::Begin(const de4reader::DocumentInfo &info) {
  // Checked before anything of this table is written.
  if (info.fields.empty())
    throw de4reader::Error(de4reader::Cause::Failure, info.path + ": no fields to make a table of",
                           info.path);
  std::vector<std::string> names;
  for (const de4reader::Field &field : info.fields) names.push_back(field.name);
  // Names are matched to fields by position: columns[i] takes its type from info.fields[i], so the
  // order must stay that of the fields.
  const std::vector<std::string> columns = de4reader::UniqueNames(names,
                                                                  NameLimit(options_.dialect));
  columns_ = columns.size();

  std::string quotedTable;
  sql::AppendIdentifier(quotedTable, table_);
  std::string columnList = " (";
  std::string create = "CREATE TABLE " + quotedTable + " (\n";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) columnList += ", ";
    sql::AppendIdentifier(columnList, columns[i]);
    create += "  ";
    sql::AppendIdentifier(create, columns[i]);
    create.append(" ").append(ColumnType(info.fields[i].type, options_.dialect));
    create += i + 1 < columns.size() ? ",\n" : "\n";
  }
  columnList += ")";
  create += ");\n";

  if (options_.schema) out_.Put(create);
  // Without rows no COPY may be opened, since End would not close it.
  if (!options_.data) return;
  if (options_.dialect == SqlDialect::Postgresql) {
    out_.Put("COPY " + quotedTable + columnList + " FROM stdin;\n");
  } else {
    // Kept rather than written: PutInsert copies it to the start of every row.
    insertPrefix_ = "INSERT INTO " + quotedTable + columnList + " VALUES (";
  }
}

// For three columns, the values 7, null and "a", tab, "b" give 7, a tab, \N, a tab, then a\tb with
// the inner tab as two characters, and a line feed.
void SqlTableWriter::PutCopyRow(const de4reader::RecordView &record) {
  row_.clear();
  for (std::size_t i = 0; i < columns_; ++i) {
    if (i > 0) row_ += '\t';
    // A record short of values is filled up with nulls, since COPY refuses a row with missing
    // columns. Values beyond columns_ are ignored.
    if (i >= record.values.size()) {
      row_ += sql::kCopyNull;
      continue;
    }
    const de4reader::ValueView &value = record.values[i];
    switch (value.kind) {
      // Appended without escaping, which would double the backslash. A text that reads \N does go
      // through AppendCopyText and becomes \\N, so it stays distinct from a null.
      case ValueKind::Null: row_ += sql::kCopyNull; break;
      case ValueKind::Integer: AppendInteger(row_, value.integer); break;
      case ValueKind::Bytes:
        sql::AppendCopyBytea(row_, value.bytes.data(), value.bytes.size());
        break;
      // Texts, ISO dates and times, numbers in their shortest form (NaN
      // and the infinities as PostgreSQL spells them), true and false.
      default: sql::AppendCopyText(row_, value.text); break;
    }
  }
  row_ += '\n';
  out_.Put(row_);
}

void SqlTableWriter::PutInsert(const de4reader::RecordView &record) {
  // Assignment replaces the last row but can reuse the string's storage.
  row_ = insertPrefix_;
  for (std::size_t i = 0; i < columns_; ++i) {
    if (i > 0) row_ += ", ";
    // The column list names every column, so a short record needs an explicit NULL for each
    // missing value.
    if (i >= record.values.size()) {
      row_ += "NULL";
      continue;
    }
    const de4reader::ValueView &value = record.values[i];
    switch (value.kind) {
      case ValueKind::Null: row_ += "NULL"; break;
      case ValueKind::Integer: AppendInteger(row_, value.integer); break;
      case ValueKind::Bytes:
        sql::AppendSqliteBlob(row_, value.bytes.data(), value.bytes.size());
        break;
      case ValueKind::Real: sql::AppendSqliteReal(row_, value.real, value.text); break;
      // Goes out as a number to suit the INTEGER column; the COPY row uses the value's text
      // instead.
      case ValueKind::Boolean: AppendInteger(row_, value.integer); break;
      default: sql::AppendSqliteText(row_, value.text); break;
    }
  }
  row_ += ");\n";
  out_.Put(row_);
}

bool SqlTableWriter::Record(const de4reader::RecordView &record) {
  // False when rows are off: nothing is written for the record.
  if (!options_.data) return false;
  if (options_.dialect == SqlDialect::Postgresql)
    PutCopyRow(record);
  else
    PutInsert(record);
  return true;
}

void SqlTableWriter::End(const de4reader::ReadOutcome &) {
  // The same condition under which Begin opened the COPY. The marker must stand alone on its line,
  // which holds because the COPY statement and each row end with a line feed. A row cannot be
  // mistaken for it, as a text \. is written \\. by AppendCopyText.
  if (options_.data && options_.dialect == SqlDialect::Postgresql) {
    out_.Put(sql::kCopyEnd);
    out_.Put('\n');
  }
}

}  // namespace de4writers
