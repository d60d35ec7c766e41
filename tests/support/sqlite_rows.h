// A SQLite database file read back as text rows, for the tests that look
// at what de4 wrote.  Header only: the tests that include it link SQLite.
#ifndef DE4_TESTS_SUPPORT_SQLITE_ROWS_H
#define DE4_TESTS_SUPPORT_SQLITE_ROWS_H

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace de4test {

class SqliteRows {
 public:
  // Read-write where a journal left by a killed writer must be rolled
  // back on open; read-only where the file must stay as it is.
  enum class Access { kReadOnly, kReadWrite };

  SqliteRows(const std::filesystem::path &path, Access access) {
    const int flags = access == Access::kReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    opened_ = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK;
    if (!opened_) error_ = sqlite3_errmsg(db_);
  }
  ~SqliteRows() { sqlite3_close(db_); }
  SqliteRows(const SqliteRows &) = delete;
  SqliteRows &operator=(const SqliteRows &) = delete;

  bool opened() const { return opened_; }
  // Why the open or the last query failed; empty when neither did.
  const std::string &error() const { return error_; }

  // Every row of `query`, its columns joined by '|', NULL as "<null>"; a
  // failed query gives a last row that says why.
  std::vector<std::string> Rows(const std::string &query) {
    error_.clear();
    std::vector<std::string> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db_, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return {"error: " + error_};
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (c > 0) row += '|';
        const unsigned char *text = sqlite3_column_text(statement, c);
        row += text != nullptr ? reinterpret_cast<const char *>(text) : "<null>";
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
      error_ = sqlite3_errmsg(db_);
      rows.push_back("error: " + error_);
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3 *db_ = nullptr;
  bool opened_ = false;
  std::string error_;
};

}  // namespace de4test

#endif
