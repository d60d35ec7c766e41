// de4 fields: the field list, as text or JSON, with how an export reads
// each field (the survey made for it).
#include <cstdio>
#include <thread>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_choices.h"
#include "de4/form_encodings.h"
#include "de4/messages.h"
#include "reader/export_pipeline.h"
#include "reader/system_files.h"
#include "writers/field_list_writer.h"

namespace de4cli {

namespace {

int RunFields(const Options &options, RunContext &context) {
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(context.encodings.DecoderFor(options.inputs.front()));
  // The definition alone gives the fields: a missing data file is said,
  // not a failure, and what only the values could tell is unknown.
  de4reader::ExportOptions exportOptions = options.pipeline;
  exportOptions.definitionAlone = true;
  exportOptions.cancel = context.cancel;
  exportOptions.survey = context.encodings.SurveyFor(options.inputs.front());
  SurveyInParts(exportOptions, CurrentBlock() != nullptr ? std::thread::hardware_concurrency() : 1);
  de4reader::ExportPipeline pipeline(context.filter, files, options.inputs.front(), decoder,
                                     exportOptions);
  const de4reader::DocumentInfo &info = pipeline.info();
  ReportDataFile(info, options);
  // The readings are the output's own column.
  ReportFormChoices(options.inputs.front(),
                    {.encoding = &context.encodings.ChoiceFor(options.inputs.front())},
                    options.quiet);
  const std::vector<de4reader::ColumnReading> &readings = pipeline.readings();
  std::vector<de4reader::ReadingWords> words;
  for (std::size_t i = 0; i < info.fields.size() && i < readings.size(); ++i)
    words.push_back(de4reader::DescribeReading(info.fields[i], readings[i],
                                               info.dataFileMissing.empty()));
  std::optional<Destination> destination;
  if (context.shared == nullptr) destination.emplace(options.output);
  const Destination &output = destination ? *destination : *context.shared;
  output.RefuseToOverwrite(options.inputs.front());
  output.RefuseToOverwrite(info.dataFile);
  de4writers::ByteSink &out = destination ? destination->out() : context.shared->StartBlock();
  if (options.json)
    de4writers::WriteFieldListJson(info, out, &words);
  else
    de4writers::WriteFieldList(info, out, &words);
  if (destination) destination->Complete();
  ReportFieldList(info);
  return ReportMissingDataFile(info, false, options.quiet);
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kFieldsCommand = {
    .name = "fields",
    .synopsis = "fields PATH... [--json]",
    .summary =
        "name, display width, value type and precision of each field, and how an export "
        "reads it",
    // It reads the definition, and the records for the survey alone: no
    // --limit.  The options of typed values say how the fields are read.
    .writesValues = false,
    .surveysValues = true,
    .options = {"--keep-going", "--json", "--dates", "--date-order", "--century-pivot", "--numbers",
                "--type"},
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
