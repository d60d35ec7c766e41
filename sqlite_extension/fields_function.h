// The table-valued function de4_fields('FILE.DBS'): the rows of
// `de4 fields --json` (number, name, display_width, value_type, precision,
// read_as, number_form, date_order), read as de4 fields reads them.
#ifndef DE4_SQLITE_EXTENSION_FIELDS_FUNCTION_H
#define DE4_SQLITE_EXTENSION_FIELDS_FUNCTION_H

#include "sqlite_api.h"

namespace de4sqlite {

const sqlite3_module &FieldsModule();

}  // namespace de4sqlite

#endif
