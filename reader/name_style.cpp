/*
 * Rewrites names one code point at a time, and does the same to the field names of a whole
 * document as its description passes down a chain of sinks. Only Begin changes anything: it styles
 * the names before the next sink sees them, and records and the outcome go through untouched.
 */
#include "name_style.h"

#include <optional>

#include "ascii_letters.h"
#include "reserved_words.h"
#include "unicode_letters.h"

namespace de4reader {

bool ParseNameStyle(std::string_view name, NameStyle *style) {
  return ParseNamed(kNameStyles, name, style);
}

std::string StyledName(std::string_view name, NameStyle style) {
  if (style == NameStyle::AsIs) return std::string(name);
  std::string out;
  bool gap = false;  // a run of other characters since the last letter or digit
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length;
    // A real U+FFFD takes three bytes in UTF-8, so the length tells it from a byte that did not
    // decode.
    const uint32_t code = DecodeUtf8At(name, at, &length);
    at += length;
    if (style == NameStyle::Lower) {
      if (code == 0xFFFD && length == 1)
        out += name[at - length];  // not UTF-8 (--encoding raw): the byte as it is
      else
        AppendUtf8(ToLower(code), out);
      continue;
    }
    std::string_view kept;
    char ascii = 0;
    if ((code >= '0' && code <= '9') || (code >= 'a' && code <= 'z')) {
      ascii = static_cast<char>(code);
    } else if (code >= 'A' && code <= 'Z') {
      ascii = static_cast<char>(code - 'A' + 'a');
    } else if (IsLetter(code)) {
      const std::optional<std::string_view> spelled = AsciiSpelling(code);
      if (spelled && spelled->empty()) continue;  // a letter spelled as nothing: no gap either
      if (spelled) kept = *spelled;
    }
    if (ascii != 0) kept = std::string_view(&ascii, 1);
    if (kept.empty()) {
      gap = true;
      continue;
    }
    // Writing the _ only once another character is kept leaves none at either end: " CUST  NO."
    // gives cust_no.
    if (gap && !out.empty()) out += '_';
    gap = false;
    if (out.empty() && kept[0] >= '0' && kept[0] <= '9') out += '_';
    out += kept;
  }
  // Tested last, on the finished lower-case name, so "Order" is caught too.
  if (style == NameStyle::Snake && IsReservedWord(out)) out += '_';
  return out;
}

bool EndsAfterReservedWord(std::string_view styled, NameStyle style) {
  // Snake case puts a _ at the end of no other name.
  return style == NameStyle::Snake && styled.size() > 1 && styled.back() == '_' &&
         IsReservedWord(styled.substr(0, styled.size() - 1));
}

std::string StyledFieldName(const Field &field, NameStyle style) {
  return field.type == ValueType::Boolean ? field.name : StyledName(field.name, style);
}

void StyledNames::Begin(const DocumentInfo &info) {
  // The copy dies when this returns, so the next sink must copy what it keeps.
  DocumentInfo styled = info;
  for (Field &field : styled.fields) field.name = StyledFieldName(field, style_);
  next_.Begin(styled);
}

}  // namespace de4reader
