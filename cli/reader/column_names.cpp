#include "column_names.h"

#include "typed/sql_text.h"

namespace de4reader {

// One rule for every output: the SQL dumps use the same, with PostgreSQL's
// length limit.
std::vector<std::string> ColumnNames(const std::vector<Field> &fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const Field &field : fields) names.push_back(field.name);
  return de4typed::sql::UniqueNames(names, de4typed::sql::kUnlimitedName);
}

}  // namespace de4reader
