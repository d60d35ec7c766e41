// de4 show: the records as a table for the terminal.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/table_writer.h"

namespace de4cli {

namespace {

// Has no settings of its own to hand on: the options go to ExportDocument as they are, with the
// same kTextValues that csv passes.
int RunShow(const Options &options, RunContext &context) {
  return ExportDocument(options, context, kTextValues, [](de4writers::ByteSink &out) {
    // The lambda captures nothing and makes a new table for the sink of each call, so no state
    // passes from one output to another.
    return std::make_unique<de4writers::TableWriter>(out);
  });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kShowCommand = {
    .name = "show",
    .synopsis = "show PATH... [--output-dir DIR]",
    .summary = "the records as a table",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--output-dir", "--jobs"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = false,
    .extension = [](const Options &) { return ".txt"; },
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .handOff = false,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunShow,
};

}  // namespace de4cli
