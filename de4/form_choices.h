// The one line on stderr that tells how a form's values are read, said
// once per form before its output is written (not with -q):
//   de4: CUSTOMER.DBS: texts cp866 (score 99; close: cp737 81)
// Each part tells a choice de4 made itself; what the command line named
// is not repeated, and a form with nothing chosen gets no line.
#ifndef DE4_CLI_FORM_CHOICES_H
#define DE4_CLI_FORM_CHOICES_H

#include <string>

#include "reader/encoding_choice.h"

namespace de4cli {

struct FormChoices {
  // The code page of the texts; null or named: not said.
  const de4reader::EncodingChoice *encoding = nullptr;
};

// The parts of the line, "; " between them; empty when nothing was chosen.
std::string ChoicesText(const FormChoices &choices);

void ReportFormChoices(const std::string &path, const FormChoices &choices, bool quiet);

}  // namespace de4cli

#endif
