// The table a document goes to when none is named, for every SQL output.
#ifndef DE4_WRITERS_TABLE_NAME_H
#define DE4_WRITERS_TABLE_NAME_H

#include <string>

namespace de4writers {

// The file's stem, each byte of it that is not UTF-8 made U+FFFD; "records"
// when it has none.  Paths are UTF-8 on every platform.
std::string DefaultTableName(const std::string &documentPath);

}  // namespace de4writers

#endif
