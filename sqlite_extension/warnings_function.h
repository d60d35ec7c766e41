// The table-valued function de4_warnings(): the warnings of the latest
// scan of each de4 table (warning_list.h), one row each.
#ifndef DE4_SQLITE_EXTENSION_WARNINGS_FUNCTION_H
#define DE4_SQLITE_EXTENSION_WARNINGS_FUNCTION_H

#include "sqlite_api.h"

namespace de4sqlite {

const sqlite3_module &WarningsModule();

}  // namespace de4sqlite

#endif
