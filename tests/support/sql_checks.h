// The SQL outputs held against what their writer was handed: the table F
// of a SQLite database, the dump for SQLite run in a database of its own,
// and the COPY rows of the dump for PostgreSQL read back as a server would.
// One row per record, value for value; a fault is Broken.
#ifndef DE4_TESTS_SUPPORT_SQL_CHECKS_H
#define DE4_TESTS_SUPPORT_SQL_CHECKS_H

#include <string>

#include "support/kept_records.h"

struct sqlite3;

namespace de4test {

// fromLiterals: the numbers were loaded from their text in SQL, not bound.
void CheckSqlite(sqlite3 *db, const Capture &read, const char *what, bool fromLiterals);
void CheckSqliteDump(const std::string &dump, const Capture &read);
void CheckPostgresDump(const std::string &dump, const Capture &read);

}  // namespace de4test

#endif
