// de4: shows and exports a DataEase 4.x database by driving the filter
// module as a document-viewing host does.  This file only chooses: the
// reader library drives the filter, the writers format the records.
#include <algorithm>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli_error.h"
#include "command_line.h"
#include "de4_version.h"
#include "reader/column_selection.h"
#include "reader/document_reader.h"
#include "reader/filter_module.h"
#include "reader/posix_files.h"
#include "reader/text_decoder.h"
#include "report.h"
#include "reader/typed_records.h"
#include "writers/csv_writer.h"
#include "writers/field_list_writer.h"
#include "writers/info_writer.h"
#include "writers/json_writer.h"
#include "writers/output.h"
#include "writers/output_file.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"
#include "writers/table_writer.h"
#include "writers/tsv_writer.h"

using namespace de4cli;
using de4reader::DocumentReader;

namespace {

std::unique_ptr<de4reader::FilterModule> LoadFilter(const Options &options, const char *argv0) {
  if (options.filterPath) return std::make_unique<de4reader::FilterModule>(*options.filterPath);
  std::vector<std::string> candidates;
  auto add = [&candidates](const std::string &directory) {
    std::string path =
        (std::filesystem::path(directory) / de4reader::kModuleFileName).lexically_normal().string();
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
      candidates.push_back(path);
  };
  // Beside de4 (the build tree), then the library directory of the install
  // that de4 sits in, wherever it was moved, then the one it was built for.
  std::string here = de4reader::ExecutableDirectory(argv0);
  if (!here.empty()) {
    add(here);
    add(here + "/../" + DE4_INSTALL_RELATIVE_LIBDIR);
  }
  add(DE4_INSTALL_LIBDIR);
  return de4reader::FilterModule::LoadFirst(candidates);
}

// Standard output, or a file that appears only when complete.
class Target {
 public:
  explicit Target(const std::optional<std::string> &path) {
    if (path) file_.emplace(*path);
    out_.emplace(path ? file_->fd() : STDOUT_FILENO, path ? *path : "standard output");
  }
  de4writers::Output &out() { return *out_; }
  void Complete() {
    out_->Flush();
    if (file_) file_->Commit();
  }

 private:
  std::optional<de4writers::OutputFile> file_;
  std::optional<de4writers::Output> out_;
};

std::unique_ptr<de4reader::RecordSink> WriterFor(const Options &options, de4writers::Output &out) {
  switch (options.command) {
    case Command::Info: return std::make_unique<de4writers::InfoWriter>(out);
    case Command::Show: return std::make_unique<de4writers::TableWriter>(out);
    case Command::Csv: {
      de4writers::CsvOptions csv;
      csv.delimiter = options.delimiter;
      csv.header = !options.noHeader;
      csv.nullText = options.nullText.value_or("");
      return std::make_unique<de4writers::CsvWriter>(out, csv);
    }
    case Command::Tsv: return std::make_unique<de4writers::TsvWriter>(out, !options.noHeader);
    case Command::Json: return std::make_unique<de4writers::JsonWriter>(out, options.lines);
    default: return nullptr;
  }
}

de4reader::ReadOptions ReadOptionsFor(const Options &options, ReadReporter &reporter) {
  de4reader::ReadOptions read;
  read.limit = options.limit;
  read.skipDamaged = options.skipDamaged;
  read.observer = &reporter;
  return read;
}

bool ShowProgress(const Options &options) { return !options.quiet && ::isatty(STDERR_FILENO) == 1; }

de4typed::TypedOptions TypedOptionsFor(const Options &options) {
  de4typed::TypedOptions typed;
  typed.isoDates = options.isoDates;
  de4typed::ParseDateOrder(options.dateOrder, &typed.dates.order);
  typed.dates.centuryPivot = options.centuryPivot;
  typed.ieeeNumbers = options.ieeeNumbers;
  typed.strict = options.strict;
  return typed;
}

// What the output can hold of the numbers that are not finite.
de4typed::Target TypedTargetFor(const Options &options) {
  switch (options.command) {
    case Command::Json: return {de4typed::kJsonTarget, "JSON"};
    case Command::Sqlite: return {de4typed::kSqliteTarget, "SQLite"};
    case Command::Sql:
      return options.postgresql ? de4typed::Target{de4typed::kPostgresTarget, "PostgreSQL"}
                                : de4typed::Target{de4typed::kSqliteTarget, "SQLite"};
    default: return {de4typed::kTextTarget, "text"};
  }
}

// The shape of each column that may hold dates, from a first read over the
// same records (the same columns, limit and damaged records passed over);
// empty when no column needs it.  It holds one shape per column, whatever
// the number of records.
std::vector<de4typed::Shape> SurveyShapes(const de4reader::FilterEntries &filter,
                                          const std::string &path, const Options &options,
                                          const de4reader::DocumentInfo &info) {
  if (!de4typed::NeedsSurvey(TypedOptionsFor(options), info)) return {};
  de4reader::PosixFiles files;
  de4reader::TextDecoder decoder(options.encoding);
  DocumentReader reader(filter, files, path, decoder);
  de4typed::ShapeSurvey survey;
  std::optional<de4reader::ColumnSelection> selection;
  if (options.columns)
    selection.emplace(survey, de4reader::SelectColumns(reader.info().fields, *options.columns));
  de4reader::ReadOptions read;
  read.limit = options.limit;
  read.skipDamaged = options.skipDamaged;
  reader.Read(selection ? static_cast<de4reader::RecordSink &>(*selection) : survey, read);
  return survey.shapes();
}

// A writer with the typed values in front of it, when they are asked for.
class TypedWriter {
 public:
  TypedWriter(de4reader::RecordSink &writer, const Options &options,
              std::vector<de4typed::Shape> shapes)
      : writer_(writer) {
    de4typed::TypedOptions typed = TypedOptionsFor(options);
    if (typed.any())
      typed_.emplace(writer, typed, TypedTargetFor(options), std::move(shapes), reporter_);
  }
  de4reader::RecordSink &sink() {
    return typed_ ? static_cast<de4reader::RecordSink &>(*typed_) : writer_;
  }
  // The closing line for values that did not fit; the exit code it asks for.
  int Report(const de4reader::DocumentInfo &info) {
    return typed_ ? ReportMisfits(info, typed_->misfits(), stderr) : kExitOk;
  }

