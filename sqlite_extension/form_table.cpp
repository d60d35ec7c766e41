/*
 * Serves a form to SQLite as a read-only virtual table. Connecting makes one survey read that
 * settles the code page, the readings and the columns, and keeps them in the table's FormSource,
 * which its scans then go by. For a query, BestIndex picks a full scan or a single slot and passes
 * the choice through idxNum to Filter, which starts a FormScan and steps to its first row. From
 * there SQLite asks AtEnd, takes values with Column and Rowid, and moves on with Step until the
 * scan ends.
 */
#include "form_table.h"

#include <memory>
#include <string>
#include <vector>

#include "form_choices.h"
#include "form_scan.h"
#include "filter_loading.h"
#include "reader/reader_error.h"
#include "reader/system_files_posix.h"
#include "reader/text_decoder.h"
#include "table_arguments.h"
#include "writers/sql_text.h"
#include "writers/sqlite_schema.h"

namespace de4sqlite {

namespace {

// Describe and the scans must use the same target, so that the declared columns agree with the
// values read for them.
constexpr de4reader::Target kSqliteValues{de4reader::kSqliteTarget, "SQLite"};

struct FormTable {
  sqlite3_vtab base{};  // first: SQLite hands this back
  FormSource source;
};

// `scan` is null from Open until the first Filter, and again if Filter fails to make one; AtEnd
// takes null as the end.
struct FormCursor {
  sqlite3_vtab_cursor base{};
  std::unique_ptr<FormScan> scan;
};

// The fields as the writer of de4 sqlite sees them.
struct FieldsSeen : de4reader::RecordSink {
  std::vector<de4reader::Field> fields;
  void Begin(const de4reader::DocumentInfo &info) override { fields = info.fields; }
  // Only the field list is wanted, so a record, if one were offered, is declined at once.
  bool Record(const de4reader::RecordView &) override { return false; }
  void End(const de4reader::ReadOutcome &) override {}
};

// SQLite releases error messages with sqlite3_free, so they must come from its own allocator. The
// "%s" keeps a percent sign in a path from being read as a format.
char *Copied(const std::string &text) { return sqlite3_mprintf("%s", text.c_str()); }

// The table's source and its declaration: the code page and the readings
// chosen by one survey read.  Throws de4reader::Error.
std::string MakeSource(const std::vector<std::string> &given, FormSource &source) {
  TableArguments arguments = ParseTableArguments(given);
  source.path = arguments.file;
  de4reader::ExportOptions &options = arguments.options;
  // Comes before the decoder is built, which needs the page chosen rather than auto.
  MakeFormChoices(source.path, arguments.encoding, options);
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(arguments.encoding);
  de4reader::ExportPipeline pipeline(FilterEntries(), files, source.path, decoder, options);
  FieldsSeen seen;
  pipeline.Describe(seen, kSqliteValues);
  if (seen.fields.empty())
    throw de4reader::Error(de4reader::Cause::Failure,
                           source.path + ": no fields to make a table of", source.path);
  // With the readings kept in the options, the survey itself can be dropped: the scans copy these
  // options and decide nothing anew.
  options.readings = pipeline.readings();
  options.survey.reset();
  source.encoding = arguments.encoding;
  source.recordLength = pipeline.recordLength();
  source.columns = seen.fields.size();
  source.options = std::move(options);
  // SQLite takes the columns from this statement and ignores the name x; the table keeps the name
  // its user gave it.
  return "CREATE TABLE x " + de4writers::SqliteColumnList(seen.fields);
}

int Connect(sqlite3 *db, void *, int argc, const char *const *argv, sqlite3_vtab **table,
            char **error) {
  // SQLite puts the module, database and table names in argv[0] to argv[2]; the arguments in
  // parentheses start at argv[3]. With argc 3 the list is empty, and parsing refuses it for want
  // of a file.
  std::vector<std::string> given(argv + 3, argv + argc);
  auto made = std::make_unique<FormTable>();
  made->source.table = argv[2];
  std::string declaration;
  try {
    declaration = MakeSource(given, made->source);
  } catch (const std::exception &failure) {
    *error = Copied(failure.what());
    return SQLITE_ERROR;
  }
  // This call and the declaration below are valid only while SQLite is creating or connecting the
  // table.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  const int rc = sqlite3_declare_vtab(db, declaration.c_str());
  if (rc != SQLITE_OK) {
    *error = Copied("cannot declare the table " + made->source.table + ": " + sqlite3_errmsg(db));
    return rc;
  }
  *table = &made.release()->base;
  return SQLITE_OK;
}

// SQLite closes a table's cursors first, which matters here: a running FormScan holds a reference
// to this table's source.
int Disconnect(sqlite3_vtab *table) {
  delete reinterpret_cast<FormTable *>(table);
  return SQLITE_OK;
}

// `WHERE rowid = N` reads that slot alone; anything else scans.  With
// limit= the table ends at its first records, which only a scan counts.
int BestIndex(sqlite3_vtab *table, sqlite3_index_info *index) {
  const FormSource &source = reinterpret_cast<FormTable *>(table)->source;
  // A slot is found by its place, so the record length must be known: at 100 bytes a record, slot
  // 3 is read from 200 up to 300.
  const bool direct = source.recordLength > 0 && !source.options.limit;
  for (int i = 0; i < index->nConstraint; ++i) {
    const auto &constraint = index->aConstraint[i];
    if (direct && constraint.usable && constraint.iColumn == -1 &&
        constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
      // N arrives in Filter as argv[0]. `omit` stops SQLite from testing the rowid itself, so
      // Filter must give no row when N names no slot.
      index->aConstraintUsage[i].argvIndex = 1;
      index->aConstraintUsage[i].omit = 1;
      index->idxNum = 1;
      index->estimatedCost = 1;
      index->estimatedRows = 1;
      index->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
      return SQLITE_OK;
    }
  }
  index->idxNum = 0;
  // These are fixed guesses, not measured from the form; they need only be far above the slot
  // read's cost of 1.
  index->estimatedCost = 1e6;
  index->estimatedRows = 1000000;
  return SQLITE_OK;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
  *cursor = &(new FormCursor)->base;
  return SQLITE_OK;
}

// Deleting the cursor destroys its FormScan, which cancels an unfinished read and waits for its
// thread.
int Close(sqlite3_vtab_cursor *cursor) {
  delete reinterpret_cast<FormCursor *>(cursor);
  return SQLITE_OK;
}

int Step(sqlite3_vtab_cursor *base) {
  auto *cursor = reinterpret_cast<FormCursor *>(base);
  std::string error;
  if (cursor->scan->Next(error)) return SQLITE_OK;
  // An earlier message may still be there, and overwriting it would leak it; sqlite3_free accepts
  // null.
  sqlite3_free(base->pVtab->zErrMsg);
  base->pVtab->zErrMsg = Copied(error);
  return SQLITE_ERROR;
}

int Filter(sqlite3_vtab_cursor *base, int idxNum, const char *, int argc, sqlite3_value **argv) {
  auto *cursor = reinterpret_cast<FormCursor *>(base);
  const FormSource &source = reinterpret_cast<FormTable *>(base->pVtab)->source;
  // SQLite may filter one cursor repeatedly, as in the inner loop of a join; the former read ends
  // before the next one starts.
  cursor->scan.reset();
  std::optional<int64_t> slot;
  if (idxNum == 1 && argc == 1) {
    // A rowid that is no whole number names no slot: 0 reads none.
    sqlite3_value *value = argv[0];
    slot = 0;
    // The numeric type also counts text that looks like a number, so rowid = '7' reads slot 7.
    if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER) {
      slot = sqlite3_value_int64(value);
    } else if (sqlite3_value_numeric_type(value) == SQLITE_FLOAT) {
      const double number = sqlite3_value_double(value);
      // The bound lies just under 2^63, which keeps the cast in range. Casting there and back
      // rejects fractions: 5.0 gives slot 5, while 2.5 leaves 0.
      if (number >= 1 && number < 9.2e18 &&
          number == static_cast<double>(static_cast<int64_t>(number)))
        slot = static_cast<int64_t>(number);
    }
  }
  try {
    cursor->scan = std::make_unique<FormScan>(source, slot);
  } catch (const std::exception &failure) {
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = Copied(failure.what());
    return SQLITE_ERROR;
  }
  // SQLite expects the cursor on its first row or at the end after this call, and a new FormScan
  // has no row until its first Next.
  return Step(base);
}

int AtEnd(sqlite3_vtab_cursor *base) {
  auto *cursor = reinterpret_cast<FormCursor *>(base);
  return cursor->scan == nullptr || cursor->scan->atEnd();
}

// SQLite asks for values only while AtEnd is false, so the scan exists and stands on a row.
int Column(sqlite3_vtab_cursor *base, sqlite3_context *context, int column) {
  reinterpret_cast<FormCursor *>(base)->scan->Result(context, column);
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
  *rowid = reinterpret_cast<FormCursor *>(base)->scan->rowid();
  return SQLITE_OK;
}

// Without this method SQLite would refuse writes by itself; here the message can name the form and
// the way to a table that can be changed.
int Update(sqlite3_vtab *table, int, sqlite3_value **, sqlite3_int64 *) {
  const FormSource &source = reinterpret_cast<FormTable *>(table)->source;
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = Copied("the table " + source.table + " reads " + source.path +
                          " and cannot be changed (de4 sqlite copies a form into a table "
                          "that can)");
  return SQLITE_READONLY;
}

// One function for xCreate and xConnect fits a table that stores nothing in the database: both
// parse and survey afresh. The null transaction methods leave nothing to commit or undo, and
// without xRename SQLite refuses to rename the table.
const sqlite3_module kModule = {
    .iVersion = 0,
    .xCreate = Connect,
    .xConnect = Connect,
    .xBestIndex = BestIndex,
    .xDisconnect = Disconnect,
    .xDestroy = Disconnect,
    .xOpen = Open,
    .xClose = Close,
    .xFilter = Filter,
    .xNext = Step,
    .xEof = AtEnd,
    .xColumn = Column,
    .xRowid = Rowid,
    .xUpdate = Update,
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

// SQLite keeps the pointer to a module it is given, so the object must have static lifetime.
const sqlite3_module &FormTableModule() { return kModule; }

}  // namespace de4sqlite
