// libde4sqlite: the entry point SQLite calls when the extension is loaded
// (.load libde4sqlite, load_extension()), which registers the de4 module
// and the table-valued functions on the connection.
#include "fields_function.h"
#include "form_table.h"
#include "reader/option_words.h"
#include "sqlite_api.h"
#include "table_arguments.h"
#include "warnings_function.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_de4sqlite_init(
    sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  SQLITE_EXTENSION_INIT2(api);
  // The library's messages name the options as the table's arguments.
  de4reader::UseWords(de4sqlite::ExtensionWords());
  int rc = sqlite3_create_module_v2(db, "de4", &de4sqlite::FormTableModule(), nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_module_v2(db, "de4_fields", &de4sqlite::FieldsModule(), nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_module_v2(db, "de4_warnings", &de4sqlite::WarningsModule(), nullptr,
                                  nullptr);
  if (rc != SQLITE_OK)
    *error = sqlite3_mprintf("cannot register de4's tables: %s", sqlite3_errmsg(db));
  return rc;
}

// SQLite derives the entry point from the file's name by its letters alone
// (libde4sqlite: sqlite3_desqlite_init), which .load and load_extension()
// with no entry point look for.
extern "C" __attribute__((visibility("default"))) int sqlite3_desqlite_init(
    sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  return sqlite3_de4sqlite_init(db, error, api);
}
