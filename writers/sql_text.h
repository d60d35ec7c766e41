// SQL text for the dumps: identifiers, the values of PostgreSQL's COPY
// text format and SQLite literals.  A value reaches SQL text only through
// these, so whatever a file holds it stays one value.  Each appends to the
// caller's string, which a writer reuses from row to row.
#ifndef DE4_WRITERS_SQL_TEXT_H
#define DE4_WRITERS_SQL_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reader/typed_values.h"

namespace de4writers::sql {

// "name" with every " doubled: one identifier, whatever it holds.  Every
// SQL output quotes its names through these (SQLite and PostgreSQL alike).
void AppendIdentifier(std::string &out, std::string_view name);
std::string QuotedIdentifier(std::string_view name);

// PostgreSQL cuts identifiers to 63 bytes (and says so only in a notice),
// which could make two distinct long names one (de4reader::UniqueNames
// cuts them first).
inline constexpr std::size_t kPostgresNameBytes = 63;

// --- PostgreSQL COPY ... FROM stdin, text format ------------------------
// Columns are separated by a tab and rows end with a line feed.

inline constexpr std::string_view kCopyNull = "\\N";
// Ends the data of one COPY.
inline constexpr std::string_view kCopyEnd = "\\.";

// Backslash, tab, line feed and carriage return are escaped; every other
// byte stands as it is.
void AppendCopyText(std::string &out, std::string_view text);
// A bytea value in hex form, its backslash escaped for COPY: \\x0a1b...
void AppendCopyBytea(std::string &out, const uint8_t *bytes, std::size_t count);

// --- SQLite literals ------------------------------------------------------

// 'text' with every ' doubled.  A carriage return never stands in the
// literal: the sqlite3 shell reads its input a line at a time and drops a
// CR that ends a line, also inside a literal.  A text that holds some is
// its quoted runs joined with char(13): 'a' || char(13) || 'b'.  Each ||
// adds a level to the expression, of which SQLite takes 1000; a text of a
// form holds at most 255 characters, so it needs at most 511.
void AppendSqliteText(std::string &out, std::string_view text);
// X'0a1b...'
void AppendSqliteBlob(std::string &out, const uint8_t *bytes, std::size_t count);
// A REAL literal: always with a point or an exponent, so that SQLite does
// not read an integer; infinities as 9e999 and -9e999, which SQLite reads
// as its infinities.  NaN has no literal and must not come here.
// `text` is the number's shortest form (IeeeNumber::view()).
void AppendSqliteReal(std::string &out, double value, std::string_view text);

// Lower-case hex digits of `count` bytes in file order.
void AppendHex(std::string &out, const uint8_t *bytes, std::size_t count);

}  // namespace de4writers::sql

#endif
