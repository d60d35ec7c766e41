// Lays out rows of cells as an aligned plain-text table.
#ifndef DE4_CLI_TEXT_TABLE_H
#define DE4_CLI_TEXT_TABLE_H

#include <ostream>
#include <string>
#include <vector>

namespace de4cli {

struct TextTable {
  std::vector<std::string> headers;
  std::vector<bool> alignRight;  // per column; missing means left
  std::vector<std::vector<std::string>> rows;

  // Header, a rule of dashes, the rows; columns two spaces apart, widths
  // counted in characters of UTF-8.
  void Write(std::ostream &out) const;
};

// A cell's text with control characters shown as escapes (\t, \n, \x01),
// so that every row stays on one line.
std::string Printable(const std::string &text);

}  // namespace de4cli

#endif
