// de4 tsv: tab-separated values.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/tsv_writer.h"

namespace de4cli {

namespace {

// The sink is the lambda's parameter, so this function opens no output itself: ExportDocument
// supplies the stream, and its result is returned unchanged as the command's.
int RunTsv(const Options &options, RunContext &context) {
  const bool header = !options.noHeader;
  // The lambda captures header by value, a plain bool worked out beforehand, so the writer it
  // makes does not depend on options. The flag is inverted on the way: noHeader true gives header
  // false, and the writer is built with that.
  return ExportDocument(options, context, kTextValues, [header](de4writers::ByteSink &out) {
    return std::make_unique<de4writers::TsvWriter>(out, header);
  });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kTsvCommand = {
    .name = "tsv",
    .synopsis = "tsv PATH... [-o OUT | --output-dir DIR]",
    .summary =
        "tab-separated; NULL is \\N, tab, line feed, carriage return and backslash "
        "escaped",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--output-dir", "--jobs",
                "--no-header"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = false,
    .extension = [](const Options &) { return ".tsv"; },
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .handOff = false,  // it writes too little per record
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunTsv,
};

}  // namespace de4cli
