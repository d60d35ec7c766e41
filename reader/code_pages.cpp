/*
 * Maps an encoding name to its table by stripping one known prefix and comparing the rest with
 * each page's name, and writes single code points as UTF-8.
 */
#include "code_pages.h"

#include <cctype>
#include <string>

namespace de4reader {

namespace {

// `text` without `prefix`, told apart without regard to case; `text`
// itself when it does not start with it.
std::string_view WithoutPrefix(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return text;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return text;
  return text.substr(prefix.size());
}

}  // namespace

const CodePage *FindCodePage(std::string_view encoding) {
  std::string_view number = encoding;
  for (std::string_view prefix : {"cp", "ibm", "windows-"}) {
    // Each prefix is tried on the whole name, so at most one is removed: "IBM866" leaves "866",
    // while a bare "cp" leaves nothing and finds no page.
    number = WithoutPrefix(encoding, prefix);
    if (number != encoding) break;
  }
  if (number.empty()) return nullptr;
  for (const CodePage &page : CodePages())
    if (number == std::string_view(page.name).substr(2)) return &page;
  return nullptr;
}

// Writes one to four bytes and no terminator, so `out` needs room for four. U+0416 takes two: 0xC0
// | 0x10 gives 0xD0, and 0x80 | 0x16 gives 0x96.
std::size_t EncodeUtf8(uint32_t code, char *out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

}  // namespace de4reader
