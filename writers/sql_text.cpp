/*
 * Appends names and values to a string as SQL source, byte by byte. No function clears the string,
 * so a caller builds a whole row from successive calls. Working on bytes suits UTF-8, where the
 * characters escaped here never occur inside a longer sequence.
 */
#include "writers/sql_text.h"

#include <cmath>

namespace de4writers::sql {

void AppendIdentifier(std::string &out, std::string_view name) {
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string QuotedIdentifier(std::string_view name) {
  std::string out;
  AppendIdentifier(out, name);
  return out;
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
  // Writes two backslashes and an x; COPY undoes one level, and bytea input then sees \x before
  // the digits.
  out += "\\\\x";
  AppendHex(out, bytes, count);
}

// CR, b gives char(13) || 'b': `first` leaves out the joining || and `quoted` tells whether a run
// needs closing.
void AppendSqliteText(std::string &out, std::string_view text) {
  // Each carriage return as char(13) between the quoted runs around it:
  // 'a' || char(13) || '<LF>b' for a, CR, LF, b.
  bool quoted = false;  // a quoted run is open
  bool first = true;    // nothing of the value written yet
  for (char c : text) {
    if (c == '\r') {
      if (quoted) out += '\'';
      quoted = false;
      out += first ? "char(13)" : " || char(13)";
    } else {
      if (!quoted) out += first ? "'" : " || '";
      quoted = true;
      if (c == '\'') out += '\'';
      out += c;
    }
    first = false;
  }
  // An empty text never entered the loop and still needs a literal.
  if (first) out += "''";
  if (quoted) out += '\'';
}

void AppendSqliteBlob(std::string &out, const uint8_t *bytes, std::size_t count) {
  out += "X'";
  AppendHex(out, bytes, count);
  out += '\'';
}

void AppendSqliteReal(std::string &out, double value, std::string_view text) {
  if (std::isinf(value)) {
    out += value < 0 ? "-9e999" : "9e999";
    return;
  }
  out += text;
  // "5" becomes "5.0", while "1e20" and "0.5" stay as they are.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace de4writers::sql
