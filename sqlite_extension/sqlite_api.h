// SQLite's routines as a loadable extension calls them: through the table
// the loading connection hands its entry point (sqlite3ext.h), so that the
// extension uses the SQLite of the program that loads it.  Every file of
// the extension that calls SQLite includes this.
#ifndef DE4_SQLITE_EXTENSION_SQLITE_API_H
#define DE4_SQLITE_EXTENSION_SQLITE_API_H

#include <sqlite3ext.h>

// Defined by the entry point (extension.cpp).
SQLITE_EXTENSION_INIT3

#endif
