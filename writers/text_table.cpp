/*
 * Writes a table whose rows are all in memory, in two passes: one finds the widest cell of each
 * column, the other pads to it. The headers alone set the number of columns, so a short row is
 * filled with blanks and cells beyond the last header are left out.
 */
#include "text_table.h"

#include <algorithm>

namespace de4writers {

std::size_t DisplayWidth(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the top bits 10. For é, bytes C3 A9, the mask gives C0 and 80, so
    // one is counted.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

namespace {
std::size_t Width(const std::string &text) { return DisplayWidth(text); }

void Pad(std::ostream &out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out << ' ';
}
}  // namespace


void TextTable::Write(std::ostream &out) const {
  std::vector<std::size_t> widths(headers.size(), 0);
  for (std::size_t c = 0; c < headers.size(); ++c) widths[c] = Width(headers[c]);
  for (const auto &row : rows)
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], Width(row[c]));

  auto line = [&](const std::vector<std::string> &cells) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      const std::string empty;
      const std::string &cell = c < cells.size() ? cells[c] : empty;
      // Cannot wrap: the first pass measured every cell written here.
      std::size_t gap = widths[c] - Width(cell);
      if (c > 0) out << "  ";
      bool right = c < alignRight.size() && alignRight[c];
      if (right) Pad(out, gap);
      out << cell;
      // No padding after the last column: lines end without blanks.
      if (!right && c + 1 < widths.size()) Pad(out, gap);
    }
    out << '\n';
  };
  line(headers);
  std::vector<std::string> rule;
  for (std::size_t w : widths) rule.push_back(std::string(w, '-'));
  line(rule);
  for (const auto &row : rows) line(row);
}

}  // namespace de4writers
