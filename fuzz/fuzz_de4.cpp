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
//
// The checks themselves live in tests/support (delimited_checks.h,
// json_checks.h, sql_checks.h), which the test suite's replay of this
// target shares.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "de4filter.h"
#include "reader/document_reader.h"
#include "reader/export_pipeline.h"
#include "reader/memory_files.h"
#include "reader/reader_error.h"
#include "reader/typed_records.h"
#include "support/broken_output.h"
#include "support/delimited_checks.h"
#include "support/document_driver.h"
#include "support/json_checks.h"
#include "support/kept_records.h"
#include "support/sql_checks.h"
#include "support/valid_utf8.h"
#include "writers/csv_writer.h"
#include "writers/field_list_writer.h"
#include "writers/json_writer.h"
#include "writers/byte_sink.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"
#include "writers/table_writer.h"
#include "writers/tsv_writer.h"

using de4reader::ValueKind;
using de4test::Broken;
using de4test::Capture;
using de4test::Keep;
using de4test::KeptRecord;
using de4test::Value;

namespace {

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

  de4writers::ByteSink &Fresh() {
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
  std::optional<de4writers::ByteSink> output_;
};

// One writer's way in: the export pipeline's chain in front of it (its
// typed values, when asked for), then what it is handed is kept.
struct Lane {
  Lane(const char *name, de4reader::RecordSink &writer, de4reader::ExportPipeline &pipeline,
       de4reader::Target target)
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
  static const de4reader::FilterEntries entries = de4reader::FilterEntries::FromGetRtns(&VwGetRtns);
  // Building a code page's table once is enough.
  static std::optional<de4reader::TextDecoder> decoders[4];
  if (!decoders[flags & 3]) decoders[flags & 3].emplace(kEncodings[flags & 3]);
  de4reader::TextDecoder &decoder = *decoders[flags & 3];
  const bool raw = decoder.raw();

  de4reader::ExportOptions exportOptions;
  exportOptions.skipDamaged = (flags & 0x20) != 0;
  if (limitByte != 0) exportOptions.limit = limitByte - 1u;
  if ((flags & 0x80) != 0) {
    exportOptions.typed.dateForm = de4reader::DateForm::Iso;
    exportOptions.typed.numberForm = de4reader::NumberForm::Ieee;
    constexpr de4reader::DateOrder kOrders[4] = {
        de4reader::DateOrder::Mdy, de4reader::DateOrder::Dmy, de4reader::DateOrder::Ymd,
        de4reader::DateOrder::Mdy};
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
  const std::string dumpTable = de4writers::SqlTableNames({"F.DBS"}, std::nullopt,
                                                          de4reader::NameStyle::AsIs,
                                                          de4writers::SqlDialect::Sqlite)[0];
  de4writers::ByteSink &sqliteDumpOut = sqliteDumpFile.Fresh();
  de4writers::ByteSink &postgresDumpOut = postgresDumpFile.Fresh();
  de4writers::SqlTableWriter sqliteSql(sqliteDumpOut, sqliteDump, dumpTable);
  de4writers::SqlTableWriter postgresSql(postgresDumpOut, postgresDump, dumpTable);
  de4writers::PutSqlPrologue(sqliteDumpOut, sqliteDump);
  de4writers::PutSqlPrologue(postgresDumpOut, postgresDump);

  FanOut fan;
  fan.lanes.emplace_back("csv", csv, *pipeline, de4reader::Target{de4reader::kTextTarget, "text"});
  fan.lanes.emplace_back("tsv", tsv, *pipeline, de4reader::Target{de4reader::kTextTarget, "text"});
  fan.lanes.emplace_back("table", table, *pipeline,
                         de4reader::Target{de4reader::kTextTarget, "text"});
  // JSON and SQLite texts must be UTF-8: de4 refuses them with raw.
  if (!raw) {
    const de4reader::Target toJson{de4reader::kJsonTarget, "JSON"};
    const de4reader::Target toSqlite{de4reader::kSqliteTarget, "SQLite"};
    fan.lanes.emplace_back("json", json, *pipeline, toJson);
    fan.lanes.emplace_back("json lines", lines, *pipeline, toJson);
    fan.lanes.emplace_back("sqlite", sqlite, *pipeline, toSqlite);
    fan.lanes.emplace_back("sql for SQLite", sqliteSql, *pipeline, toSqlite);
    fan.lanes.emplace_back("sql for PostgreSQL", postgresSql, *pipeline,
                           de4reader::Target{de4reader::kPostgresTarget, "PostgreSQL"});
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
      if (!de4test::ValidUtf8(field.name)) Broken("a field name is not UTF-8");
    for (const KeptRecord &record : fan.records)
      for (const Value &value : record)
        if (value.kind == ValueKind::Text && !de4test::ValidUtf8(value.text))
          Broken("a text is not UTF-8 with encoding %s", decoder.encoding().c_str());
    de4test::CheckJson(jsonFile.Contents(), fan.Of(json), false);
    de4test::CheckJson(linesFile.Contents(), fan.Of(lines), true);
    if (!fan.info.fields.empty()) {
      de4test::CheckSqlite(db.get(), fan.Of(sqlite), "SQLite", false);
      de4writers::PutSqlEpilogue(sqliteDumpOut, sqliteDump);
      de4writers::PutSqlEpilogue(postgresDumpOut, postgresDump);
      if (dumpTable != "F") Broken("the dump's table is %s, not F", dumpTable.c_str());
      de4test::CheckSqliteDump(sqliteDumpFile.Contents(), fan.Of(sqliteSql));
      de4test::CheckPostgresDump(postgresDumpFile.Contents(), fan.Of(postgresSql));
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
  de4test::CheckCsv(csvFile.Contents(), fan.Of(csv));
  de4test::CheckTsv(tsvFile.Contents(), fan.Of(tsv));
  return 0;
}