 private:
  de4reader::RecordSink &writer_;
  MisfitReporter reporter_;
  std::optional<de4typed::TypedValues> typed_;
};

// Reads `reader` into `sink`, through the chosen columns.
de4reader::ReadOutcome ReadInto(DocumentReader &reader, de4reader::RecordSink &sink,
                                const Options &options) {
  std::optional<de4reader::ColumnSelection> selection;
  if (options.columns)
    selection.emplace(sink, de4reader::SelectColumns(reader.info().fields, *options.columns));
  ReadReporter reporter(reader.info(), ShowProgress(options));
  de4reader::ReadOutcome outcome =
      reader.Read(selection ? static_cast<de4reader::RecordSink &>(*selection) : sink,
                  ReadOptionsFor(options, reporter));
  reporter.Finish();
  return outcome;
}

int RunSqlite(const Options &options, const de4reader::FilterEntries &filter,
              de4reader::TextDecoder &decoder) {
  std::vector<std::string> tables;
  std::set<std::string> folded;
  for (const std::string &input : options.inputs) {
    std::string table = options.table.value_or(de4writers::DefaultTableName(input));
    std::string key = table;
    for (char &c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!folded.insert(key).second)
      throw CliError(kExitUsage, "two of the files would go to the table " + table +
                                     "; export them one at a time with --table");
    tables.push_back(table);
  }
  de4writers::SqliteDatabase db(*options.output);
  // Refused before anything is written, so that a run either adds every
  // table or none that would clash.
  if (!options.replace)
    for (const std::string &table : tables)
      if (db.HasTable(table))
        throw CliError(kExitFailure, "the table " + table + " already exists in " +
                                         *options.output +
                                         " (left as it was; --replace replaces it)");
  de4reader::PosixFiles files;
  int exitCode = kExitOk;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    DocumentReader reader(filter, files, options.inputs[i], decoder);
    de4writers::SqliteTableWriter writer(db, tables[i], options.replace);
    TypedWriter typed(writer, options,
                      SurveyShapes(filter, options.inputs[i], options, reader.info()));
    de4reader::ReadOutcome outcome = ReadInto(reader, typed.sink(), options);
    exitCode = std::max(exitCode, ReportReading(reader.info(), outcome, options.quiet, stderr));
    exitCode = std::max(exitCode, typed.Report(reader.info()));
  }
  return exitCode;
}

