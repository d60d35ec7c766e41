// de4's side of a document: one packed input (the layout is in
// tests/support/document_driver.h) is read through de4's reader, with the
// filter linked in and both files served from memory, into every writer at
// once.  Besides the sanitizers, it is a crash when an output is not what it
// claims to be:
//   - the JSON (array or lines) does not parse, or does not hold the
//     delivered values under the column names;
//   - the CSV or TSV does not parse back into the delivered values;
//   - the SQLite table does not hold one row per delivered record, value
//     for value, whether de4 wrote it or its SQL dump for SQLite made it;
//   - the SQL dump for PostgreSQL does not read back as COPY text;
//   - a text is not valid UTF-8 where the format asks for it (everywhere
//     but CSV, TSV and the table with encoding raw).
//
// The host-behaviour bytes of the input choose de4's options instead:
//   flags bits 0-1  encoding: cp437, raw, cp932 (through iconv), UTF-8
//   flags bit 5     --skip-damaged
//   flags bit 6     the data file is F.DBM
//   flags bit 7     --dates iso --numbers ieee, each output with its own
//                   typed values in front of it
//   fault byte      0: no limit, else --limit (byte - 1)
//   limits bits 4-5 --date-order: mdy, dmy, ymd, mdy
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "de4filter.h"
#include "reader/column_names.h"
#include "reader/document_reader.h"
#include "reader/export_pipeline.h"
#include "reader/memory_files.h"
#include "reader/reader_error.h"
#include "support/document_driver.h"
#include "reader/typed_records.h"
#include "writers/csv_writer.h"
#include "writers/field_list_writer.h"
#include "writers/json_writer.h"
#include "writers/output.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"
#include "writers/table_writer.h"
#include "writers/tsv_writer.h"

using de4reader::ValueKind;

namespace {

[[noreturn]] void Broken(const char *format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fprintf(stderr, "de4 fuzz: ");
  std::vfprintf(stderr, format, arguments);
  std::fprintf(stderr, "\n");
  va_end(arguments);
  std::abort();
}

// A value as delivered, kept past the sink's call.
struct Value {
  ValueKind kind = ValueKind::Null;
  std::string text;  // texts; the hex digits of stored bytes
  int64_t integer = 0;
  double real = 0;
  std::vector<uint8_t> bytes;
};
using KeptRecord = std::vector<Value>;

std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string out(2 * bytes.size(), '\0');
  de4reader::WriteHex(bytes, out.data());
  return out;
}

