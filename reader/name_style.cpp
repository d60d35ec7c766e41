#include "name_style.h"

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
    const uint32_t code = DecodeUtf8At(name, at, &length);
    const bool kept = IsLetter(code) || (code >= '0' && code <= '9');
    if (style == NameStyle::Lower) {
      if (code == 0xFFFD && length == 1)
        out += name[at];  // not UTF-8 (--encoding raw): the byte as it is
      else
        AppendUtf8(ToLower(code), out);
    } else if (kept) {
      if (gap && !out.empty()) out += '_';
      gap = false;
      if (out.empty() && code >= '0' && code <= '9') out += '_';
      AppendUtf8(ToLower(code), out);
    } else {
      gap = true;
    }
    at += length;
  }
  return out;
}

void StyledNames::Begin(const DocumentInfo &info) {
  DocumentInfo styled = info;
  for (Field &field : styled.fields) field.name = StyledName(field.name, style_);
  next_.Begin(styled);
}

}  // namespace de4reader
