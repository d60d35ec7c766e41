/*
 * Builds pieces of SQL text: quoted identifiers, distinct names, fields for PostgreSQL's COPY and
 * literals for SQLite. The Append functions only add to the end of `out`, so a row can be put
 * together in one string. UniqueNames works on bare names, and its byte limit leaves out the
 * quotes that AppendIdentifier adds.
 */
#include "typed/sql_text.h"

#include <cmath>
#include <set>

namespace de4typed::sql {

namespace {

// Folds ASCII letters only; bytes of other characters stay as they are.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most `maxBytes` bytes of `name`, never half a character.
std::string_view Cut(std::string_view name, std::size_t maxBytes) {
  if (maxBytes == kUnlimitedName || name.size() <= maxBytes) return name;
  // name[end] is the first byte left out. If it continues a character, the cut moves back to that
  // character's start: "aé" (61 C3 A9) cut at 2 gives "a".
  std::size_t end = maxBytes;
  while (end > 0 && IsContinuationByte(name[end])) --end;
  return name.substr(0, end);
}

}  // namespace

void AppendIdentifier(std::string &out, std::string_view name) {
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::vector<std::string> UniqueNames(const std::vector<std::string> &names,
                                     std::size_t maxBytes) {
  std::vector<std::string> unique;
  unique.reserve(names.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string base = names[i];
    if (base.empty()) base.append("field").append(std::to_string(i + 1));
    std::string name(Cut(base, maxBytes));
    // The suffix goes on `base`, not on the last try, so _3 follows _2. "Name" and "NAME" give
    // "Name" and "NAME_2", or "NA_2" with a limit of 4 bytes.
    for (int n = 2; taken.count(Folded(name)) != 0; ++n) {
      std::string suffix(1, '_');
      suffix.append(std::to_string(n));
      std::string_view head = base;
      if (maxBytes != kUnlimitedName)
        head = maxBytes > suffix.size() ? Cut(base, maxBytes - suffix.size())
                                        : std::string_view();
      name.assign(head).append(suffix);
    }
    taken.insert(Folded(name));
    unique.push_back(std::move(name));
  }
  return unique;
}

void AppendCopyText(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void AppendHex(std::string &out, const uint8_t *bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
}

void AppendCopyBytea(std::string &out, const uint8_t *bytes, std::size_t count) {
  // Two backslashes and an x: COPY reads the pair as one, which leaves the \x that starts bytea in
  // hex.
  out += "\\\\x";
  AppendHex(out, bytes, count);
}

void AppendSqliteText(std::string &out, std::string_view text) {
  out += '\'';
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

void AppendSqliteBlob(std::string &out, const uint8_t *bytes, std::size_t count) {
  out += "X'";
  AppendHex(out, bytes, count);
  out += '\'';
}

void AppendSqliteReal(std::string &out, double value, std::string_view text) {
  // SQLite has no word for infinity, but a literal too large for a double becomes one.
  if (std::isinf(value)) {
    out += value < 0 ? "-9e999" : "9e999";
    return;
  }
  out += text;
  // Keeps a whole number REAL: "5" becomes "5.0", while "1e+20" stays.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace de4typed::sql