bool ValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    static constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// An in-memory file for a writer's output.  One of each lives for the whole
// run and is emptied before every input: making them anew costs more than
// reading most inputs.
class MemoryOutput {
 public:
  explicit MemoryOutput(const char *name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) Broken("memfd_create failed");
    output_.emplace(fd_, name);
  }
  ~MemoryOutput() { close(fd_); }
  MemoryOutput(const MemoryOutput &) = delete;
  MemoryOutput &operator=(const MemoryOutput &) = delete;

  de4writers::Output &Fresh() {
    output_->Flush();
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) Broken("cannot empty a memfd");
    return *output_;
  }
  std::string Contents() {
    output_->Flush();
    std::string out;
    char buffer[65536];
    for (off_t at = 0;;) {
      ssize_t n = pread(fd_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return out;
  }

 private:
  int fd_;
  std::optional<de4writers::Output> output_;
};

KeptRecord Keep(const de4reader::RecordView &view) {
  KeptRecord kept;
  kept.reserve(view.values.size());
  for (const de4reader::ValueView &value : view.values) {
    Value v;
    v.kind = value.kind;
    v.integer = value.integer;
    v.real = value.real;
    if (value.kind == ValueKind::Bytes) {
      v.bytes.assign(value.bytes.begin(), value.bytes.end());
      v.text = Hex(v.bytes);
    } else if (value.kind != ValueKind::Null) {
      v.text.assign(value.text);
    }
    kept.push_back(std::move(v));
  }
  return kept;
}

// What reaches one writer, kept past the sink's calls, on its way to the
// writer.  A writer that refuses the document in Begin gets nothing more.
class Capture : public de4reader::RecordSink {
 public:
  Capture(const char *captureName, de4reader::RecordSink &writer)
      : name(captureName), writer_(writer) {}
  void Begin(const de4reader::DocumentInfo &document) override {
    info = document;
    try {
      writer_.Begin(document);
    } catch (const de4reader::Error &error) {
      refused = true;
      why = error.what();
    }
  }
  bool Record(const de4reader::RecordView &view) override {
    if (shared == nullptr) records.push_back(Keep(view));
    if (!refused) writer_.Record(view);
    return true;
  }
  void End(const de4reader::ReadOutcome &outcome) override {
    if (!refused) writer_.End(outcome);
  }
  bool writes(const de4reader::RecordSink &writer) const { return &writer == &writer_; }
  // What the writer was handed.
  const std::vector<KeptRecord> &kept() const { return shared != nullptr ? *shared : records; }
  // Without typed values every writer is handed the records as delivered:
  // one copy of them serves all.
  const std::vector<KeptRecord> *shared = nullptr;

  const char *name;
  bool refused = false;
  std::string why;
  de4reader::DocumentInfo info;
  std::vector<KeptRecord> records;

 private:
  de4reader::RecordSink &writer_;
};

// One writer's way in: the export pipeline's chain in front of it (its
// typed values, when asked for), then what it is handed is kept.
struct Lane {
  Lane(const char *name, de4reader::RecordSink &writer, de4reader::ExportPipeline &pipeline,
       de4typed::Target target)
      : capture(name, writer), chain(pipeline, capture, target) {}
  de4reader::RecordSink &head() { return chain; }
  Capture capture;
  de4reader::WriterChain chain;
};

// Hands every record as it comes to each lane, and keeps it as delivered.
class FanOut : public de4reader::RecordSink {
 public:
  std::deque<Lane> lanes;
  de4reader::DocumentInfo info;
  std::vector<KeptRecord> records;

  void Begin(const de4reader::DocumentInfo &document) override {
    info = document;
    for (Lane &lane : lanes) lane.head().Begin(document);
  }
  bool Record(const de4reader::RecordView &view) override {
    records.push_back(Keep(view));
    for (Lane &lane : lanes) lane.head().Record(view);
    return true;
  }
  void End(const de4reader::ReadOutcome &outcome) override {
    for (Lane &lane : lanes) lane.head().End(outcome);
  }
  const Capture &Of(const de4reader::RecordSink &writer) const {
    for (const Lane &lane : lanes)
      if (lane.capture.writes(writer)) return lane.capture;
    Broken("no lane for a writer");
  }
};

// The text a value is written as in CSV and TSV, and as a JSON string.
const std::string &Written(const Value &value, std::string &scratch) {
  if (value.kind == ValueKind::Integer) {
    scratch = std::to_string(value.integer);
    return scratch;
  }
  return value.text;
}

// RFC 4180 with CRLF line ends; each field with whether it was quoted.
struct CsvField {
  std::string text;
  bool quoted = false;
};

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
      if (i < csv.size() && csv[i] == ',') {
        ++i;
        continue;
      }
      if (csv.compare(i, 2, "\r\n") != 0) Broken("CSV: a field is followed by no delimiter or CRLF");
      i += 2;
      break;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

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

void CheckTsv(const std::string &tsv, const Capture &read) {
  std::vector<std::vector<std::string_view>> rows;
  std::string_view rest(tsv);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) Broken("TSV: the last line has no line feed");
    std::string_view line = rest.substr(0, end);
    if (line.find('\r') != std::string_view::npos) Broken("TSV: a carriage return in a line");
    std::vector<std::string_view> cells;
    for (;;) {
      std::size_t tab = line.find('\t');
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
      std::string text = TsvUnescape(row[v], null);
      if (null != (record[v].kind == ValueKind::Null) ||
          (!null && text != Written(record[v], scratch)))
        Broken("TSV: record %zu value %zu does not read back", r, v);
    }
  }
}

void CheckJsonObject(const nlohmann::json &object, const KeptRecord &record,
                     const std::vector<std::string> &keys, std::size_t r) {
  if (!object.is_object() || object.size() != record.size())
    Broken("JSON: record %zu is not an object of %zu members", r, record.size());
  for (std::size_t v = 0; v < record.size(); ++v) {
    auto member = object.find(keys[v]);
    if (member == object.end()) Broken("JSON: record %zu lacks its key %zu", r, v);
    const Value &value = record[v];
    bool same = false;
    switch (value.kind) {
      case ValueKind::Null: same = member->is_null(); break;
      case ValueKind::Integer:
        same = member->is_number_integer() && member->get<int64_t>() == value.integer;
        break;
      case ValueKind::Real:
        same = member->is_number() && member->get<double>() == value.real;
        break;
      default:
        same = member->is_string() && member->get<std::string>() == value.text;
    }
    if (!same) Broken("JSON: record %zu value %zu does not read back", r, v);
  }
}

