/*
 * Finds a code point by binary search, so the table has to stay in ascending order of code.
 */
#include "ascii_letters.h"

#include <algorithm>

namespace de4reader {

std::optional<std::string_view> AsciiSpelling(uint32_t code) {
  const AsciiLetter *end = kAsciiLetters + kAsciiLetterCount;
  const AsciiLetter *found = std::lower_bound(kAsciiLetters, end, code,
                                              [](const AsciiLetter &letter, uint32_t c) {
                                                return letter.code < c;
                                              });
  // The search stops at the first code not below the one sought, which may be a larger one.
  if (found == end || found->code != code) return std::nullopt;
  return std::string_view(found->spelling);
}

}  // namespace de4reader
