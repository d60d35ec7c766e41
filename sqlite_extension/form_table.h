// The virtual table module `de4`: CREATE VIRTUAL TABLE NAME USING
// de4(file='FILE.DBS', ...) makes a read-only table over the form, its
// columns named and typed as de4 sqlite names and types them (the survey
// is made when the table is created or connected), each scan a fresh read
// of the files, the rowid the record's slot number from 1.
#ifndef DE4_SQLITE_EXTENSION_FORM_TABLE_H
#define DE4_SQLITE_EXTENSION_FORM_TABLE_H

#include "sqlite_api.h"

namespace de4sqlite {

// Direct-only: the schema of a database cannot name it in a view or a
// trigger.
const sqlite3_module &FormTableModule();

}  // namespace de4sqlite

#endif
