/*
 * Presents the shared warning list to SQLite as a virtual table. SQLite connects, asks for a plan,
 * opens a cursor and calls Filter, which copies the list into that cursor; Next, AtEnd, Column and
 * Rowid then work on the copy alone. Warnings that scans add or clear meanwhile therefore do not
 * disturb a query that is already under way.
 */
#include "warnings_function.h"

#include <vector>

#include "warning_list.h"

namespace de4sqlite {

namespace {

// The base stays the first member: SQLite keeps a pointer to it, and the methods cast that pointer
// back to the whole cursor.
struct WarningCursor {
  sqlite3_vtab_cursor base{};
  std::vector<Warning> rows;
  std::size_t at = 0;
};

int Connect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **table, char **) {
  // Keeps the table out of views and triggers; only top-level SQL may use it.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  // Column answers by position, so its case numbers follow the order of these columns.
  const int rc = sqlite3_declare_vtab(
      db, "CREATE TABLE x(table_name TEXT, file TEXT, offset INTEGER, message TEXT)");
  if (rc != SQLITE_OK) return rc;
  *table = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (*table == nullptr) return SQLITE_NOMEM;
  **table = sqlite3_vtab{};
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab *table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

// Claims no constraint, so SQLite checks the WHERE terms itself on the full list.
int BestIndex(sqlite3_vtab *, sqlite3_index_info *index) {
  index->estimatedCost = 10;
  return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
  *cursor = &(new WarningCursor)->base;
  return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor *cursor) {
  delete reinterpret_cast<WarningCursor *>(cursor);
  return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor *base, int, const char *, int, sqlite3_value **) {
  auto *cursor = reinterpret_cast<WarningCursor *>(base);
  cursor->rows = Warnings();
  cursor->at = 0;
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *base) {
  ++reinterpret_cast<WarningCursor *>(base)->at;
  return SQLITE_OK;
}

int AtEnd(sqlite3_vtab_cursor *base) {
  auto *cursor = reinterpret_cast<WarningCursor *>(base);
  return cursor->at >= cursor->rows.size();
}

int Column(sqlite3_vtab_cursor *base, sqlite3_context *context, int column) {
  auto *cursor = reinterpret_cast<WarningCursor *>(base);
  const Warning &warning = cursor->rows[cursor->at];
  switch (column) {
    // SQLITE_TRANSIENT makes SQLite copy the text, which the cursor may drop at the next Filter or
    // Close.
    case 0: sqlite3_result_text(context, warning.table.c_str(), -1, SQLITE_TRANSIENT); break;
    case 1: sqlite3_result_text(context, warning.file.c_str(), -1, SQLITE_TRANSIENT); break;
    case 2:
      if (warning.offset < 0)
        sqlite3_result_null(context);
      else
        sqlite3_result_int64(context, warning.offset);
      break;
    default: sqlite3_result_text(context, warning.message.c_str(), -1, SQLITE_TRANSIENT); break;
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<WarningCursor *>(base)->at) + 1;
  return SQLITE_OK;
}

// Eponymous only (no xCreate): SELECT * FROM de4_warnings().
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = nullptr,
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = Disconnect,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Next,
    .xEof = AtEnd,
    .xColumn = Column,
    .xRowid = Rowid,
    .xUpdate = nullptr,
    .xBegin = nullptr,
    .xSync = nullptr,
    .xCommit = nullptr,
    .xRollback = nullptr,
    .xFindFunction = nullptr,
    .xRename = nullptr,
    .xSavepoint = nullptr,
    .xRelease = nullptr,
    .xRollbackTo = nullptr,
    .xShadowName = nullptr,
};

}  // namespace

const sqlite3_module &WarningsModule() { return kModule; }

}  // namespace de4sqlite