void CheckJson(const std::string &text, const Capture &read, bool lines) {
  const std::vector<std::string> keys = de4reader::ColumnNames(read.info.fields);
  try {
    if (!lines) {
      nlohmann::json array = nlohmann::json::parse(text);
      if (!array.is_array() || array.size() != read.kept().size())
        Broken("JSON: not an array of %zu records", read.kept().size());
      for (std::size_t r = 0; r < read.kept().size(); ++r)
        CheckJsonObject(array[r], read.kept()[r], keys, r);
      return;
    }
    std::size_t r = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      if (end == std::string_view::npos) Broken("JSON Lines: the last line has no line feed");
      if (r >= read.kept().size()) Broken("JSON Lines: more lines than records");
      CheckJsonObject(nlohmann::json::parse(rest.substr(0, end)), read.kept()[r], keys, r);
      ++r;
      rest.remove_prefix(end + 1);
    }
    if (r != read.kept().size())
      Broken("JSON Lines: %zu lines for %zu records", r, read.kept().size());
  } catch (const nlohmann::json::exception &error) {
    Broken("%s: %s", lines ? "JSON Lines" : "JSON", error.what());
  }
}

// SQLite before 3.43 does not always round a decimal literal to the nearest
// double: a dump's shortest text of a number loads up to one step away from
// it.  Only the dump is let off that step; de4 sqlite binds the number.
bool SameReal(double stored, double wanted, bool fromLiteral) {
  if (stored == wanted) return true;
  return fromLiteral && (stored == std::nextafter(wanted, HUGE_VAL) ||
                         stored == std::nextafter(wanted, -HUGE_VAL));
}

void CheckSqlite(sqlite3 *db, const Capture &read, const char *what, bool fromLiterals) {
  sqlite3_stmt *select = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM \"F\" ORDER BY rowid", -1, &select,
                         nullptr) != SQLITE_OK)
    Broken("%s: no table F: %s", what, sqlite3_errmsg(db));
  std::size_t r = 0;
  for (int rc; (rc = sqlite3_step(select)) != SQLITE_DONE;) {
    if (rc != SQLITE_ROW) Broken("%s: reading back failed: %s", what, sqlite3_errmsg(db));
    if (r >= read.kept().size()) Broken("%s: more rows than records", what);
    const KeptRecord &record = read.kept()[r];
    if (static_cast<std::size_t>(sqlite3_column_count(select)) != record.size())
      Broken("%s: %d columns for %zu values", what, sqlite3_column_count(select),
             record.size());
    for (std::size_t v = 0; v < record.size(); ++v) {
      const int c = static_cast<int>(v);
      const Value &value = record[v];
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
          same = type == SQLITE_BLOB && size == value.bytes.size() &&
                 std::equal(value.bytes.begin(), value.bytes.end(), blob);
          break;
        }
        default: {
          const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(select, c));
          const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, c));
          same = type == SQLITE_TEXT &&
                 std::string_view(chars != nullptr ? chars : "", size) == value.text;
        }
      }
      if (!same) Broken("%s: record %zu value %zu does not read back", what, r, v);
    }
    ++r;
  }
  sqlite3_finalize(select);
  if (r != read.kept().size())
    Broken("%s: %zu rows for %zu records", what, r, read.kept().size());
}

// The dump for SQLite, run in a database of its own.
void CheckSqliteDump(const std::string &dump, const Capture &read) {
  static sqlite3 *db = [] {
    sqlite3 *opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK) Broken("cannot open SQLite");
    return opened;
  }();
  char *error = nullptr;
  if (sqlite3_exec(db, dump.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error != nullptr ? error : "?";
    sqlite3_free(error);
    Broken("SQL dump for SQLite: %s", why.c_str());
  }
  CheckSqlite(db, read, "SQL dump for SQLite", true);
  sqlite3_exec(db, "DROP TABLE \"F\"", nullptr, nullptr, nullptr);
}

