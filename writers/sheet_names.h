// The names of a workbook's sheets: a spreadsheet takes at most 31
// characters, none of []:*?/\, neither first nor last an apostrophe, and
// no two sheets whose names differ only in case.  Every sheet is named here.
#ifndef DE4_WRITERS_SHEET_NAMES_H
#define DE4_WRITERS_SHEET_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

namespace de4writers {

inline constexpr std::size_t kSheetNameCharacters = 31;

struct SheetName {
  std::string name;
  // Why it is not the name asked for ("it is longer than 31 characters",
  // ...); empty when it is that name.
  std::string reason;
};

class SheetNames {
 public:
  // The name for a new sheet: `wanted` (UTF-8) made valid and unlike the
  // names given before.  With `part` above 1 the sheet goes on from the
  // one before: "NAME (2)", the suffix kept whole.
  SheetName Add(const std::string &wanted, std::size_t part = 1);

 private:
  bool Taken(const std::string &name) const;
  std::vector<std::string> folded_;  // the names given, case folded
};

}  // namespace de4writers

#endif
