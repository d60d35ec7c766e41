// de4: shows and exports a DataEase 4.x database by driving the filter
// module as a document-viewing host does.  This file only chooses: the
// reader library drives the filter, the writers format the records.
#include <unistd.h>

#include <cstdio>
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
#include "writers/csv_writer.h"
#include "writers/field_list_writer.h"
#include "writers/info_writer.h"
#include "writers/json_writer.h"
#include "writers/output.h"
#include "writers/output_file.h"
#include "writers/sqlite_writer.h"
#include "writers/table_writer.h"
#include "writers/tsv_writer.h"

using namespace de4cli;
using de4reader::DocumentReader;

namespace {

// An explicit filter path is the only one tried, with no fallback. Otherwise the executable's own
// directory comes first, then the install directory, which is left out when both give the same
// path, so that one file is not listed twice. The paths are compared as text, so another spelling
// of the same directory still counts as a second candidate.
std::unique_ptr<de4reader::FilterModule> LoadFilter(const Options &options, const char *argv0) {
  if (options.filterPath) return std::make_unique<de4reader::FilterModule>(*options.filterPath);
  std::vector<std::string> candidates;
  std::string here = de4reader::ExecutableDirectory(argv0);
  if (!here.empty()) candidates.push_back(here + "/" + de4reader::kModuleFileName);
  std::string installed = std::string(DE4_INSTALL_LIBDIR) + "/" + de4reader::kModuleFileName;
  if (candidates.empty() || candidates.front() != installed) candidates.push_back(installed);
  return de4reader::FilterModule::LoadFirst(candidates);
}

// Standard output, or a file that appears only when complete.
class Target {
 public:
  explicit Target(const std::optional<std::string> &path) {
    if (path) file_.emplace(*path);
    // The file has to be there before the Output, which is given its descriptor.
    out_.emplace(path ? file_->fd() : STDOUT_FILENO, path ? *path : "standard output");
  }
  de4writers::Output &out() { return *out_; }
  void Complete() {
    // What is still buffered must reach the descriptor before the file is committed; the other
    // order could publish it cut short.
    out_->Flush();
    if (file_) file_->Commit();
  }

 private:
  // Declared before out_, and so destroyed after it, because out_ works on this file's descriptor.
  std::optional<de4writers::OutputFile> file_;
  std::optional<de4writers::Output> out_;
};

// Run has already returned for Sqlite and Fields, which take paths of their own, so here they fall
// under the null default.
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

// Redirecting standard error to a file or pipe turns progress off, as does quiet.
bool ShowProgress(const Options &options) { return !options.quiet && ::isatty(STDERR_FILENO) == 1; }

// Reads `reader` into `sink`, through the chosen columns.
de4reader::ReadOutcome ReadInto(DocumentReader &reader, de4reader::RecordSink &sink,
                                const Options &options) {
  // Lives outside the `if`, because the reader delivers into it during the whole Read call below.
  // Without chosen columns it stays empty and the records go straight to the sink.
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
  // Every table name is settled before the database is opened, so two inputs with one name end the
  // run without touching it. tables[i] belongs to inputs[i].
  std::vector<std::string> tables;
  std::set<std::string> folded;
  for (const std::string &input : options.inputs) {
    std::string table = options.table.value_or(de4writers::DefaultTableName(input));
    // SQLite ignores ASCII case in table names, so Orders and ORDERS both give the key orders and
    // clash; the table itself keeps its spelling. One --table name used for two inputs clashes
    // too.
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
    de4reader::ReadOutcome outcome = ReadInto(reader, writer, options);
    // Keeps the highest code so far, so a file that reads well does not hide the result of an
    // earlier one that did not.
    exitCode = std::max(exitCode, ReportReading(reader.info(), outcome, options.quiet, stderr));
  }
  return exitCode;
}

int Run(const Options &options, const char *argv0) {
  if (options.help) {
    std::fputs(HelpText(options.command).c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("de4 %s\n", DE4_VERSION);
    // Flushed before the filter is loaded, so de4's own version is shown even when loading throws.
    std::fflush(stdout);
    std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
    std::printf("filter %s, built %s %s\n", module->path().c_str(),
                module->entries().BuildDate().c_str(), module->entries().BuildTime().c_str());
    return kExitOk;
  }
  de4writers::RemoveOutputOnSignals();
  de4reader::TextDecoder decoder(options.encoding);
  // Declared ahead of the reader, which works through the module's entries, so the module is
  // destroyed after it.
  std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
  if (options.command == Command::Sqlite) return RunSqlite(options, module->entries(), decoder);

  de4reader::PosixFiles files;
  DocumentReader reader(module->entries(), files, options.inputs.front(), decoder);
  // The field list needs only reader.info(), so Read is not called and the column choice is not
  // looked at.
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
  Target target(options.output);
  std::unique_ptr<de4reader::RecordSink> writer = WriterFor(options, target.out());
  // An exception from here skips Complete, so an output file is not committed; a read that stops
  // early comes back in the outcome instead.
  de4reader::ReadOutcome outcome = ReadInto(reader, *writer, options);
  // What was delivered is written, also when reading stopped early.
  target.Complete();
  return ReportReading(reader.info(), outcome,
                       options.quiet || options.command == Command::Info, stderr);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // Handlers are tried in order, so the general std::exception stands last, after the types that
  // choose their own exit code. Each one flushes standard output first, so the message follows
  // what was already printed.
  try {
    Options options = ParseCommandLine(arguments);
    return Run(options, argc > 0 ? argv[0] : nullptr);
  } catch (const CliError &error) {
    std::fflush(stdout);
    std::fprintf(stderr, "de4: %s\n", error.what());
    // A bare de4 gets the general help after the message; a faulty command line with arguments
    // gets the message alone.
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
