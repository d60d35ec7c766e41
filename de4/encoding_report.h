// What de4 says about the ranking of the encodings and the page chosen for
// a form: after `de4 encodings`, and in the line that tells how a form is
// read (form_choices.h).
#ifndef DE4_CLI_ENCODING_REPORT_H
#define DE4_CLI_ENCODING_REPORT_H

#include <string>

#include "reader/encoding_choice.h"
#include "reader/encoding_ranking.h"

namespace de4cli {

// Plain ASCII, or the first candidate read exactly alike by others.
void ReportRanking(const std::string &path, const de4reader::EncodingRanking &ranking);

// The page chosen and why: "cp866 (score 99)", "cp737 (score 81, as 2
// other forms of the run; close: cp869 84)", "cp437 (plain ASCII)".
std::string ChoiceText(const de4reader::EncodingChoice &choice);

// What JSON calls the basis of a choice: "encoding" (named), "texts",
// "other_forms", "first_ranked".
const char *BasisName(de4reader::EncodingChoice::Basis basis);

}  // namespace de4cli

#endif
