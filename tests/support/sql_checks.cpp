/*
 * Reads SQL output back and compares it with the records its writer was handed, row by row and in
 * order. A dump for SQLite is run in an in-memory database and then goes through the same table
 * check that a caller can apply to a database of its own. A dump for PostgreSQL is not run: its
 * COPY block is located in the text and its fields are unescaped here. Either way the first
 * difference ends in Broken.
 */
#include "support/sql_checks.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/broken_output.h"

namespace de4test {

using de4reader::ValueKind;

namespace {

// SQLite before 3.43 does not always round a decimal literal to the nearest
// double: a dump's shortest text of a number loads up to one step away from
// it.  Only the dump is let off that step; de4 sqlite binds the number.
bool SameReal(double stored, double wanted, bool fromLiteral) {
  if (stored == wanted) return true;
  // The two nextafter calls give the neighbouring doubles above and below the wanted one.
  return fromLiteral && (stored == std::nextafter(wanted, HUGE_VAL) ||
                         stored == std::nextafter(wanted, -HUGE_VAL));
}

// One field of PostgreSQL's COPY text format; false for \N.
bool CopyField(std::string_view field, std::string &out) {
  out.clear();
  // Tested on the raw field, before unescaping: a text that itself reads \N arrives as \\N and is
  // not taken for NULL.
  if (field == "\\N") return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // Steps onto the character after the backslash, so the loop's own step then passes the whole
    // escape.
    if (++i >= field.size()) Broken("COPY: a backslash ends a field");
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: Broken("COPY: an escape de4 does not write: \\%c", field[i]);
    }
  }
  return true;
}

}  // namespace

void CheckSqlite(sqlite3 *db, const Capture &read, const char *what, bool fromLiterals) {
  sqlite3_stmt *select = nullptr;
  // Ordering by rowid gives the rows back in the order of insertion, which pairs row r with record
  // r.
  if (sqlite3_prepare_v2(db, "SELECT * FROM \"F\" ORDER BY rowid", -1, &select, nullptr) !=
      SQLITE_OK)
    Broken("%s: no table F: %s", what, sqlite3_errmsg(db));
  std::size_t r = 0;
  for (int rc; (rc = sqlite3_step(select)) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW) Broken("%s: reading back failed: %s", what, sqlite3_errmsg(db));
    if (r >= read.kept().size()) Broken("%s: more rows than records", what);
    const KeptRecord &record = read.kept()[r];
    if (static_cast<std::size_t>(sqlite3_column_count(select)) != record.size())
      Broken("%s: %d columns for %zu values", what, sqlite3_column_count(select), record.size());
    for (std::size_t v = 0; v < record.size(); ++v) {
      const int c = static_cast<int>(v);
      const Value &value = record[v];
      // Taken before the value is fetched, because SQLite may convert a value on access and its
      // type is undefined after that.
      const int type = sqlite3_column_type(select, c);
      bool same = false;
      switch (value.kind) {
        case ValueKind::Null: same = type == SQLITE_NULL; break;
        case ValueKind::Integer:
          same = type == SQLITE_INTEGER && sqlite3_column_int64(select, c) == value.integer;
          break;
        case ValueKind::Real:
          same = type == SQLITE_FLOAT &&
                 SameReal(sqlite3_column_double(select, c), value.real, fromLiterals);
          break;
        case ValueKind::Bytes: {
          const auto *blob = static_cast<const uint8_t *>(sqlite3_column_blob(select, c));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, c));
          // The sizes are compared first, so std::equal never reads past the blob; for an empty
          // blob SQLite returns a null pointer, which is then not read.
          same = type == SQLITE_BLOB && size == value.bytes.size() &&
                 std::equal(value.bytes.begin(), value.bytes.end(), blob);
          break;
        }
        default: {
          const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(select, c));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, c));
          // The view is built from the byte count, so a text holding a zero byte is compared to
          // its full length.
          same = type == SQLITE_TEXT &&
                 std::string_view(chars != nullptr ? chars : "", size) == value.text;
        }
      }
      if (!same) Broken("%s: record %zu value %zu does not read back", what, r, v);
    }
    ++r;
  }
  sqlite3_finalize(select);
  if (r != read.kept().size()) Broken("%s: %zu rows for %zu records", what, r, read.kept().size());
}

