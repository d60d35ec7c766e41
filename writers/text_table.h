// Lays out rows of cells as an aligned plain-text table.
#ifndef DE4_WRITERS_TEXT_TABLE_H
#define DE4_WRITERS_TEXT_TABLE_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace de4writers {

struct TextTable {
  std::vector<std::string> headers;
  std::vector<bool> alignRight;  // per column; missing means left
  std::vector<std::vector<std::string>> rows;

  // Header, a rule of dashes, the rows; columns two spaces apart, widths
  // counted in characters of UTF-8.
  void Write(std::ostream &out) const;
};

// Characters of UTF-8, not bytes: continuation bytes do not count.
std::size_t DisplayWidth(std::string_view text);

}  // namespace de4writers

#endif
