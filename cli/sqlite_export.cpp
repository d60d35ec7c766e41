/*
 * Writes a document's records as one table of a SQLite database. WriteSqlite builds the CREATE and
 * INSERT texts from the fields, then drops, creates and fills the table inside one transaction, so
 * that a failure on the way leaves an earlier table as it was. Statement prepares the INSERT once
 * and is bound and run for each record. Errors of both wrappers end in Database::Fail, which
 * throws CliError with SQLite's own message.
 */
#include <sqlite3.h>

#include <filesystem>

#include "cli_error.h"
#include "exports.h"

namespace de4cli {

namespace {

// An identifier in double quotes with its own quotes doubled: whatever a
// field is called, it stays one name.
std::string Quoted(const std::string &name) {
  // For example, a"b becomes "a""b".
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

const char *ColumnType(ValueType type) {
  switch (type) {
    case ValueType::Text: return "TEXT";
    case ValueType::Integer: return "INTEGER";
    case ValueType::Bytes4:
    case ValueType::Bytes8: return "BLOB";
  }
  return "BLOB";
}

class Database {
 public:
  explicit Database(const std::string &path) : path_(path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) Fail("cannot open");
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  void Execute(const std::string &sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("cannot write");
  }
  sqlite3 *get() { return db_; }
  // Call it right after the failed call, since a later call on `db_` can replace the message. A
  // null `db_` means SQLite could not even allocate the handle that would hold one.
  [[noreturn]] void Fail(const std::string &what) {
    throw CliError(kExitFailure, what + " " + path_ + ": " +
                                     (db_ != nullptr ? sqlite3_errmsg(db_)
                                                     : "out of memory"));
  }

 private:
  std::string path_;
  sqlite3 *db_ = nullptr;
};

class Statement {
 public:
  Statement(Database &db, const std::string &sql) : db_(db) {
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement_, nullptr) !=
        SQLITE_OK)
      db.Fail("cannot write");
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  // `index` counts from 1, as SQLite numbers its parameters. A null `value` stands for a field the
  // record does not have and is stored as NULL.
  void Bind(int index, const Value *value) {
    int rc;
    if (value == nullptr || value->IsNull()) {
      rc = sqlite3_bind_null(statement_, index);
    } else if (value->kind == Value::Kind::Text) {
      rc = sqlite3_bind_text64(statement_, index, value->text.data(),
                               value->text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (value->kind == Value::Kind::Integer) {
      rc = sqlite3_bind_int64(statement_, index, value->integer);
    } else {
      rc = sqlite3_bind_blob64(statement_, index, value->bytes.data(),
                               value->bytes.size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) db_.Fail("cannot write");
  }
  void Run() {
    if (sqlite3_step(statement_) != SQLITE_DONE) db_.Fail("cannot write");
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

 private:
  Database &db_;
  sqlite3_stmt *statement_ = nullptr;
};

}  // namespace

void WriteSqlite(const Document &document, const std::string &outPath) {
  // SQLite has no tables without columns.
  if (document.fields.empty())
    throw CliError(kExitFailure, document.path + ": no fields to make a table of");
  // The table is named after the file without directory and extension: dir/CLIENTS.DBS gives
  // CLIENTS.
  std::string table = std::filesystem::path(document.path).stem().string();
  if (table.empty()) table = "records";
  const std::vector<std::string> columns = ColumnNames(document.fields);

  std::string create = "CREATE TABLE " + Quoted(table) + " (";
  std::string insert = "INSERT INTO " + Quoted(table) + " VALUES (";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    create += (i > 0 ? ", " : "") + Quoted(columns[i]) + " " +
              ColumnType(document.fields[i].type);
    insert += i > 0 ? ", ?" : "?";
  }
  create += ")";
  insert += ")";

  Database db(outPath);
  db.Execute("BEGIN");
  try {
    // A second export of the same file replaces the first.
    db.Execute("DROP TABLE IF EXISTS " + Quoted(table));
    db.Execute(create);
    // Prepared only after CREATE, because SQLite checks the table and its number of columns when
    // it compiles the INSERT. Its scope ends inside the try block, so it is finalized before
    // ROLLBACK or COMMIT.
    Statement statement(db, insert);
    for (const Record &record : document.records) {
      // With three columns and a record of two values, the third column gets NULL.
      for (std::size_t i = 0; i < columns.size(); ++i)
        statement.Bind(static_cast<int>(i + 1), i < record.size() ? &record[i] : nullptr);
      statement.Run();
    }
  } catch (...) {
    // Not through Execute: a failing ROLLBACK would throw there and hide the first error.
    sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  db.Execute("COMMIT");
}

}  // namespace de4cli
