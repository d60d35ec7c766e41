/*
 * Serves the field list of one form as a read-only virtual table. BestIndex passes the file
 * argument on to Filter, which reads every row into the cursor at once; Next, AtEnd, Column and
 * Rowid then only walk that vector. Each cursor has its own rows, and errors reach SQLite through
 * the table's message.
 */
#include "fields_function.h"

#include <string>
#include <vector>

#include "filter_loading.h"
#include "form_choices.h"
#include "reader/column_readings.h"
#include "reader/encoding_ranking.h"
#include "reader/export_pipeline.h"
#include "reader/system_files_posix.h"
#include "reader/text_decoder.h"

namespace de4sqlite {

namespace {

// The argument: the hidden column after the row's.
constexpr int kFileColumn = 8;

// Holds its own copy of the field, as the pipeline it came from is gone once ReadFields returns.
struct FieldRow {
  de4reader::Field field;
  de4reader::ReadingWords words;
};

// SQLite sees only `base`, and the callbacks cast that pointer back to the whole cursor, so `base`
// must stay the first member.
struct FieldCursor {
  sqlite3_vtab_cursor base{};
  std::vector<FieldRow> rows;
  std::size_t at = 0;
  std::string file;
};

// The fields as de4 fields reads them: the definition alone when the data
// file is not there, every choice the survey's.
std::vector<FieldRow> ReadFields(const std::string &path) {
  de4reader::ExportOptions options;
  options.definitionAlone = true;
  std::string encoding = de4reader::kAutoEncoding;
  // Must come before the decoder and the pipeline are built: it may replace `encoding` and add a
  // survey to `options`, and both are used there.
  MakeFormChoices(path, encoding, options);
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(encoding);
  de4reader::ExportPipeline pipeline(FilterEntries(), files, path, decoder, options);
  const de4reader::DocumentInfo &info = pipeline.info();
  const std::vector<de4reader::ColumnReading> &readings = pipeline.readings();
  std::vector<FieldRow> rows;
  for (std::size_t i = 0; i < info.fields.size() && i < readings.size(); ++i)
    rows.push_back({info.fields[i], de4reader::DescribeReading(info.fields[i], readings[i],
                                                               info.dataFileMissing.empty())});
  return rows;
}

int Connect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **table, char **) {
  // Limits the table to top-level SQL: views and triggers cannot use it, so a database's schema
  // cannot make it open files.
  sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
  // Column's switch and kFileColumn go by the order declared here: `number` is 0 and `file` is 8.
  // A hidden column takes the function's argument and stays out of SELECT *.
  const int rc = sqlite3_declare_vtab(
      db,
      "CREATE TABLE x(number INTEGER, name TEXT, display_width INTEGER, value_type TEXT, "
      "precision INTEGER, read_as TEXT, number_form TEXT, date_order TEXT, file HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  *table = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (*table == nullptr) return SQLITE_NOMEM;
  **table = sqlite3_vtab{};
  return SQLITE_OK;
}

// Serves as both xDisconnect and xDestroy; the table is one sqlite3_malloc block with nothing else
// to release.
int Disconnect(sqlite3_vtab *table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

// The file must be given: de4_fields('FILE.DBS').
int BestIndex(sqlite3_vtab *table, sqlite3_index_info *index) {
  for (int i = 0; i < index->nConstraint; ++i) {
    const auto &constraint = index->aConstraint[i];
    if (constraint.iColumn != kFileColumn || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    // The file's value is not available in this join order; SQLITE_CONSTRAINT rejects only this
    // plan, and the planner may try another.
    if (!constraint.usable) return SQLITE_CONSTRAINT;
    // argvIndex counts from 1, so the value arrives as argv[0] in Filter; omit spares SQLite from
    // checking the equality again.
    index->aConstraintUsage[i].argvIndex = 1;
    index->aConstraintUsage[i].omit = 1;
    index->estimatedCost = 10;
    index->idxNum = 1;
    return SQLITE_OK;
  }
  // SQLite frees zErrMsg with sqlite3_free, so a message must come from sqlite3_mprintf, and the
  // one before it is released first.
  sqlite3_free(table->zErrMsg);
  table->zErrMsg = sqlite3_mprintf("de4_fields takes the form's file: de4_fields('FILE.DBS')");
  return SQLITE_ERROR;
}

int Open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor) {
  *cursor = &(new FieldCursor)->base;
  return SQLITE_OK;
}

// Deletes through the full type, matching the new in Open, so that the rows and the file name are
// destroyed too.
int Close(sqlite3_vtab_cursor *cursor) {
  delete reinterpret_cast<FieldCursor *>(cursor);
  return SQLITE_OK;
}

// A join may run this many times on one cursor, so the rows and the position of the last scan are
// cleared first.
int Filter(sqlite3_vtab_cursor *base, int, const char *, int argc, sqlite3_value **argv) {
  auto *cursor = reinterpret_cast<FieldCursor *>(base);
  cursor->rows.clear();
  cursor->at = 0;
  const unsigned char *file = argc == 1 ? sqlite3_value_text(argv[0]) : nullptr;
  if (file == nullptr) return SQLITE_OK;  // de4_fields(NULL): no form, no rows
  cursor->file = reinterpret_cast<const char *>(file);
  // An exception must not unwind through SQLite's C code; it becomes the table's message, and the
  // rows stay empty because they are assigned only after a full read.
  try {
    cursor->rows = ReadFields(cursor->file);
  } catch (const std::exception &failure) {
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = sqlite3_mprintf("%s", failure.what());
    return SQLITE_ERROR;
  }
  return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor *base) {
  ++reinterpret_cast<FieldCursor *>(base)->at;
  return SQLITE_OK;
}

int AtEnd(sqlite3_vtab_cursor *base) {
  auto *cursor = reinterpret_cast<FieldCursor *>(base);
  return cursor->at >= cursor->rows.size();
}

// SQLITE_TRANSIENT makes SQLite copy the text at once, so the result does not depend on the
// cursor's rows staying alive. A null pointer gives SQL NULL.
void Text(sqlite3_context *context, const char *text) {
  if (text == nullptr)
    sqlite3_result_null(context);
  else
    sqlite3_result_text(context, text, -1, SQLITE_TRANSIENT);
}

// SQLite asks for columns only while AtEnd is false, which keeps `at` within the rows.
int Column(sqlite3_vtab_cursor *base, sqlite3_context *context, int column) {
  auto *cursor = reinterpret_cast<FieldCursor *>(base);
  const FieldRow &row = cursor->rows[cursor->at];
  switch (column) {
    case 0: sqlite3_result_int64(context, static_cast<sqlite3_int64>(cursor->at) + 1); break;
    case 1: Text(context, row.field.name.c_str()); break;
    case 2: sqlite3_result_int64(context, row.field.displayWidth); break;
    case 3: Text(context, de4reader::ValueTypeName(row.field.type)); break;
    case 4: sqlite3_result_int64(context, row.field.precision); break;
    case 5: Text(context, row.words.readAs); break;
    case 6: Text(context, row.words.numberForm); break;
    case 7: Text(context, row.words.dateOrder); break;
    default: Text(context, cursor->file.c_str()); break;
  }
  return SQLITE_OK;
}

// Same value as the `number` column: position 0 gives 1.
int Rowid(sqlite3_vtab_cursor *base, sqlite3_int64 *rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<FieldCursor *>(base)->at) + 1;
  return SQLITE_OK;
}

// Eponymous only (no xCreate).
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

// SQLite keeps the pointer it is registered with rather than a copy, so the module must be a
// static object.
const sqlite3_module &FieldsModule() { return kModule; }

}  // namespace de4sqlite
