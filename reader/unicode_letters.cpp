/*
 * Classifies code points by script and case, lowers letters and converts between code points and
 * UTF-8 bytes. The classes come from tests on code ranges, tried in order, and a code that matches
 * none is no letter. Lowering asks for the class first and then adds the offset of the range.
 * Decoding reports a length of at least 1 even for bad bytes, so a caller that steps by it moves
 * on.
 */
#include "unicode_letters.h"

#include "code_pages.h"

namespace de4reader {

namespace {

// Latin Extended-A pairs an upper-case letter with the lower-case one
// after it, starting at an even code point, except in the two runs that
// start at an odd one; U+0138 and U+0149 have no upper case.
bool LatinExtendedUpper(uint32_t code) {
  if (code == 0x138 || code == 0x149 || code == 0x17F) return false;
  // In these runs the odd code is the capital: U+0141 is upper case and U+0142 its lower case.
  const bool oddRun = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
  return oddRun ? (code & 1) == 1 : (code & 1) == 0;
}

}  // namespace

CharacterClass ClassOf(uint32_t code) {
  auto letter = [](Script s, LetterCase c) { return CharacterClass{s, c}; };
  if ((code >= 'A' && code <= 'Z')) return letter(Script::Latin, LetterCase::Upper);
  if ((code >= 'a' && code <= 'z')) return letter(Script::Latin, LetterCase::Lower);
  // 0xD7 and 0xF7 are the multiplication and division signs, which sit among the letters.
  if (code >= 0xC0 && code <= 0xDE && code != 0xD7) return letter(Script::Latin, LetterCase::Upper);
  if (code >= 0xDF && code <= 0xFF && code != 0xF7) return letter(Script::Latin, LetterCase::Lower);
  if (code >= 0x100 && code <= 0x17F)
    return letter(Script::Latin, LatinExtendedUpper(code) ? LetterCase::Upper : LetterCase::Lower);
  // Must stay ahead of the next test, whose range contains 0x192.
  if (code == 0x192) return {};  // ƒ: the florin sign of the code pages
  if (code >= 0x180 && code <= 0x24F) return letter(Script::Latin, LetterCase::None);
  if (code == 0x386 || (code >= 0x388 && code <= 0x38F) || (code >= 0x391 && code <= 0x3AB))
    return letter(Script::Greek, code == 0x390 ? LetterCase::Lower : LetterCase::Upper);
  if (code == 0x390 || (code >= 0x3AC && code <= 0x3CE))
    return letter(Script::Greek, LetterCase::Lower);
  if (code >= 0x400 && code <= 0x42F) return letter(Script::Cyrillic, LetterCase::Upper);
  if (code >= 0x430 && code <= 0x45F) return letter(Script::Cyrillic, LetterCase::Lower);
  if (code >= 0x490 && code <= 0x4FF)
    return letter(Script::Cyrillic, (code & 1) == 0 ? LetterCase::Upper : LetterCase::Lower);
  if (code >= 0x5D0 && code <= 0x5EA) return letter(Script::Hebrew, LetterCase::None);
  if ((code >= 0x621 && code <= 0x64A) || (code >= 0xFE80 && code <= 0xFEFC))
    return letter(Script::Arabic, LetterCase::None);
  return {};
}

uint32_t ToLower(uint32_t code) {
  // Lets the tests below look at ranges alone: under 0x80 only A to Z get past this line, so
  // adding 0x20 cannot touch a digit.
  if (ClassOf(code).letterCase != LetterCase::Upper) return code;
  if (code < 0x80) return code + 0x20;
  if (code >= 0xC0 && code <= 0xDE) return code + 0x20;
  if (code < 0x180) return code + 1;
  if (code == 0x386) return 0x3AC;
  if (code >= 0x388 && code <= 0x38A) return code + 0x25;
  if (code == 0x38C) return 0x3CC;
  if (code == 0x38E || code == 0x38F) return code + 0x3F;
  if (code >= 0x391 && code <= 0x3AB) return code + 0x20;
  if (code >= 0x400 && code <= 0x40F) return code + 0x50;
  if (code >= 0x410 && code <= 0x42F) return code + 0x20;
  if (code >= 0x490 && code <= 0x4FF) return code + 1;
  // Reached by U+038B and U+038D, which ClassOf counts as upper case but no offset above covers.
  return code;
}

uint32_t DecodeUtf8At(std::string_view text, std::size_t at, std::size_t *length) {
  // The caller must pass `at` below the text's size. The cast keeps bytes from 0x80 up from
  // turning negative where char is signed.
  const auto lead = static_cast<unsigned char>(text[at]);
  *length = 1;
  if (lead < 0x80) return lead;
  std::size_t n;
  uint32_t code;
  // 0xC0 and 0xC1 are left out, as they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    code = lead & 0x07u;
  } else {
    return 0xFFFD;
  }
  if (text.size() - at < n) return 0xFFFD;
  for (std::size_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code = (code << 6) | (next & 0x3Fu);
  }
  // Indexed by sequence length, to refuse overlong forms: E0 80 80 decodes to 0, below 0x800. The
  // length stays 1 until this test has passed.
  static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  *length = n;
  return code;
}

void AppendUtf8(uint32_t code, std::string &out) {
  char bytes[4];
  out.append(bytes, EncodeUtf8(code, bytes));
}

}  // namespace de4reader
