// The single-byte DOS and Windows code pages de4 reads by itself: a table
// of 256 characters each, generated once from iconv into
// code_page_tables.cpp (scripts/make-code-pages.sh), so that every build
// converts alike, with iconv or without.
#ifndef DE4_READER_CODE_PAGES_H
#define DE4_READER_CODE_PAGES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace de4reader {

// The character of a byte that the code page leaves without one.
inline constexpr uint32_t kUnmapped = 0xFFFFFFFF;

struct CodePage {
  const char *name;            // "cp866", as --encoding takes it
  const char *script;          // "Cyrillic (Russian)"
  const uint32_t *characters;  // 256 code points, kUnmapped for none
};

extern const CodePage kCodePages[];
extern const std::size_t kCodePageCount;

inline std::span<const CodePage> CodePages() { return {kCodePages, kCodePageCount}; }

// The code page an encoding name means: "cp866", "CP866", "IBM866" or
// "866"; "cp1251", "windows-1251" or "1251".  Null for any other name.
const CodePage *FindCodePage(std::string_view encoding);

// Appends the UTF-8 of `code` (below U+110000) to `out`; returns its length.
std::size_t EncodeUtf8(uint32_t code, char *out);

}  // namespace de4reader

#endif
