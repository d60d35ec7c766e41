#include "form_choices.h"

#include "encoding_report.h"
#include "messages.h"

namespace de4cli {

std::string ChoicesText(const FormChoices &choices) {
  std::string text;
  auto add = [&text](const std::string &part) { text += (text.empty() ? "" : "; ") + part; };
  if (choices.encoding != nullptr &&
      choices.encoding->basis != de4reader::EncodingChoice::Basis::Named)
    add("texts " + ChoiceText(*choices.encoding));
  return text;
}

void ReportFormChoices(const std::string &path, const FormChoices &choices, bool quiet) {
  if (quiet) return;
  const std::string text = ChoicesText(choices);
  if (!text.empty()) Say("de4: " + path + ": " + text + "\n");
}

}  // namespace de4cli
