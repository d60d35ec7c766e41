#include "nearest_names.h"

#include <algorithm>
#include <limits>

namespace de4reader {

namespace {

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The slips that turn `a` into `b`, ASCII case aside: letters changed,
// left out, added, or swapped with their neighbour (each a slip), counting
// no further than `most` + 1.
std::size_t Slips(std::string_view a, std::string_view b, std::size_t most) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  if ((n > m ? n - m : m - n) > most) return most + 1;
  // Three rows of the table of distances between prefixes: the one before
  // the last is for a swap.
  std::vector<std::size_t> twoBack(m + 1), previous(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = Folded(a[i - 1]) == Folded(b[j - 1]);
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
          Folded(a[i - 2]) == Folded(b[j - 1]))
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
      least = std::min(least, row[j]);
    }
    // Every path on goes through this row: none can come back under `most`.
    if (least > most) return most + 1;
    std::swap(twoBack, previous);
    std::swap(previous, row);
  }
  return std::min(previous[m], most + 1);
}

std::size_t SlipsAllowed(std::string_view given) {
  if (given.size() <= 2) return 0;
  return given.size() < 6 ? 1 : 2;
}

}  // namespace

std::vector<std::size_t> NearestNames(std::string_view given,
                                      const std::vector<std::string> &names) {
  const std::size_t most = SlipsAllowed(given);
  std::size_t best = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> nearest;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t slips = Slips(given, names[i], most);
    if (slips > most || slips > best) continue;
    if (slips < best) nearest.clear();
    best = slips;
    nearest.push_back(i);
  }
  return nearest;
}

std::string DidYouMean(const std::vector<std::string> &names,
                       const std::vector<std::size_t> &nearest) {
  if (nearest.empty()) return {};
  std::string text = "did you mean ";
  for (std::size_t k = 0; k < nearest.size(); ++k) {
    if (k > 0) text += k + 1 == nearest.size() ? " or " : ", ";
    text += "'" + names[nearest[k]] + "'";
  }
  return text + "?";
}

}  // namespace de4reader
