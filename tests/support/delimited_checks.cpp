/*
 * Parses exported CSV and TSV text back into rows and holds them against the captured records.
 * CheckCsv has ParseCsv split the whole text first, while CheckTsv cuts lines and cells as views
 * and unescapes a cell when it compares it. Both settle the row count before the loops that index
 * rows by record. Mismatches go to Broken, and the code after such a call relies on its not
 * returning.
 */
#include "support/delimited_checks.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "support/broken_output.h"

namespace de4test {

using de4reader::ValueKind;

namespace {

// RFC 4180 with CRLF line ends; each field with whether it was quoted.
struct CsvField {
  std::string text;
  bool quoted = false;
};

// Walks the text with one index: the outer loop makes rows, the middle one fields, the inner ones
// characters. A row must end in CRLF, the last one too, so an empty text gives no rows.
std::vector<std::vector<CsvField>> ParseCsv(const std::string &csv) {
  std::vector<std::vector<CsvField>> rows;
  std::size_t i = 0;
  while (i < csv.size()) {
    std::vector<CsvField> row;
    for (;;) {
      CsvField field;
      if (i < csv.size() && csv[i] == '"') {
        field.quoted = true;
        ++i;
        for (;;) {
          if (i >= csv.size()) Broken("CSV: a quoted field runs to the end");
          if (csv[i] == '"') {
            // A doubled quote adds one quote and the field goes on; a single one closes it. The
            // input "a""b" thus gives a"b.
            if (i + 1 < csv.size() && csv[i + 1] == '"') {
              field.text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field.text += csv[i++];
        }
      } else {
        while (i < csv.size() && csv[i] != ',' && csv[i] != '\r' && csv[i] != '\n') {
          if (csv[i] == '"') Broken("CSV: a quote inside an unquoted field");
          field.text += csv[i++];
        }
      }
      row.push_back(std::move(field));
      // A comma opens another field even at the end of a row, so a comma right before the CRLF
      // gives a last field that is empty and unquoted.
      if (i < csv.size() && csv[i] == ',') {
        ++i;
        continue;
      }
      // At the end of the text compare sees an empty piece and differs, so a missing last CRLF is
      // caught here, as is a lone carriage return or line feed.
      if (csv.compare(i, 2, "\r\n") != 0)
        Broken("CSV: a field is followed by no delimiter or CRLF");
      i += 2;
      break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Sets null from the whole cell before the walk, so only a cell of exactly \N is NULL, and its
// text comes out empty.
std::string TsvUnescape(std::string_view text, bool &null) {
  null = text == "\\N";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) Broken("TSV: a backslash ends a field");
    switch (text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      case 'N':
        if (!null) Broken("TSV: \\N inside a field");
        break;
      default: Broken("TSV: unknown escape \\%c", text[i]);
    }
  }
  return out;
}

}  // namespace

void CheckCsv(const std::string &csv, const Capture &read) {
  std::vector<std::vector<CsvField>> rows = ParseCsv(csv);
  if (rows.size() != read.kept().size() + 1)
    Broken("CSV: %zu rows for %zu records and a header", rows.size(), read.kept().size());
  const std::vector<de4reader::Field> &fields = read.info.fields;
  // No fields at all makes an empty header line: one empty field.
  const std::size_t columns = fields.empty() ? 1 : fields.size();
  if (rows[0].size() != columns) Broken("CSV: the header has %zu fields", rows[0].size());
  for (std::size_t f = 0; f < fields.size(); ++f)
    if (rows[0][f].text != fields[f].name) Broken("CSV: header field %zu is not the name", f);
  std::string scratch;
  for (std::size_t r = 0; r < read.kept().size(); ++r) {
    const KeptRecord &record = read.kept()[r];
    const std::vector<CsvField> &row = rows[r + 1];
    // A record without values still takes a line, which parses as one empty field, so the width
    // wanted is at least 1.
    if (row.size() != std::max<std::size_t>(record.size(), 1))
      Broken("CSV: row %zu has %zu fields for %zu values", r, row.size(), record.size());
    for (std::size_t v = 0; v < record.size(); ++v) {
      const Value &value = record[v];
      const CsvField &field = row[v];
      if (value.kind == ValueKind::Null) {
        if (!field.text.empty() || field.quoted)
          Broken("CSV: record %zu value %zu is NULL but written as a value", r, v);
      } else if (field.text != Written(value, scratch) ||
                 (value.kind == ValueKind::Text && value.text.empty() && !field.quoted)) {
        Broken("CSV: record %zu value %zu does not read back", r, v);
      }
    }
  }
}

void CheckTsv(const std::string &tsv, const Capture &read) {
  std::vector<std::vector<std::string_view>> rows;
  std::string_view rest(tsv);
  while (!rest.empty()) {
    // Cutting on raw line feeds and tabs before unescaping works because inside a value they stand
    // as \n and \t.
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) Broken("TSV: the last line has no line feed");
    std::string_view line = rest.substr(0, end);
    if (line.find('\r') != std::string_view::npos) Broken("TSV: a carriage return in a line");
    std::vector<std::string_view> cells;
    for (;;) {
      std::size_t tab = line.find('\t');
      // Without a tab left, substr takes the rest of the line, so an empty line still gives one
      // empty cell.
      cells.push_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    rows.push_back(std::move(cells));
    rest.remove_prefix(end + 1);
  }
  if (rows.size() != read.kept().size() + 1)
    Broken("TSV: %zu lines for %zu records and a header", rows.size(), read.kept().size());
  const std::vector<de4reader::Field> &fields = read.info.fields;
  bool null = false;
  for (std::size_t f = 0; f < fields.size(); ++f)
    if (f >= rows[0].size() || TsvUnescape(rows[0][f], null) != fields[f].name)
      Broken("TSV: header field %zu is not the name", f);
  std::string scratch;
  for (std::size_t r = 0; r < read.kept().size(); ++r) {
    const KeptRecord &record = read.kept()[r];
    const std::vector<std::string_view> &row = rows[r + 1];
    if (row.size() != std::max<std::size_t>(record.size(), 1))
      Broken("TSV: line %zu has %zu fields for %zu values", r, row.size(), record.size());
    for (std::size_t v = 0; v < record.size(); ++v) {
      // The comparison is made after unescaping, so bytes 0A must stand in the cell as \\x0A; a
      // bare \x is an unknown escape.
      std::string text = TsvUnescape(row[v], null);
      // Stored bytes as PostgreSQL's bytea text: \x and the hex digits.
      const std::string written = record[v].kind == ValueKind::Bytes ? "\\x" + record[v].text
                                                                     : Written(record[v], scratch);
      // A stored text \N has to be written \\N, which unescapes to \N with null false.
      if (null != (record[v].kind == ValueKind::Null) || (!null && text != written))
        Broken("TSV: record %zu value %zu does not read back", r, v);
    }
  }
}

}  // namespace de4test
