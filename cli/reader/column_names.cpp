#include <algorithm>
#include <set>

#include "column_names.h"

namespace de4reader {

namespace {
std::string Folded(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return name;
}
}  // namespace

std::vector<std::string> ColumnNames(const std::vector<Field> &fields) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string base =
        fields[i].name.empty() ? "field" + std::to_string(i + 1) : fields[i].name;
    std::string name = base;
    for (int n = 2; taken.count(Folded(name)) != 0; ++n)
      name = base + "_" + std::to_string(n);
    taken.insert(Folded(name));
    names.push_back(name);
  }
  return names;
}

}  // namespace de4reader
