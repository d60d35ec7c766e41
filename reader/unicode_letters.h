// What a character is, as far as the scripts of the DOS and Windows code
// pages go: its script, whether it is a letter and of which case, and its
// lower-case form.  Enough to tell a name's letters and to judge how
// plausible a text reads, not a full Unicode database.
#ifndef DE4_READER_UNICODE_LETTERS_H
#define DE4_READER_UNICODE_LETTERS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace de4reader {

enum class Script : uint8_t { None, Latin, Greek, Cyrillic, Hebrew, Arabic };
enum class LetterCase : uint8_t { None, Upper, Lower };

struct CharacterClass {
  Script script = Script::None;  // None: not a letter
  LetterCase letterCase = LetterCase::None;
};

CharacterClass ClassOf(uint32_t code);
inline bool IsLetter(uint32_t code) { return ClassOf(code).script != Script::None; }
// The lower-case letter of an upper-case one; any other character itself.
uint32_t ToLower(uint32_t code);

// The code point of the well-formed UTF-8 sequence at `text[at]`, and its
// length in `length`; U+FFFD and length 1 for a byte that starts none.
uint32_t DecodeUtf8At(std::string_view text, std::size_t at, std::size_t *length);
void AppendUtf8(uint32_t code, std::string &out);

}  // namespace de4reader

#endif
