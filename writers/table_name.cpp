#include "table_name.h"

#include <filesystem>

namespace de4writers {

std::string DefaultTableName(const std::string &documentPath) {
  // Through char8_t, so that Windows takes the name as UTF-8 too rather
  // than in its code page.
  const std::u8string stem =
      std::filesystem::path(std::u8string(documentPath.begin(), documentPath.end()))
          .stem()
          .u8string();
  std::string table(stem.begin(), stem.end());
  return table.empty() ? "records" : table;
}

}  // namespace de4writers
