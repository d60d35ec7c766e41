// de4 sqlite on POSIX systems (platform.h): one table per document in an
// SQLite database, each in its own transaction; with --keep-going a form
// that cannot be read is passed over and the other tables are written.
#include <filesystem>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "de4/platform.h"
#include "reader/document_reader.h"
#include "reader/system_files_posix.h"
#include "writers/atomic_file.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"

namespace de4cli {

namespace {

constexpr de4reader::Target kSqliteValues{de4reader::kSqliteTarget, "SQLite"};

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
  for (const std::string &input : options.inputs)
    de4writers::RefuseToOverwrite(target, given, input);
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
  // Each data file too, before the database is opened: SQLite would take
  // an empty one for an empty database.
  {
    de4reader::SystemFiles files;
    for (const std::string &input : options.inputs) {
      std::string dataFile;
      try {
        de4reader::TextDecoder decoder(context.decoder);
        de4reader::DocumentReader document(context.filter, files, input, decoder,
                                           options.pipeline.dataFile);
        dataFile = document.info().dataFile;
      } catch (const de4reader::Error &) {
        continue;  // said when its table is due, where --keep-going passes it over
      }
      de4writers::RefuseToOverwrite(target, *options.output, dataFile);
    }
  }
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
                   de4writers::NameLimit(de4writers::SqlDialect::Sqlite));
  de4reader::SystemFiles files;
  Reporters reporters(options);
  FormFailures failures(options.keepGoing);
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    // A table is one transaction: a form that fails leaves none behind.
    failures.Run(options.inputs[i], [&] {
      RefuseUnlisted(options, options.inputs[i]);
      de4reader::TextDecoder decoder(context.decoder);
      de4reader::ExportPipeline pipeline(context.filter, files, options.inputs[i], decoder,
                                         ExportOptionsFor(options, reporters));
      ReportDataFile(pipeline.info(), options);
      ReportPositionLimit(pipeline.info());
      ReportColumnNames(pipeline, de4writers::NameLimit(de4writers::SqlDialect::Sqlite));
      de4writers::SqliteTableWriter writer(db, tables[i], options.replace);
      const de4reader::ExportOutcome outcome = ReadShowingProgress(pipeline, reporters, writer,
                                                                   kSqliteValues);
      return ReportExport(pipeline.info(), outcome, options.quiet);
    });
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
