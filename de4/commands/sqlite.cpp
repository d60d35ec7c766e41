// de4 sqlite: one table per document in an SQLite database, each in its
// own transaction.
#include <filesystem>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "reader/posix_files.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"

namespace de4cli {

namespace {

constexpr de4typed::Target kSqliteValues{de4typed::kSqliteTarget, "SQLite"};

int ExportTables(const Options &options, RunContext &context) {
  const std::vector<std::string> wanted = de4writers::WantedTableNames(options.inputs, options.table);
  const std::vector<std::string> tables =
      de4writers::SqlTableNames(options.inputs, options.table, de4writers::SqlDialect::Sqlite);
  de4writers::SqliteDatabase db(*options.output);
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
  de4reader::PosixFiles files;
  Reporters reporters(options);
  int exitCode = kExitOk;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    de4reader::ExportPipeline pipeline(context.filter, files, options.inputs[i], context.decoder,
                                       ExportOptionsFor(options, reporters));
    ReportColumnNames(pipeline, de4writers::NameLimit(de4writers::SqlDialect::Sqlite));
    de4writers::SqliteTableWriter writer(db, tables[i], options.replace);
    const de4reader::ExportOutcome outcome =
        ReadShowingProgress(pipeline, reporters, writer, kSqliteValues);
    exitCode = std::max(exitCode, ReportExport(pipeline.info(), outcome, options.quiet));
  }
  return exitCode;
}

int RunSqlite(const Options &options, RunContext &context) {
  // A run that fails before its first table leaves no empty database
  // behind under a name that was free.
  std::error_code ignored;
  const bool existed = std::filesystem::exists(*options.output, ignored);
  try {
    return ExportTables(options, context);
  } catch (...) {
    if (!existed && std::filesystem::file_size(*options.output, ignored) == 0)
      std::filesystem::remove(*options.output, ignored);
    throw;
  }
}

}  // namespace

const CommandSpec kSqliteCommand = {
    .command = Command::Sqlite,
    .name = "sqlite",
    .synopsis = "sqlite FILE.DBS [MORE.DBS ...] -o OUT.db",
    .summary = "one table per file, named after it, each in its own transaction",
    .manyInputs = true,
    .needsOutput = true,
    .outputName = "OUT.db",
    .utf8Output = [](const Options &) -> const char * { return "SQLite"; },
    .run = RunSqlite,
};

}  // namespace de4cli
