/*
 * Puts the ranking of a form's encodings, and the choice made from it, into words. A ranking goes
 * out as message lines, while a choice comes back as text for the caller to place. Both treat
 * plain ASCII apart, before any score is mentioned.
 */
#include "encoding_report.h"

#include "messages.h"

namespace de4cli {

namespace {

using Basis = de4reader::EncodingChoice::Basis;

// Needs at least one candidate, since front() is read unchecked. Candidates that match each other
// but not the first are left out.
std::string Alike(const de4reader::EncodingRanking &ranking) {
  const std::string &best = ranking.candidates.front().encoding;
  std::string alike;
  for (const de4reader::EncodingCandidate &c : ranking.candidates)
    if (c.sameAs == best) alike += (alike.empty() ? "" : ", ") + c.encoding;
  return alike;
}

std::string Scored(const de4reader::EncodingCandidate &c) {
  return c.encoding + " (" + std::to_string(c.score) + ")";
}

std::string OtherForms(std::size_t forms) {
  return "as " + std::to_string(forms) + " other form" + (forms == 1 ? "" : "s") + " of the run";
}

}  // namespace

void ReportRanking(const std::string &path, const de4reader::EncodingRanking &ranking) {
  if (ranking.plainAscii()) {
    SayFormatted("de4: %s: the texts are plain ASCII: every code page reads them alike\n",
                 path.c_str());
    return;
  }
  const std::string alike = Alike(ranking);
  // A comma in the list means two or more names, which picks the verb: "cp1 reads", but "cp1, cp2
  // read".
  if (!alike.empty())
    SayFormatted("de4: %s: %s %s the texts exactly as %s does\n", path.c_str(), alike.c_str(),
                 alike.find(',') == std::string::npos ? "reads" : "read",
                 ranking.candidates.front().encoding.c_str());
  std::string close;
  for (const de4reader::EncodingCandidate *c : ranking.Close())
    close += (close.empty() ? "" : ", ") + Scored(*c);
  if (!close.empty())
    SayFormatted("de4: %s: close to %s: %s\n", path.c_str(),
                 ranking.candidates.front().encoding.c_str(), close.c_str());
}

std::string ChoiceText(const de4reader::EncodingChoice &choice) {
  std::string why;
  const de4reader::EncodingCandidate *chosen = choice.Chosen();
  // The order matters: a named page needs no ranking, and the ranking must be known to exist
  // before plainAscii() is asked of it.
  if (choice.basis == Basis::Named) {
    why = "--encoding";
  } else if (!choice.ranking) {
    why = "the texts could not be read";
  } else if (choice.ranking->plainAscii()) {
    why = "plain ASCII";
  } else if (chosen != nullptr) {
    why = "score " + std::to_string(chosen->score);
  }
  if (choice.basis == Basis::OtherForms) why += ", " + OtherForms(choice.otherForms);
  // Scores stand bare here, unlike in Scored(), because the whole reason is already in
  // parentheses.
  std::string close;
  for (const de4reader::EncodingCandidate *c : choice.Close())
    close += (close.empty() ? "" : ", ") + c->encoding + " " + std::to_string(c->score);
  if (!close.empty()) why += "; close: " + close;
  return choice.encoding + " (" + why + ")";
}

const char *BasisName(Basis basis) {
  switch (basis) {
    case Basis::Named: return "encoding";
    case Basis::Texts: return "texts";
    case Basis::OtherForms: return "other_forms";
    case Basis::FirstRanked: return "first_ranked";
  }
  // Reached only by a value outside the four cases.
  return "";
}

}  // namespace de4cli
