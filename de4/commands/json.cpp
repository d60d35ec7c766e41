// de4 json: an array of objects, or JSON Lines.
#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "writers/json_writer.h"

namespace de4cli {

namespace {

// Hands ExportDocument the JSON target, where csv and show pass kTextValues, and a function that
// makes the writer.
int RunJson(const Options &options, RunContext &context) {
  // The same option picks the extension in the record below, .jsonl or .json, so the two must go
  // on agreeing about it.
  const bool lines = options.lines;
  return ExportDocument(options, context, {de4reader::kJsonTarget, "JSON"},
                        [lines](de4writers::ByteSink &out) {
                          // lines was copied into the lambda, which therefore depends on no local
                          // of RunJson, and each call makes a new writer for the sink it is given.
                          return std::make_unique<de4writers::JsonWriter>(out, lines);
                        });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kJsonCommand = {
    .name = "json",
    .synopsis = "json PATH... [--lines] [-o OUT | --output-dir DIR]",
    .summary = "an array of objects (or JSON Lines); NULL is null",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--output-dir", "--jobs",
                "--lines"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = false,
    .blockPerForm = false,
    .extension = [](const Options &options) { return options.lines ? ".jsonl" : ".json"; },
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = [](const Options &) -> const char * { return "JSON"; },
    .handOff = true,
    .reportsColumnNames = true,
    .outputTellsReading = false,
    .run = RunJson,
};

}  // namespace de4cli
