// de4 encodings: which code page wrote the texts, ranked best first.
#include <cstdio>

#include "de4/cli_error.h"
#include "de4/encoding_report.h"
#include "de4/export_run.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "reader/encoding_ranking.h"
#include "reader/system_files.h"
#include "writers/json_writer.h"

namespace de4cli {

namespace {

void PutText(de4writers::ByteSink &out, const de4reader::EncodingRanking &ranking) {
  for (const de4reader::EncodingCandidate &c : ranking.candidates) {
    std::string line = c.encoding;
    line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
    std::string score = std::to_string(c.score);
    line += std::string(score.size() < 4 ? 4 - score.size() : 0, ' ') + score + "  ";
    if (!c.sameAs.empty()) {
      line += "(reads as " + c.sameAs + ")";
    } else {
      for (std::size_t i = 0; i < c.sample.size(); ++i) line += (i > 0 ? " | " : "") + c.sample[i];
    }
    out.Put(line);
    out.Put('\n');
  }
}

void PutJson(de4writers::ByteSink &out, const de4reader::EncodingRanking &ranking) {
  out.Put("[\n");
  for (std::size_t i = 0; i < ranking.candidates.size(); ++i) {
    const de4reader::EncodingCandidate &c = ranking.candidates[i];
    out.Put("  {\"encoding\": ");
    de4writers::PutJsonString(out, c.encoding);
    out.Put(", \"score\": ");
    out.PutInteger(c.score);
    out.Put(", \"script\": ");
    de4writers::PutJsonString(out, c.script);
    out.Put(", \"same_as\": ");
    if (c.sameAs.empty())
      out.Put("null");
    else
      de4writers::PutJsonString(out, c.sameAs);
    out.Put(", \"plain_ascii\": ");
    out.Put(ranking.plainAscii() ? "true" : "false");
    out.Put(", \"sample\": [");
    for (std::size_t k = 0; k < c.sample.size(); ++k) {
      if (k > 0) out.Put(", ");
      de4writers::PutJsonString(out, c.sample[k]);
    }
    out.Put(i + 1 < ranking.candidates.size() ? "]},\n" : "]}\n");
  }
  out.Put("]\n");
}

int RunEncodings(const Options &options, RunContext &context) {
  // The forms are ranked together; a directory that could not be listed
  // stops the run, or with --keep-going is passed over.
  FormFailures failures(options.keepGoing);
  std::vector<std::string> ranked;
  for (const std::string &input : options.inputs)
    if (failures.Attempt(input, [&] { RefuseUnlisted(options, input); })) ranked.push_back(input);
  de4reader::SystemFiles files;
  const de4reader::EncodingRanking ranking = de4reader::RankEncodings(context.filter, files, ranked,
                                                                      options.pipeline.limit,
                                                                      options.pipeline.dataFile);
  Destination destination(options.output);
  for (const std::string &input : options.inputs) destination.RefuseToOverwrite(input);
  if (options.json)
    PutJson(destination.out(), ranking);
  else
    PutText(destination.out(), ranking);
  destination.Complete();
  const std::string about = ranked.size() == 1 ? ranked.front()
                                               : std::to_string(ranked.size()) + " forms";
  if (!options.quiet) ReportRanking(about, ranking);
  return failures.exitCode();
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kEncodingsCommand = {
    .name = "encodings",
    .synopsis = "encodings PATH... [--json]",
    .summary =
        "the code pages that could have written the texts of the forms, best "
        "first, with scores and samples",
    // Its ranking passes damaged records over itself: no --skip-damaged.
    .writesValues = false,
    .options = {"--keep-going", "--limit", "--json"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = true,
    .blockPerForm = false,
    .extension = nullptr,
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = nullptr,
    .handOff = false,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunEncodings,
};

}  // namespace de4cli