void CheckSqliteDump(const std::string &dump, const Capture &read) {
  // One connection is opened on the first call and reused by later ones.
  static sqlite3 *db = [] {
    sqlite3 *opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK) Broken("cannot open SQLite");
    return opened;
  }();
  char *error = nullptr;
  if (sqlite3_exec(db, dump.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied before sqlite3_free releases the message.
    std::string why = error != nullptr ? error : "?";
    sqlite3_free(error);
    Broken("SQL dump for SQLite: %s", why.c_str());
  }
  CheckSqlite(db, read, "SQL dump for SQLite", true);
  // Clears the way for the next dump, whose CREATE TABLE would fail if F were still there.
  sqlite3_exec(db, "DROP TABLE \"F\"", nullptr, nullptr, nullptr);
}

void CheckPostgresDump(const std::string &dump, const Capture &read) {
  // The COPY statement, found as psql finds it: outside quoted names and
  // literals, which may hold anything, line feeds and "FROM stdin;" too.
  std::size_t at = std::string::npos;
  // Set once the statement's start is seen at the beginning of a line. Its column list is then
  // scanned with the same quote rules, so a column named like the end of the statement does not
  // end it early.
  bool inCopy = false;
  char quote = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    const char c = dump[i];
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (!inCopy && (i == 0 || dump[i - 1] == '\n') &&
               dump.compare(i, 9, "COPY \"F\" ") == 0) {
      inCopy = true;
      // The match is 9 characters long; 8 are skipped here and the loop's step takes the ninth.
      i += 8;
    } else if (inCopy && dump.compare(i, 13, " FROM stdin;\n") == 0) {
      // Just past the 13 matched characters, the line feed included: the first byte of the data.
      at = i + 13;
      break;
    }
  }
  if (at == std::string::npos) Broken("SQL dump for PostgreSQL: no COPY ... FROM stdin");
  std::string text;
  std::string scratch;
  for (std::size_t r = 0;; ++r) {
    const std::size_t end = dump.find('\n', at);
    if (end == std::string::npos) Broken("COPY: the data does not end");
    std::string_view line(dump.data() + at, end - at);
    at = end + 1;
    // The end marker cannot be confused with a row, as a backslash in a value is written doubled.
    if (line == "\\.") {
      if (r != read.kept().size()) Broken("COPY: %zu rows for %zu records", r, read.kept().size());
      break;
    }
    if (r >= read.kept().size()) Broken("COPY: more rows than records");
    const KeptRecord &record = read.kept()[r];
    std::size_t v = 0;
    for (;; ++v) {
      const std::size_t tab = line.find('\t');
      // Without a tab left, substr takes the rest of the line, which is the last field; an empty
      // line is thus one empty field.
      std::string_view field = line.substr(0, tab);
      if (v >= record.size()) Broken("COPY: row %zu has more fields than values", r);
      const Value &value = record[v];
      const bool present = CopyField(field, text);
      // True when exactly one holds: the field is present or the value is NULL.
      bool same = present != (value.kind == ValueKind::Null);
      if (same && present) {
        // Bytes are expected as \x and their hex digits. The dump doubles that backslash, and
        // CopyField has already made it one: \\x0a is compared as \x0a.
        same = value.kind == ValueKind::Bytes ? text == "\\x" + value.text
                                              : text == Written(value, scratch);
      }
      if (!same) Broken("COPY: record %zu value %zu does not read back", r, v);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    // v is the index of the last field, so the count is one more.
    if (v + 1 != record.size()) Broken("COPY: row %zu has %zu fields", r, v + 1);
  }
  // Compares all that remains after the end marker, so extra text behind COMMIT is a fault too.
  if (dump.compare(at, std::string::npos, "COMMIT;\n") != 0)
    Broken("SQL dump for PostgreSQL: does not end with COMMIT");
}

}  // namespace de4test
