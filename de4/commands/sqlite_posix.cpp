// de4 sqlite on POSIX systems (platform.h): one table per document in an
// SQLite database, each in its own transaction; with --keep-going a form
// that cannot be read is passed over and the other tables are written.
#include <filesystem>
#include <string>
#include <vector>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_encodings.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "de4/platform.h"
#include "reader/system_files_posix.h"
#include "writers/atomic_file.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"

namespace de4cli {

namespace {

constexpr de4reader::Target kSqliteValues{de4reader::kSqliteTarget, "SQLite"};

// "A, B, C" for a few tables; past them, how many more.
std::string Listed(const std::vector<std::string> &tables) {
  constexpr std::size_t kNamed = 5;
  std::string list;
  for (std::size_t i = 0; i < tables.size() && i < kNamed; ++i)
    list += (i > 0 ? ", " : "") + tables[i];
  if (tables.size() > kNamed) list += " and " + std::to_string(tables.size() - kNamed) + " more";
  return list;
}

// What the database holds after a form failed: its table rolled back (when
// it was begun) and, when the run stops there, the tables kept and those
// not written.  Empty when that says no more than the failure itself.
std::string TablesAfterFailure(const std::string &database, const std::string &table,
                               bool rolledBack, const std::vector<std::string> &kept,
                               std::vector<std::string> notWritten) {
  if (!rolledBack && kept.empty()) return {};
  std::string text;
  if (rolledBack)
    text += "; the table " + table + " was rolled back";
  else
    notWritten.insert(notWritten.begin(), table);
  if (!kept.empty()) text += "; kept in " + database + ": " + Listed(kept);
  if (!notWritten.empty()) text += "; not written: " + Listed(notWritten);
  return text;
}

// Rethrows the failure being handled with `more` after its message.
[[noreturn]] void RethrowSaying(const std::string &more) {
  try {
    throw;
  } catch (const CliError &error) {
    throw CliError(error.exitCode(), error.what() + more);
  } catch (const de4reader::Error &error) {
    de4reader::Error said(error.cause(), error.what() + more, error.path(), error.tried(),
                          error.systemError());
    if (error.option()) said.About(*error.option(), error.value());
    throw said;
  }
}

// The database -o names, with its links followed: a regular file or a
// free name.  SQLite writes in place and beside it (its journal), which a
// device or a FIFO cannot hold.
de4writers::TargetFile DatabaseTarget(const Options &options) {
  const std::string &given = *options.output;
  if (given == "-")
    throw CliError(kExitUsage,
                   "sqlite writes a database file, not standard output: -o names it "
                   "(de4 sql writes a dump to standard output)");
  const de4writers::TargetFile target = de4writers::ExamineTarget(given);
  de4writers::RefuseUnwritable(target, given);
  using Kind = de4writers::TargetFile::Kind;
  if (target.kind == Kind::Device || target.kind == Kind::Fifo)
    throw CliError(kExitFailure,
                   "cannot write to " + given + ": it is a " +
                       (target.kind == Kind::Fifo ? "FIFO" : "device") +
                       ", and sqlite writes a database file (de4 sql writes a dump to it)");
  return target;
}

int ExportTables(const Options &options, RunContext &context,
                 const de4writers::TargetFile &target) {
  const std::vector<std::string> wanted = de4writers::WantedTableNames(options.inputs,
                                                                       options.table,
                                                                       options.pipeline.names);
  const std::vector<std::string> tables = de4writers::SqlTableNames(options.inputs, options.table,
                                                                    options.pipeline.names,
                                                                    de4writers::SqlDialect::Sqlite);
  de4writers::SqliteDatabase db(target.path, options.busyTimeoutMs);
  // Refused before anything is written, so that a run either adds every
  // table or none that would clash.
  if (!options.replace)
    for (const std::string &table : tables)
      if (db.HasTable(table))
        throw CliError(kExitFailure, "the table " + table + " already exists in " +
                                         *options.output +
                                         " (left as it was; --replace replaces it)");
  ReportTableNames(options.inputs, wanted, tables,
                   de4writers::NameLimit(de4writers::SqlDialect::Sqlite), options.pipeline.names);
  de4reader::SystemFiles files;
  Reporters reporters(options);
  FormFailures failures(options.keepGoing);
  std::vector<std::string> kept;  // the tables committed
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    // A table is one transaction: a form that fails leaves none behind,
    // and its failure says what the database holds.
    const bool written = failures.Run(options.inputs[i], [&] {
      bool rolledBack = false;
      try {
        RefuseUnlisted(options, options.inputs[i]);
        de4reader::TextDecoder decoder(context.encodings.DecoderFor(options.inputs[i]));
        de4reader::ExportOptions exportOptions = ExportOptionsFor(options, reporters);
        exportOptions.survey = context.encodings.SurveyFor(options.inputs[i]);
        de4reader::ExportPipeline pipeline(context.filter, files, options.inputs[i], decoder,
                                           std::move(exportOptions));
        ReportDataFile(pipeline.info(), options);
        ReportPositionLimit(pipeline.info());
        SurveyAndReport(pipeline, reporters, context.encodings.ChoiceFor(options.inputs[i]));
        ReportColumnNames(pipeline, de4writers::NameLimit(de4writers::SqlDialect::Sqlite));
        de4writers::SqliteTableWriter writer(db, tables[i], options.replace);
        try {
          const de4reader::ExportOutcome outcome = ReadShowingProgress(pipeline, reporters, writer,
                                                                       kSqliteValues);
          return ReportExport(pipeline.info(), outcome, options.quiet);
        } catch (...) {
          writer.RollBack();
          rolledBack = writer.begun();
          throw;
        }
      } catch (...) {
        // Passed over, the run goes on to the next tables, and its
        // closing line counts those written.
        if (options.keepGoing)
          RethrowSaying(TablesAfterFailure(*options.output, tables[i], rolledBack, {}, {}));
        RethrowSaying(TablesAfterFailure(*options.output, tables[i], rolledBack, kept,
                                         {tables.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                          tables.end()}));
      }
    });
    if (written) kept.push_back(tables[i]);
  }
  if (options.keepGoing) failures.Close(options.quiet);
  return failures.exitCode();
}

int RunSqlite(const Options &options, RunContext &context) {
  // A run that fails before its first table leaves no empty database
  // behind under a name that was free.
  const de4writers::TargetFile target = DatabaseTarget(options);
  const bool existed = target.kind != de4writers::TargetFile::Kind::Missing;
  try {
    return ExportTables(options, context, target);
  } catch (...) {
    std::error_code ignored;
    if (!existed && std::filesystem::file_size(target.path, ignored) == 0)
      std::filesystem::remove(target.path, ignored);
    throw;
  }
}

}  // namespace

// Constant: the record (sqlite.cpp), made at start-up, reads it.
constinit const SqliteBuild kSqliteBuild = {
    .summary = "one table per file, named after it, each in its own transaction",
    .needsOutput = true,
    .run = RunSqlite,
};

}  // namespace de4cli
