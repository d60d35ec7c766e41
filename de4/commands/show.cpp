// de4 show: the records as a table for the terminal.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/table_writer.h"

namespace de4cli {

namespace {

int RunShow(const Options &options, RunContext &context) {
  return ExportDocument(options, context, kTextValues, [](de4writers::Output &out) {
    return std::make_unique<de4writers::TableWriter>(out);
  });
}

}  // namespace

const CommandSpec kShowCommand = {
    .command = Command::Show,
    .name = "show",
    .synopsis = "show PATH... [--output-dir DIR]",
    .summary = "the records as a table",
    .oneOutput = false,
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .run = RunShow,
};

}  // namespace de4cli
