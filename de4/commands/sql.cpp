// de4 sql: a dump for psql or the sqlite3 shell.  One dump for all the
// files, in one transaction: a file that cannot be read fails the whole
// run, and -o then leaves nothing behind; with --keep-going a file that
// cannot be opened is passed over.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_encodings.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "reader/system_files.h"
#include "writers/sql_writer.h"

namespace de4cli {

namespace {

int RunSql(const Options &options, RunContext &context) {
  de4writers::SqlOptions sql;
  sql.dialect = options.postgresql ? de4writers::SqlDialect::Postgresql
                                   : de4writers::SqlDialect::Sqlite;
  sql.schema = !options.dataOnly;
  sql.data = !options.schemaOnly;
  const de4reader::Target values = options.postgresql
                                       ? de4reader::Target{de4reader::kPostgresTarget, "PostgreSQL"}
                                       : de4reader::Target{de4reader::kSqliteTarget, "SQLite"};
  const std::vector<std::string> wanted = de4writers::WantedTableNames(options.inputs,
                                                                       options.table,
                                                                       options.pipeline.names);
  const std::vector<std::string> tables = de4writers::SqlTableNames(options.inputs, options.table,
                                                                    options.pipeline.names,
                                                                    sql.dialect);
  ReportTableNames(options.inputs, wanted, tables, de4writers::NameLimit(sql.dialect),
                   options.pipeline.names);
  de4reader::SystemFiles files;
  Reporters reporters(options);
  Destination destination(options.output);
  for (const std::string &input : options.inputs) destination.RefuseToOverwrite(input);
  de4writers::PutSqlPrologue(destination.out(), sql);
  FormFailures failures(options.keepGoing);
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    // Passed over with --keep-going only when it cannot be opened: a table
    // begun in the dump is finished or fails the whole dump.
    std::unique_ptr<de4reader::ExportPipeline> opened;
    de4reader::TextDecoder decoder(context.encodings.DecoderFor(options.inputs[i]));
    const bool open = failures.Attempt(options.inputs[i], [&] {
      RefuseUnlisted(options, options.inputs[i]);
      // The schema alone needs no data file.
      de4reader::ExportOptions exportOptions = ExportOptionsFor(options, reporters);
      exportOptions.definitionAlone = !sql.data;
      exportOptions.survey = context.encodings.SurveyFor(options.inputs[i]);
      opened = std::make_unique<de4reader::ExportPipeline>(context.filter, files, options.inputs[i],
                                                           decoder, exportOptions);
    });
    if (!open) continue;
    de4reader::ExportPipeline &pipeline = *opened;
    ReportDataFile(pipeline.info(), options);
    destination.RefuseToOverwrite(pipeline.info().dataFile);
    ReportPositionLimit(pipeline.info());
    SurveyAndReport(pipeline, reporters, context.encodings.ChoiceFor(options.inputs[i]));
    ReportColumnNames(pipeline, de4writers::NameLimit(sql.dialect));
    de4writers::SqlTableWriter writer(destination.out(), sql, tables[i]);
    if (!sql.data) {
      // The table alone: its columns as the records would give them.
      pipeline.Describe(writer, values);
      failures.Finished(ReportMissingDataFile(pipeline.info(), false, options.quiet));
      continue;
    }
    const de4reader::ExportOutcome outcome = ReadShowingProgress(pipeline, reporters, writer,
                                                                 values);
    failures.Finished(ReportExport(pipeline.info(), outcome, options.quiet));
  }
  de4writers::PutSqlEpilogue(destination.out(), sql);
  destination.Complete();
  if (options.keepGoing) failures.Close(options.quiet);
  return failures.exitCode();
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kSqlCommand = {
    .name = "sql",
    .synopsis = "sql PATH... [-o OUT.sql]",
    .summary =
        "an SQL dump for psql (or the sqlite3 shell): one table per file, all in one "
        "transaction",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--dialect", "--table",
                "--schema-only", "--data-only"},
    .names = de4reader::NameStyle::Snake,
    .oneOutput = true,
    .blockPerForm = false,
    .extension = nullptr,
    .needsOutput = false,
    .outputName = "OUT.sql",
    .utf8Output = [](const Options &) -> const char * { return "SQL"; },
    .handOff = true,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunSql,
};

}  // namespace de4cli
