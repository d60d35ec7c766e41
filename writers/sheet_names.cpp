#include "sheet_names.h"

#include <algorithm>
#include <cstdint>

namespace de4writers {

namespace {

constexpr std::string_view kRefused = "[]:*?/\\";

// The code points of UTF-8 text; the text must be valid (names are mended
// before they come here).
std::vector<char32_t> Decoded(const std::string &text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string Encoded(const std::vector<char32_t> &points) {
  std::string out;
  for (char32_t c : points) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Lower case for the letters of the code pages these files are written in:
// Latin, Greek and Cyrillic capitals.  A spreadsheet compares sheet names
// without regard to case.
char32_t Folded(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149)
    return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? c + (c & 1) : c | 1;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

std::string FoldedName(const std::string &name) {
  std::vector<char32_t> points = Decoded(name);
  for (char32_t &c : points) c = Folded(c);
  return Encoded(points);
}

}  // namespace

bool SheetNames::Taken(const std::string &name) const {
  return std::find(folded_.begin(), folded_.end(), FoldedName(name)) != folded_.end();
}

SheetName SheetNames::Add(const std::string &wanted, std::size_t part) {
  std::vector<char32_t> base = Decoded(wanted);
  std::string reason;
  auto because = [&reason](const std::string &why) {
    if (reason.empty()) reason = why;
  };
  for (char32_t &c : base) {
    if (c < 0x80 && kRefused.find(static_cast<char>(c)) != std::string_view::npos) {
      c = '_';
      because("a sheet name has none of []:*?/\\");
    } else if (c < 0x20) {
      c = '_';
      because("a sheet name has no control characters");
    }
  }
  if (!base.empty() && (base.front() == '\'' || base.back() == '\'')) {
    if (base.front() == '\'') base.front() = '_';
    if (base.back() == '\'') base.back() = '_';
    because("a sheet name neither begins nor ends with an apostrophe");
  }
  if (base.empty()) {
    base = Decoded("records");
    because("a sheet needs a name");
  }
  // "NAME (2)" for a part, "NAME (n)" for a name taken: the suffix is kept
  // whole, the name cut to make room for it.
  auto with = [&base](const std::string &suffix) {
    const std::vector<char32_t> tail = Decoded(suffix);
    std::vector<char32_t> points = base;
    if (points.size() + tail.size() > kSheetNameCharacters) {
      points.resize(kSheetNameCharacters - tail.size());
      // An apostrophe that the cut leaves last stays refused.
      if (tail.empty() && !points.empty() && points.back() == '\'') points.back() = '_';
    }
    points.insert(points.end(), tail.begin(), tail.end());
    return Encoded(points);
  };
  const std::string partSuffix = part > 1 ? " (" + std::to_string(part) + ")" : "";
  std::string name = with(partSuffix);
  if (Decoded(name).size() < base.size() + Decoded(partSuffix).size())
    because("a sheet name has at most 31 characters");
  for (std::size_t n = 2; Taken(name); ++n) {
    name = with(partSuffix + " (" + std::to_string(n) + ")");
    because("an earlier sheet has that name, without regard to case");
  }
  folded_.push_back(FoldedName(name));
  // A part's own suffix is no renaming: the name is what it was asked to be.
  if (part > 1 && name == Encoded(base) + partSuffix && reason.empty()) return {name, {}};
  return {name, reason};
}

}  // namespace de4writers