// One dump for all the files, in one transaction: a file that cannot be
// read fails the whole run, and -o then leaves nothing behind.
int RunSql(const Options &options, const de4reader::FilterEntries &filter,
           de4reader::TextDecoder &decoder) {
  de4writers::SqlOptions sql;
  sql.dialect = options.postgresql ? de4writers::SqlDialect::Postgresql
                                   : de4writers::SqlDialect::Sqlite;
  sql.schema = !options.dataOnly;
  sql.data = !options.schemaOnly;
  const std::vector<std::string> tables =
      de4writers::SqlTableNames(options.inputs, options.table, sql.dialect);
  de4reader::PosixFiles files;
  Target target(options.output);
  de4writers::PutSqlPrologue(target.out(), sql);
  int exitCode = kExitOk;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    DocumentReader reader(filter, files, options.inputs[i], decoder);
    if (options.columns) (void)de4reader::SelectColumns(reader.info().fields, *options.columns);
    de4writers::SqlTableWriter writer(target.out(), sql, tables[i]);
    TypedWriter typed(writer, options,
                      SurveyShapes(filter, options.inputs[i], options, reader.info()));
    if (!sql.data) {
      // The table alone: its columns as the records would give them.
      std::optional<de4reader::ColumnSelection> selection;
      if (options.columns)
        selection.emplace(typed.sink(),
                          de4reader::SelectColumns(reader.info().fields, *options.columns));
      de4reader::RecordSink &front =
          selection ? static_cast<de4reader::RecordSink &>(*selection) : typed.sink();
      front.Begin(reader.info());
      front.End(de4reader::ReadOutcome{});
      continue;
    }
    de4reader::ReadOutcome outcome = ReadInto(reader, typed.sink(), options);
    exitCode = std::max(exitCode, ReportReading(reader.info(), outcome, options.quiet, stderr));
    exitCode = std::max(exitCode, typed.Report(reader.info()));
  }
  de4writers::PutSqlEpilogue(target.out(), sql);
  target.Complete();
  return exitCode;
}

int Run(const Options &options, const char *argv0) {
  if (options.help) {
    std::fputs(HelpText(options.command).c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("de4 %s\n", DE4_VERSION);
    std::fflush(stdout);
    std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
    std::printf("filter %s, built %s %s\n", module->path().c_str(),
                module->entries().BuildDate().c_str(), module->entries().BuildTime().c_str());
    return kExitOk;
  }
  de4writers::RemoveOutputOnSignals();
  de4reader::TextDecoder decoder(options.encoding);
  std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
  if (options.command == Command::Sqlite) {
    // A run that fails before its first table leaves no empty database
    // behind under a name that was free.
    std::error_code ignored;
    const bool existed = std::filesystem::exists(*options.output, ignored);
    try {
      return RunSqlite(options, module->entries(), decoder);
    } catch (...) {
      if (!existed && std::filesystem::file_size(*options.output, ignored) == 0)
        std::filesystem::remove(*options.output, ignored);
      throw;
    }
  }
  if (options.command == Command::Sql) return RunSql(options, module->entries(), decoder);

  de4reader::PosixFiles files;
  DocumentReader reader(module->entries(), files, options.inputs.front(), decoder);
  if (options.command == Command::Fields) {
    Target target(options.output);
    if (options.json)
      de4writers::WriteFieldListJson(reader.info(), target.out());
    else
      de4writers::WriteFieldList(reader.info(), target.out());
    target.Complete();
    ReportFieldList(reader.info(), stderr);
    return kExitOk;
  }
  // Columns are checked before an output file is begun.
  if (options.columns) (void)de4reader::SelectColumns(reader.info().fields, *options.columns);
  std::vector<de4typed::Shape> shapes =
      SurveyShapes(module->entries(), options.inputs.front(), options, reader.info());
  Target target(options.output);
  std::unique_ptr<de4reader::RecordSink> writer = WriterFor(options, target.out());
  TypedWriter typed(*writer, options, std::move(shapes));
  de4reader::ReadOutcome outcome = ReadInto(reader, typed.sink(), options);
  // What was delivered is written, also when reading stopped early.
  target.Complete();
  const int exitCode = ReportReading(reader.info(), outcome,
                                     options.quiet || options.command == Command::Info, stderr);
  return std::max(exitCode, typed.Report(reader.info()));
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    Options options = ParseCommandLine(arguments);
    return Run(options, argc > 0 ? argv[0] : nullptr);
  } catch (const CliError &error) {
    std::fflush(stdout);
    std::fprintf(stderr, "de4: %s\n", error.what());
    if (error.exitCode() == kExitUsage && arguments.empty())
      std::fputs(HelpText(Command::None).c_str(), stderr);
    return error.exitCode();
  } catch (const de4reader::Error &error) {
    std::fflush(stdout);
    std::fprintf(stderr, "de4: %s\n", error.what());
    return ExitCodeOf(error.cause());
  } catch (const std::exception &error) {
    std::fflush(stdout);
    std::fprintf(stderr, "de4: %s\n", error.what());
    return kExitFailure;
  }
}
