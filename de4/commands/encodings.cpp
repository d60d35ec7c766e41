// de4 encodings: which code page wrote the texts, ranked best first.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "de4/cli_error.h"
#include "de4/encoding_report.h"
#include "de4/export_run.h"
#include "de4/form_encodings.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "reader/encoding_ranking.h"
#include "reader/system_files.h"
#include "writers/json_writer.h"
#include "reader/printable_text.h"
#include "writers/text_table.h"

namespace de4cli {

namespace {

// Puts one line for each candidate, in the order of the ranking: the name, the score, then the
// samples or the page it reads the same as.
void PutText(de4writers::ByteSink &out, const de4reader::EncodingRanking &ranking) {
  for (const de4reader::EncodingCandidate &c : ranking.candidates) {
    std::string line = c.encoding;
    // Pads the name to eight columns, and by at least one space when it is longer: a name of 6
    // characters becomes 8 wide, one of 10 becomes 11.
    line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
    std::string score = std::to_string(c.score);
    // Right-aligns the score in four columns: 87 gets two spaces in front, 12345 none. The size is
    // tested first because the subtraction is unsigned and would wrap for a longer score.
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

// Puts one form's object, indented to stand in the array that RunEncodings opens. It ends without
// a comma or line end, since only the caller knows whether another form follows.
void PutJson(de4writers::ByteSink &out, const std::string &path,
             const de4reader::EncodingChoice &choice, const de4reader::EncodingRanking &ranking) {
  out.Put("  {\"path\": ");
  de4writers::PutJsonString(out, path);
  out.Put(", \"chosen\": ");
  de4writers::PutJsonString(out, choice.encoding);
  out.Put(", \"chosen_by\": ");
  de4writers::PutJsonString(out, BasisName(choice.basis));
  out.Put(", \"plain_ascii\": ");
  out.Put(ranking.plainAscii() ? "true" : "false");
  out.Put(", \"ranking\": [\n");
  for (std::size_t i = 0; i < ranking.candidates.size(); ++i) {
    const de4reader::EncodingCandidate &c = ranking.candidates[i];
    out.Put("    {\"encoding\": ");
    de4writers::PutJsonString(out, c.encoding);
    out.Put(", \"score\": ");
    out.PutInteger(c.score);
    out.Put(", \"script\": ");
    de4writers::PutJsonString(out, c.script);
    out.Put(", \"alphabet\": ");
    de4writers::PutJsonString(out, c.alphabet);
    out.Put(", \"same_as\": ");
    // A page that reads like no other gets null, not an empty string.
    if (c.sameAs.empty())
      out.Put("null");
    else
      de4writers::PutJsonString(out, c.sameAs);
    out.Put(", \"sample\": [");
    for (std::size_t k = 0; k < c.sample.size(); ++k) {
      if (k > 0) out.Put(", ");
      de4writers::PutJsonString(out, c.sample[k]);
    }
    // The comma depends on a next candidate. Without candidates the loop puts nothing and the
    // array closes empty, which is still valid JSON.
    out.Put(i + 1 < ranking.candidates.size() ? "]},\n" : "]}\n");
  }
  out.Put("  ]}");
}

// Works in three steps: gather the missing rankings, pair each form with its choice and ranking in
// told, then write told. The destination is made only after the ranking, so a form that stops the
// run does so before any output is begun.
int RunEncodings(const Options &options, RunContext &context) {
  // Each form ranked on its own texts (under --encoding auto before the
  // run, which chose from them; else now), and told in the order of the
  // forms: one that cannot be ranked stops the run, or with --keep-going
  // is passed over.
  std::vector<std::string> unranked;
  for (const std::string &input : options.inputs)
    if (!context.encodings.ChoiceFor(input).ranking) unranked.push_back(input);
  // ranked runs parallel to unranked, and the lookup below relies on it: ranked[i] belongs to
  // unranked[i].
  std::vector<std::optional<de4reader::EncodingRanking>> ranked = RankForms(options, context.filter,
                                                                            unranked);
  FormFailures failures(options.keepGoing);
  struct Told {
    std::string path;
    // Points at the choice held by context.encodings, which must stay in place until the last
    // report below.
    const de4reader::EncodingChoice *choice;
    de4reader::EncodingRanking ranking;
  };
  std::vector<Told> told;
  de4reader::SystemFiles files;
  for (const std::string &input : options.inputs) {
    const de4reader::EncodingChoice &choice = context.encodings.ChoiceFor(input);
    // The entry is added as the last step, so a form that throws on the way leaves nothing in
    // told.
    failures.Attempt(input, [&] {
      RefuseUnlisted(options, input);
      std::optional<de4reader::EncodingRanking> ranking = choice.ranking;
      // With inputs A, B, C and B ranked before the run, unranked is A, C: C is found at 1 and
      // takes ranked[1], while B is not found and keeps its own. A path given twice finds its
      // first entry both times.
      const auto at = std::find(unranked.begin(), unranked.end(), input);
      if (!ranking && at != unranked.end())
        ranking = ranked[static_cast<std::size_t>(at - unranked.begin())];
      // Not ranked before: ranked again, to tell why.
      if (!ranking)
        ranking = de4reader::RankEncodings(context.filter, files, input, options.pipeline.limit,
                                           options.pipeline.dataFile);
      told.push_back({input, &choice, std::move(*ranking)});
    });
  }
  Destination destination(options.output);
  de4writers::ByteSink &out = destination.out();
  if (options.json) out.Put("[\n");
  for (std::size_t i = 0; i < told.size(); ++i) {
    if (options.json) {
      PutJson(out, told[i].path, *told[i].choice, told[i].ranking);
      // Counts the forms told, not the inputs, so one passed over at the end leaves no stray
      // comma.
      out.Put(i + 1 < told.size() ? ",\n" : "\n");
      continue;
    }
    // Several forms: each ranking under its form and the page chosen.
    if (options.inputs.size() > 1) {
      if (i > 0) out.Put('\n');
      out.Put(de4reader::Printable(told[i].path) + ": " + ChoiceText(*told[i].choice) + "\n");
    }
    PutText(out, told[i].ranking);
  }
  if (options.json) out.Put("]\n");
  destination.Complete();
  if (!options.quiet)
    for (const Told &form : told) ReportRanking(form.path, form.ranking);
  return failures.exitCode();
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kEncodingsCommand = {
    .name = "encodings",
    .synopsis = "encodings PATH... [--json]",
    .summary =
        "for each form, the code pages that could have written its texts, best "
        "first, with scores and samples, and the one chosen",
    // Its ranking passes damaged records over itself: no --skip-damaged.
    .writesValues = false,
    .surveysValues = false,
    .options = {"--keep-going", "--limit", "--json", "--jobs"},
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
