// The names SQL keeps for itself: the words that PostgreSQL or SQLite
// does not take as a table or column name without quotes, and the names of
// PostgreSQL's system columns, which no table may give a column of its own.
#ifndef DE4_READER_RESERVED_WORDS_H
#define DE4_READER_RESERVED_WORDS_H

#include <string_view>

namespace de4reader {

// Whether `name`, in lower case, is one of them ("order", "select", "xmin").
bool IsReservedWord(std::string_view name);

}  // namespace de4reader

#endif
