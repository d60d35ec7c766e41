// The code page of each form of a run under --encoding auto: a form whose
// texts decide keeps its own; one that cannot decide takes, among the
// pages close in its ranking that read it in the same alphabet, the one
// most forms that decided chose.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "reader/encoding_choice.h"

using namespace de4reader;
using Basis = EncodingChoice::Basis;

namespace {

struct Page {
  const char *encoding;
  int64_t score;
  const char *alphabet;
  const char *sameAs = "";
};

// A ranking of `pages`, best first; none beyond ASCII makes plain ASCII.
std::optional<EncodingRanking> Ranked(const std::vector<Page> &pages, bool plainAscii = false) {
  EncodingRanking ranking;
  ranking.texts = 10;
  ranking.bytesBeyondAscii = plainAscii ? 0 : 40;
  for (const Page &page : pages)
    ranking.candidates.push_back({.encoding = page.encoding,
                                  .alphabet = page.alphabet,
                                  .score = page.score,
                                  .sameAs = page.sameAs});
  return ranking;
}

const char *const C = "Cyrillic";
const char *const G = "Greek";
const char *const L = "Latin";
const std::optional<EncodingRanking> kRussian = Ranked({{"cp866", 99, C}, {"cp737", 70, G}});
const std::optional<EncodingRanking> kGreek = Ranked({{"cp737", 97, G}, {"cp869", 60, G}});
const std::optional<EncodingRanking> kGreek869 = Ranked({{"cp869", 96, G}, {"cp737", 60, G}});
const std::optional<EncodingRanking> kCyrillic855 = Ranked({{"cp855", 97, C}, {"cp866", 50, C}});
const std::optional<EncodingRanking> kGreekOrCyrillic = Ranked(
    {{"cp737", 95, G}, {"cp855", 91, C}, {"cp869", 88, G}});
// Russian read as Greek still reads as letters among letters.
const std::optional<EncodingRanking> kRussianNearGreek = Ranked({{"cp866", 99, C},
                                                                 {"cp737", 89, G}});
const std::optional<EncodingRanking> kAscii = Ranked(
    {{"cp437", 100, ""}, {"cp737", 100, "", "cp437"}, {"cp866", 100, "", "cp437"}}, true);
const std::optional<EncodingRanking> kWestern = Ranked(
    {{"cp437", 96, L}, {"cp850", 96, L, "cp437"}, {"cp852", 60, L}, {"cp855", 90, C}});
const std::optional<EncodingRanking> kCentralOrWestern = Ranked(
    {{"cp852", 95, L}, {"cp850", 90, L}, {"cp437", 30, L}});

struct RunCase {
  const char *name;
  std::vector<std::optional<EncodingRanking>> forms;
  // Of the last form.
  const char *encoding;
  Basis basis;
  std::size_t otherForms = 0;
  std::vector<std::string> close = {};
};

class EncodingChoiceTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(EncodingChoiceTest, TheLastFormOfTheRunGetsItsPage) {
  const RunCase &c = GetParam();
  const std::vector<EncodingChoice> choices = ChooseEncodings(c.forms);
  ASSERT_EQ(choices.size(), c.forms.size());
  const EncodingChoice &last = choices.back();
  EXPECT_EQ(last.encoding, c.encoding);
  EXPECT_EQ(last.basis, c.basis);
  EXPECT_EQ(last.otherForms, c.otherForms);
  std::vector<std::string> close;
  for (const EncodingCandidate *candidate : last.Close()) close.push_back(candidate->encoding);
  EXPECT_EQ(close, c.close);
  // The forms that decided keep their own first.
  for (std::size_t i = 0; i + 1 < choices.size(); ++i) {
    if (c.forms[i] && c.forms[i]->Decides()) {
      EXPECT_EQ(choices[i].encoding, c.forms[i]->candidates.front().encoding);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, EncodingChoiceTest,
    ::testing::Values(
        RunCase{
            "DecidedKeepsItsOwnAgainstTheRun", {kGreek, kGreek, kRussian}, "cp866", Basis::Texts},
        RunCase{"CloseAloneTakesItsFirst",
                {kCentralOrWestern},
                "cp852",
                Basis::FirstRanked,
                0,
                {"cp850"}},
        RunCase{"CloseTakesThePageOfTheRun",
                {kWestern, kWestern, kCentralOrWestern},
                "cp850",
                Basis::OtherForms,
                2,
                {"cp852"}},
        // cp855, which most chose, reads it in another alphabet.
        RunCase{"CloseTakesTheCandidateOfItsAlphabetMostChose",
                {kGreek, kGreek869, kCyrillic855, kGreek869, kCyrillic855, kCyrillic855,
                 kGreekOrCyrillic},
                "cp869",
                Basis::OtherForms,
                2,
                {"cp737", "cp855"}},
        // The run's page does not take a form to another alphabet: the
        // close one is named, and the form keeps its own.
        RunCase{"AnotherAlphabetCloseDoesNotSway",
                {kGreek, kGreek, kRussianNearGreek},
                "cp866",
                Basis::Texts,
                0,
                {"cp737"}},
        // A page that no close candidate is stays out of reach.
        RunCase{"CloseIgnoresPagesFarInItsRanking",
                {kRussian, kRussian, kCentralOrWestern},
                "cp852",
                Basis::FirstRanked,
                0,
                {"cp850"}},
        // cp850 reads the Western forms exactly as cp437 does.
        RunCase{"PagesReadingAlikeCountForTheRun",
                {kWestern, kCentralOrWestern},
                "cp850",
                Basis::OtherForms,
                1,
                {"cp852"}},
        RunCase{"PlainAsciiTakesThePageOfTheRun",
                {kRussian, kGreek, kRussian, kAscii},
                "cp866",
                Basis::OtherForms,
                2},
        // On a tie the one it ranks higher.
        RunCase{"PlainAsciiOnATieTakesItsOwnOrder",
                {kRussian, kGreek, kAscii},
                "cp737",
                Basis::OtherForms,
                1},
        RunCase{"PlainAsciiAloneTakesItsFirst", {kAscii, kAscii}, "cp437", Basis::FirstRanked},
        RunCase{
            "NotRankedTakesThePageOfTheRun", {kGreek, std::nullopt}, "cp737", Basis::OtherForms, 1},
        RunCase{"NotRankedAloneTakesCp437", {std::nullopt}, "cp437", Basis::FirstRanked}),
    [](const ::testing::TestParamInfo<RunCase> &param) { return std::string(param.param.name); });

}  // namespace
