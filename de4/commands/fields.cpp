// de4 fields: the field list, as text or JSON.
#include <cstdio>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_choices.h"
#include "de4/form_encodings.h"
#include "reader/document_reader.h"
#include "reader/system_files.h"
#include "writers/field_list_writer.h"

namespace de4cli {

namespace {

int RunFields(const Options &options, RunContext &context) {
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(context.encodings.DecoderFor(options.inputs.front()));
  // The definition alone gives the fields: a missing data file is said,
  // not a failure.
  de4reader::DocumentReader reader(context.filter, files, options.inputs.front(), decoder,
                                   options.pipeline.dataFile, true);
  ReportDataFile(reader.info(), options);
  ReportFormChoices(options.inputs.front(),
                    {.encoding = &context.encodings.ChoiceFor(options.inputs.front())},
                    options.quiet);
  std::optional<Destination> destination;
  if (context.shared == nullptr) destination.emplace(options.output);
  const Destination &output = destination ? *destination : *context.shared;
  output.RefuseToOverwrite(options.inputs.front());
  output.RefuseToOverwrite(reader.info().dataFile);
  de4writers::ByteSink &out = destination ? destination->out() : context.shared->StartBlock();
  if (options.json)
    de4writers::WriteFieldListJson(reader.info(), out);
  else
    de4writers::WriteFieldList(reader.info(), out);
  if (destination) destination->Complete();
  ReportFieldList(reader.info());
  return ReportMissingDataFile(reader.info(), false, options.quiet);
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kFieldsCommand = {
    .name = "fields",
    .synopsis = "fields PATH... [--json]",
    .summary = "name, display width, value type and precision of each field",
    // It reads the definition, no records: no --limit.
    .writesValues = false,
    .options = {"--keep-going", "--json"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = true,
    .extension = nullptr,
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = [](const Options &options) -> const char * {
      return options.json ? "JSON" : nullptr;
    },
    .handOff = false,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunFields,
};

}  // namespace de4cli
