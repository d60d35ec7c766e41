// `sql`: a dump that loads the documents into PostgreSQL (psql) or SQLite
// (the sqlite3 shell) in one transaction: one table per document, created
// with typed columns, then its rows (COPY ... FROM stdin in PostgreSQL's
// text format, or INSERT statements).  Names come from the files and the
// fields, always as quoted identifiers; values only as escaped literals.
#ifndef DE4_WRITERS_SQL_WRITER_H
#define DE4_WRITERS_SQL_WRITER_H

#include <optional>
#include <string>
#include <vector>

#include "byte_sink.h"
#include "reader/name_style.h"
#include "reader/records.h"

namespace de4writers {

enum class SqlDialect { Postgresql, Sqlite };

struct SqlOptions {
  SqlDialect dialect = SqlDialect::Postgresql;
  bool schema = true;  // CREATE TABLE
  bool data = true;    // the rows
};

// Before the first table and after the last: the one transaction.
void PutSqlPrologue(ByteSink &out, const SqlOptions &options);
void PutSqlEpilogue(ByteSink &out, const SqlOptions &options);

// The table each document asks for: `table` when given (one document),
// else the file's stem in the style of the names.
std::vector<std::string> WantedTableNames(const std::vector<std::string> &documentPaths,
                                          const std::optional<std::string> &table,
                                          de4reader::NameStyle style = de4reader::NameStyle::AsIs);

// The most bytes a name keeps in `dialect` (de4reader::kUnlimitedName: all).
std::size_t NameLimit(SqlDialect dialect);

// The table of each document, in SQLite databases and dumps alike: the one
// it asks for, made unique among the documents by de4reader::UniqueNames
// (the later one is renamed) and short enough that the dialect keeps it
// whole.
std::vector<std::string> SqlTableNames(const std::vector<std::string> &documentPaths,
                                       const std::optional<std::string> &table,
                                       de4reader::NameStyle style, SqlDialect dialect);

class SqlTableWriter : public de4reader::RecordSink {
 public:
  SqlTableWriter(ByteSink &out, const SqlOptions &options, std::string table);

  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &outcome) override;

 private:
  void PutCopyRow(const de4reader::RecordView &record);
  void PutInsert(const de4reader::RecordView &record);

  ByteSink &out_;
  SqlOptions options_;
  std::string table_;
  std::string insertPrefix_;  // INSERT INTO "t" ("a", "b") VALUES (
  std::string row_;           // reused from row to row
  std::size_t columns_ = 0;
};

}  // namespace de4writers

#endif
