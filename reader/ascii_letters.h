// How a letter beyond ASCII is spelled in ASCII, for names that must be
// ASCII (--names snake): without its accents (ö gives o, ß ss), and the
// letters of Greek, Cyrillic, Hebrew and Arabic transliterated (ж gives
// zh, λ l).  The table holds every letter of the code pages de4 reads by
// itself; scripts/make-ascii-letters.py makes it (ascii_letter_table.cpp).
#ifndef DE4_READER_ASCII_LETTERS_H
#define DE4_READER_ASCII_LETTERS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace de4reader {

struct AsciiLetter {
  uint32_t code;
  const char *spelling;  // lower-case ASCII letters; empty for a letter spelled as nothing
};

// In the order of the code points.
extern const AsciiLetter kAsciiLetters[];
extern const std::size_t kAsciiLetterCount;

// The spelling of the letter `code` (either case), empty for one that is
// left out (the Cyrillic soft sign, the Arabic tatweel); nothing for a
// character the table does not hold.
std::optional<std::string_view> AsciiSpelling(uint32_t code);

}  // namespace de4reader

#endif
