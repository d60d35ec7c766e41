// Names that can key a JSON object or name an SQL column.
#ifndef DE4_READER_COLUMN_NAMES_H
#define DE4_READER_COLUMN_NAMES_H

#include <string>
#include <vector>

#include "records.h"

namespace de4reader {

// Unique (ASCII case does not count, as in SQL) and never empty: an empty
// name becomes fieldN, a repeated one gets _2, _3, ...
std::vector<std::string> ColumnNames(const std::vector<Field> &fields);

}  // namespace de4reader

#endif
