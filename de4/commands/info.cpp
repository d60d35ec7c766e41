// de4 info: what the document is, and how reading it went.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/info_writer.h"

namespace de4cli {

namespace {

int RunInfo(const Options &options, RunContext &context) {
  // What the definition holds is shown also without the data file, whose
  // records are then unknown (exit 5).
  Options own = options;
  own.pipeline.definitionAlone = true;
  // It writes no values: no survey for them.
  own.pipeline.typed.dateForm = de4reader::DateForm::Stored;
  own.pipeline.typed.numberForm = de4reader::NumberForm::Stored;
  return ExportDocument(own, context, kTextValues, [](de4writers::ByteSink &out) {
    return std::make_unique<de4writers::InfoWriter>(out);
  });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kInfoCommand = {
    .name = "info",
    .synopsis = "info PATH...",
    .summary =
        "the format, the fields, the data file, records delivered and deleted, and "
        "where and why reading ended",
    .writesValues = false,
    .surveysValues = false,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = true,
    .extension = nullptr,
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .handOff = false,
    .reportsColumnNames = false,
    .outputTellsReading = true,
    .run = RunInfo,
};

}  // namespace de4cli
