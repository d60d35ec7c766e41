// de4 csv: RFC 4180 CSV.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/csv_writer.h"

namespace de4cli {

namespace {

// Copies the CSV options into the writer's settings and hands ExportDocument a function that makes
// a CsvWriter for the sink it is given. The exit code is the one ExportDocument returns.
int RunCsv(const Options &options, RunContext &context) {
  de4writers::CsvOptions csv;
  csv.delimiter = options.delimiter;
  csv.header = !options.noHeader;
  // Without --null a NULL becomes an empty field; the empty text is then told apart from it by its
  // quotes.
  csv.nullText = options.nullText.value_or("");
  csv.bom = options.bom;
  csv.lineEnd = options.crlf ? "\r\n" : "\n";
  // The lambda holds csv by reference, so it may be called only before RunCsv returns.
  return ExportDocument(options, context, kTextValues, [&csv](de4writers::ByteSink &out) {
    return std::make_unique<de4writers::CsvWriter>(out, csv);
  });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kCsvCommand = {
    .name = "csv",
    .synopsis = "csv PATH... [-o OUT | --output-dir DIR]",
    .summary = "RFC 4180 CSV; NULL is an empty field, the empty text \"\"",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--output-dir", "--jobs",
                "--delimiter", "--bom", "--line-end", "--no-header", "--null"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = false,
    .extension = [](const Options &) { return ".csv"; },
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .handOff = false,  // it writes too little per record
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunCsv,
};

}  // namespace de4cli
