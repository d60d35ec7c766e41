// The code page each form of a run is read in: the one --encoding names,
// for every form, or under auto each form's own (reader/encoding_choice.h),
// every form ranked before the first is written, -j forms at once.
#ifndef DE4_CLI_FORM_ENCODINGS_H
#define DE4_CLI_FORM_ENCODINGS_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "reader/encoding_choice.h"
#include "reader/encoding_ranking.h"
#include "reader/export_pipeline.h"
#include "reader/form_survey.h"
#include "reader/filter_entries.h"
#include "reader/text_decoder.h"

namespace de4cli {

// The first read of each form at `paths`, in order, -j at once: its
// ranking (with `rank`), and with `survey` the survey of its values for
// the export options of `options` (FormSurvey); none for a form that
// could not be read (its own turn tells why).
struct FormFirstRead {
  std::optional<de4reader::EncodingRanking> ranking;
  std::shared_ptr<const de4reader::FormSurvey> survey;
};
std::vector<FormFirstRead> ReadFormsFirst(const Options &options,
                                          const de4reader::FilterEntries &filter,
                                          const std::vector<std::string> &paths, bool rank,
                                          bool survey);
// The rankings alone.
std::vector<std::optional<de4reader::EncodingRanking>> RankForms(
    const Options &options, const de4reader::FilterEntries &filter,
    const std::vector<std::string> &paths);

// The parts the survey of one form reads at once when `jobs` forms are
// read at once, and the files each reads through.
void SurveyInParts(de4reader::ExportOptions &options, unsigned jobs);

class FormEncodings {
 public:
  // Every form in `encoding`.  Throws Error (Usage) for an encoding iconv
  // does not know.
  explicit FormEncodings(const std::string &encoding);
  // Each form at `paths` in its own, chosen from the rankings of `reads`
  // (one per path), which also keeps their surveys.
  FormEncodings(const std::vector<std::string> &paths, std::vector<FormFirstRead> reads);

  // A form that is none of the run's (or any, with a named page) gets the
  // named page, else cp437.
  const de4reader::EncodingChoice &ChoiceFor(const std::string &path) const;
  // The decoder to copy for the form's read.
  const de4reader::TextDecoder &DecoderFor(const std::string &path) const;
  // The survey of the form's values made with its ranking; none when none
  // was (ExportOptions::survey).
  std::shared_ptr<const de4reader::FormSurvey> SurveyFor(const std::string &path) const;

 private:
  de4reader::EncodingChoice fallback_;
  std::map<std::string, de4reader::EncodingChoice> choices_;
  std::map<std::string, std::unique_ptr<de4reader::TextDecoder>> decoders_;  // by encoding
  std::map<std::string, std::shared_ptr<const de4reader::FormSurvey>> surveys_;
};

// Each form the command line of `options` names in its own (the forms
// found as the run finds them; a directory that cannot be listed is told
// where the run comes to it).
FormEncodings EncodingsOfForms(const Options &options, const de4reader::FilterEntries &filter);

}  // namespace de4cli

#endif
