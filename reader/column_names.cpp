#include "column_names.h"

#include "reader/unique_names.h"

namespace de4reader {

// One rule for every output: the SQL dumps use the same, with PostgreSQL's
// length limit.
std::vector<std::string> ColumnNames(const std::vector<Field> &fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const Field &field : fields) names.push_back(field.name);
  return UniqueNames(names);
}

}  // namespace de4reader
