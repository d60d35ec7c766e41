#include "table_name.h"

#include "reader/text_decoder.h"
#include "reader/utf8_paths.h"

namespace de4writers {

std::string DefaultTableName(const std::string &documentPath) {
  // SQL names are UTF-8 texts; a file name need not be.
  std::string table = de4reader::MendUtf8(
      de4reader::Utf8FromPath(de4reader::PathFromUtf8(documentPath).stem()));
  return table.empty() ? "records" : table;
}

}  // namespace de4writers