// One field of PostgreSQL's COPY text format; false for \N.
bool CopyField(std::string_view field, std::string &out) {
  out.clear();
  if (field == "\\N") return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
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

// The dump for PostgreSQL: its COPY rows, read back as a server would.
void CheckPostgresDump(const std::string &dump, const Capture &read) {
  // The COPY statement, found as psql finds it: outside quoted names and
  // literals, which may hold anything, line feeds and "FROM stdin;" too.
  std::size_t at = std::string::npos;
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
      i += 8;
    } else if (inCopy && dump.compare(i, 13, " FROM stdin;\n") == 0) {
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
    if (line == "\\.") {
      if (r != read.kept().size())
        Broken("COPY: %zu rows for %zu records", r, read.kept().size());
      break;
    }
    if (r >= read.kept().size()) Broken("COPY: more rows than records");
    const KeptRecord &record = read.kept()[r];
    std::size_t v = 0;
    for (;; ++v) {
      const std::size_t tab = line.find('\t');
      std::string_view field = line.substr(0, tab);
      if (v >= record.size()) Broken("COPY: row %zu has more fields than values", r);
      const Value &value = record[v];
      const bool present = CopyField(field, text);
      bool same = present != (value.kind == ValueKind::Null);
      if (same && present) {
        same = value.kind == ValueKind::Bytes ? text == "\\x" + value.text
                                              : text == Written(value, scratch);
      }
      if (!same) Broken("COPY: record %zu value %zu does not read back", r, v);
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    if (v + 1 != record.size()) Broken("COPY: row %zu has %zu fields", r, v + 1);
  }
  if (dump.compare(at, std::string::npos, "COMMIT;\n") != 0)
    Broken("SQL dump for PostgreSQL: does not end with COMMIT");
}

constexpr const char *kEncodings[4] = {"cp437", "raw", "cp932", "UTF-8"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
  const uint8_t flags = size > 0 ? input[0] : 0;
  const uint8_t limitByte = size > 1 ? input[1] : 0;
  const uint8_t limitsByte = size > 2 ? input[2] : 0;
  de4test::PackedDocument document = de4test::UnpackDocument(input, size);

  de4reader::MemoryFiles files;
  files.Add("F.DBS", document.definition);
  files.Add(document.behaviour.upperCaseDataName ? "F.DBM" : "F.dbm", document.data);
  static const de4reader::FilterEntries entries =
      de4reader::FilterEntries::FromGetRtns(&VwGetRtns);
  // Building a code page's table once is enough.
  static std::optional<de4reader::TextDecoder> decoders[4];
  if (!decoders[flags & 3]) decoders[flags & 3].emplace(kEncodings[flags & 3]);
  de4reader::TextDecoder &decoder = *decoders[flags & 3];
  const bool raw = decoder.raw();

  de4reader::ExportOptions exportOptions;
  exportOptions.skipDamaged = (flags & 0x20) != 0;
  if (limitByte != 0) exportOptions.limit = limitByte - 1u;
  if ((flags & 0x80) != 0) {
    exportOptions.typed.isoDates = true;
    exportOptions.typed.ieeeNumbers = true;
    constexpr de4typed::DateOrder kOrders[4] = {
        de4typed::DateOrder::Mdy, de4typed::DateOrder::Dmy, de4typed::DateOrder::Ymd,
        de4typed::DateOrder::Mdy};
    exportOptions.typed.dates.order = kOrders[(limitsByte >> 4) & 3];
  }
  const bool typed = exportOptions.typed.any();

  std::optional<de4reader::ExportPipeline> pipeline;
  try {
    pipeline.emplace(entries, files, "F.DBS", decoder, exportOptions);
  } catch (const de4reader::Error &) {
    return 0;  // a document that cannot be opened: the tests see to the message
  }
  // de4 looks at the values once before it writes them, to find the date
  // columns: a second reader over the same files.
  try {
    pipeline->Survey();
  } catch (const de4reader::Error &error) {
    Broken("the survey read failed: %s", error.what());
  }

  static MemoryOutput csvFile("csv"), tsvFile("tsv"), jsonFile("json"), linesFile("jsonl"),
      tableFile("table"), fieldsFile("fields"), fieldsJsonFile("fields.json"),
      sqliteDumpFile("sqlite.sql"), postgresDumpFile("postgresql.sql");
  static de4writers::SqliteDatabase db(":memory:");
  de4writers::CsvWriter csv(csvFile.Fresh(), {});
  de4writers::TsvWriter tsv(tsvFile.Fresh(), true);
  de4writers::JsonWriter json(jsonFile.Fresh(), false);
  de4writers::JsonWriter lines(linesFile.Fresh(), true);
  de4writers::TableWriter table(tableFile.Fresh());
  db.Execute("DROP TABLE IF EXISTS \"F\"");
  de4writers::SqliteTableWriter sqlite(db, "F", false);
  const de4writers::SqlOptions sqliteDump{.dialect = de4writers::SqlDialect::Sqlite};
  const de4writers::SqlOptions postgresDump{.dialect = de4writers::SqlDialect::Postgresql};
  const std::string dumpTable =
      de4writers::SqlTableNames({"F.DBS"}, std::nullopt, de4reader::NameStyle::AsIs,
                                de4writers::SqlDialect::Sqlite)[0];
  de4writers::Output &sqliteDumpOut = sqliteDumpFile.Fresh();
  de4writers::Output &postgresDumpOut = postgresDumpFile.Fresh();
  de4writers::SqlTableWriter sqliteSql(sqliteDumpOut, sqliteDump, dumpTable);
  de4writers::SqlTableWriter postgresSql(postgresDumpOut, postgresDump, dumpTable);
  de4writers::PutSqlPrologue(sqliteDumpOut, sqliteDump);
  de4writers::PutSqlPrologue(postgresDumpOut, postgresDump);

  FanOut fan;
  fan.lanes.emplace_back("csv", csv, *pipeline, de4typed::Target{de4typed::kTextTarget, "text"});
  fan.lanes.emplace_back("tsv", tsv, *pipeline, de4typed::Target{de4typed::kTextTarget, "text"});
  fan.lanes.emplace_back("table", table, *pipeline,
                          de4typed::Target{de4typed::kTextTarget, "text"});
  // JSON and SQLite texts must be UTF-8: de4 refuses them with raw.
  if (!raw) {
    const de4typed::Target toJson{de4typed::kJsonTarget, "JSON"};
    const de4typed::Target toSqlite{de4typed::kSqliteTarget, "SQLite"};
    fan.lanes.emplace_back("json", json, *pipeline, toJson);
    fan.lanes.emplace_back("json lines", lines, *pipeline, toJson);
    fan.lanes.emplace_back("sqlite", sqlite, *pipeline, toSqlite);
    fan.lanes.emplace_back("sql for SQLite", sqliteSql, *pipeline, toSqlite);
    fan.lanes.emplace_back("sql for PostgreSQL", postgresSql, *pipeline,
                            de4typed::Target{de4typed::kPostgresTarget, "PostgreSQL"});
  }
  if (!typed)
    for (Lane &lane : fan.lanes) lane.capture.shared = &fan.records;
  try {
    pipeline->ReadInto(fan);
  } catch (const de4reader::Error &error) {
    Broken("the read failed: %s", error.what());
  }
  de4writers::WriteFieldList(fan.info, fieldsFile.Fresh());
  de4writers::WriteFieldListJson(fan.info, fieldsJsonFile.Fresh());

  for (const Lane &lane : fan.lanes) {
    // Only the tables may refuse a document, and only one without fields.
    const bool makesTable = lane.capture.writes(sqlite) || lane.capture.writes(sqliteSql) ||
                            lane.capture.writes(postgresSql);
    if (lane.capture.refused && !(makesTable && fan.info.fields.empty()))
      Broken("%s refused the document: %s", lane.capture.name, lane.capture.why.c_str());
  }
  if (!raw) {
    for (const de4reader::Field &field : fan.info.fields)
      if (!ValidUtf8(field.name)) Broken("a field name is not UTF-8");
    for (const KeptRecord &record : fan.records)
      for (const Value &value : record)
        if (value.kind == ValueKind::Text && !ValidUtf8(value.text))
          Broken("a text is not UTF-8 with encoding %s", decoder.encoding().c_str());
    CheckJson(jsonFile.Contents(), fan.Of(json), false);
    CheckJson(linesFile.Contents(), fan.Of(lines), true);
    if (!fan.info.fields.empty()) {
      CheckSqlite(db.get(), fan.Of(sqlite), "SQLite", false);
      de4writers::PutSqlEpilogue(sqliteDumpOut, sqliteDump);
      de4writers::PutSqlEpilogue(postgresDumpOut, postgresDump);
      if (dumpTable != "F") Broken("the dump's table is %s, not F", dumpTable.c_str());
      CheckSqliteDump(sqliteDumpFile.Contents(), fan.Of(sqliteSql));
      CheckPostgresDump(postgresDumpFile.Contents(), fan.Of(postgresSql));
    }
    try {
      nlohmann::json list = nlohmann::json::parse(fieldsJsonFile.Contents());
      if (list.at("fields").size() != fan.info.fields.size())
        Broken("fields --json: %zu fields for %zu", list.at("fields").size(),
               fan.info.fields.size());
    } catch (const nlohmann::json::exception &error) {
      Broken("fields --json: %s", error.what());
    }
  }
  CheckCsv(csvFile.Contents(), fan.Of(csv));
  CheckTsv(tsvFile.Contents(), fan.Of(tsv));
  return 0;
}
