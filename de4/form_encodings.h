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
#include "reader/filter_entries.h"
#include "reader/text_decoder.h"

namespace de4cli {

// The ranking of each form at `paths`, in order, -j at once; none for a
// form that could not be read (its own turn tells why).
std::vector<std::optional<de4reader::EncodingRanking>> RankForms(
    const Options &options, const de4reader::FilterEntries &filter,
    const std::vector<std::string> &paths);

class FormEncodings {
 public:
  // Every form in `encoding`.  Throws Error (Usage) for an encoding iconv
  // does not know.
  explicit FormEncodings(const std::string &encoding);
  // Each form at `paths` in its own, chosen from `rankings` (one per path).
  FormEncodings(const std::vector<std::string> &paths,
                std::vector<std::optional<de4reader::EncodingRanking>> rankings);

  // A form that is none of the run's (or any, with a named page) gets the
  // named page, else cp437.
  const de4reader::EncodingChoice &ChoiceFor(const std::string &path) const;
  // The decoder to copy for the form's read.
  const de4reader::TextDecoder &DecoderFor(const std::string &path) const;

 private:
  de4reader::EncodingChoice fallback_;
  std::map<std::string, de4reader::EncodingChoice> choices_;
  std::map<std::string, std::unique_ptr<de4reader::TextDecoder>> decoders_;  // by encoding
};

// Each form the command line of `options` names in its own (the forms
// found as the run finds them; a directory that cannot be listed is told
// where the run comes to it).
FormEncodings EncodingsOfForms(const Options &options, const de4reader::FilterEntries &filter);

}  // namespace de4cli

#endif
