// The code page each form of a run is read in under --encoding auto.
//
// A form whose texts decide (EncodingRanking::Decides) is read in the page
// it ranks first.  One whose texts cannot decide, being plain ASCII or
// having candidates within kCloseScore of the first that read them
// otherwise in the same alphabet, takes among those candidates the page
// that the most forms of the run that decided chose (one installation
// wrote them all), the one it ranks higher on a tie; when none of them
// did, the page it ranks first.
// A form that could not be ranked has every page for a candidate, and
// cp437 for its first.
#ifndef DE4_READER_ENCODING_CHOICE_H
#define DE4_READER_ENCODING_CHOICE_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "encoding_ranking.h"

namespace de4reader {

struct EncodingChoice {
  enum class Basis {
    Named,        // --encoding NAME (encoding=): no ranking
    Texts,        // the form's texts decided
    OtherForms,   // undecided: the page other forms of the run chose
    FirstRanked,  // undecided, and no other form chose one of its candidates
  };
  std::string encoding;
  Basis basis = Basis::Named;
  // The form's ranking; none for a named page, or a form that could not
  // be ranked (it is read all the same, and tells its own failure).
  std::optional<EncodingRanking> ranking;
  // With OtherForms: how many forms of the run chose the page.
  std::size_t otherForms = 0;
  // The candidate of `ranking` chosen, null without a ranking.
  const EncodingCandidate *Chosen() const;
  // The candidates within kCloseScore of the first that read the texts
  // otherwise than the page chosen, best first.
  std::vector<const EncodingCandidate *> Close() const;
};

// The choice for each of `rankings`, one per form of a run, in order.
std::vector<EncodingChoice> ChooseEncodings(std::vector<std::optional<EncodingRanking>> rankings);

}  // namespace de4reader

#endif
