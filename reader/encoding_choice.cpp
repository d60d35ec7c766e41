#include "encoding_choice.h"

#include <map>

#include "text_decoder.h"

namespace de4reader {

namespace {

// The candidates a form that cannot decide may take: those within
// kCloseScore of its first that read its texts in the same alphabet, all
// of them for plain ASCII.
std::vector<const EncodingCandidate *> Candidates(const EncodingRanking &ranking) {
  const EncodingCandidate &first = ranking.candidates.front();
  std::vector<const EncodingCandidate *> candidates;
  for (const EncodingCandidate &c : ranking.candidates)
    if (c.score + kCloseScore >= first.score &&
        (ranking.plainAscii() || c.alphabet == first.alphabet))
      candidates.push_back(&c);
  return candidates;
}

}  // namespace

const EncodingCandidate *EncodingChoice::Chosen() const {
  if (!ranking) return nullptr;
  for (const EncodingCandidate &c : ranking->candidates)
    if (c.encoding == encoding) return &c;
  return nullptr;
}

std::vector<const EncodingCandidate *> EncodingChoice::Close() const {
  std::vector<const EncodingCandidate *> close;
  if (!ranking || ranking->plainAscii()) return close;
  const EncodingCandidate *chosen = Chosen();
  std::vector<const EncodingCandidate *> all = ranking->Close();
  all.insert(all.begin(), &ranking->candidates.front());
  for (const EncodingCandidate *c : all)
    if (c != chosen && c->sameAs != encoding) close.push_back(c);
  return close;
}

std::vector<EncodingChoice> ChooseEncodings(std::vector<std::optional<EncodingRanking>> rankings) {
  // What the forms that decided chose: each its first page, and the pages
  // that read its texts exactly alike.
  std::map<std::string, std::size_t> chosenBy;
  for (const std::optional<EncodingRanking> &ranking : rankings) {
    if (!ranking || !ranking->Decides()) continue;
    const std::string &first = ranking->candidates.front().encoding;
    for (const EncodingCandidate &c : ranking->candidates)
      if (c.encoding == first || c.sameAs == first) ++chosenBy[c.encoding];
  }
  std::vector<EncodingChoice> choices(rankings.size());
  for (std::size_t i = 0; i < rankings.size(); ++i) {
    EncodingChoice &choice = choices[i];
    choice.ranking = std::move(rankings[i]);
    if (choice.ranking && choice.ranking->Decides()) {
      choice.encoding = choice.ranking->candidates.front().encoding;
      choice.basis = EncodingChoice::Basis::Texts;
      continue;
    }
    choice.basis = EncodingChoice::Basis::FirstRanked;
    choice.encoding = choice.ranking ? choice.ranking->candidates.front().encoding
                                     : std::string(kDefaultEncoding);
    // Candidates in the form's own order; without a ranking, any page
    // another form chose, the one most chose.
    std::vector<std::string> candidates;
    if (choice.ranking) {
      for (const EncodingCandidate *c : Candidates(*choice.ranking))
        candidates.push_back(c->encoding);
    } else {
      for (const auto &[encoding, forms] : chosenBy) candidates.push_back(encoding);
    }
    for (const std::string &candidate : candidates) {
      const auto found = chosenBy.find(candidate);
      if (found == chosenBy.end() || found->second <= choice.otherForms) continue;
      choice.encoding = candidate;
      choice.otherForms = found->second;
      choice.basis = EncodingChoice::Basis::OtherForms;
    }
  }
  return choices;
}

}  // namespace de4reader
