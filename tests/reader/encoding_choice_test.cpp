// The code page of each form of a run under --encoding auto: a form whose
// texts decide keeps its own; one that cannot decide takes, among the
// pages close in its ranking, the one most forms that decided chose.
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
  const char *sameAs = "";
};

// A ranking of `pages`, best first; none beyond ASCII makes plain ASCII.
std::optional<EncodingRanking> Ranked(const std::vector<Page> &pages, bool plainAscii = false) {
  EncodingRanking ranking;
  ranking.texts = 10;
  ranking.bytesBeyondAscii = plainAscii ? 0 : 40;
  for (const Page &page : pages)
    ranking.candidates.push_back(
        {.encoding = page.encoding, .score = page.score, .sameAs = page.sameAs});
  return ranking;
}

const std::optional<EncodingRanking> kRussian = Ranked({{"cp866", 99}, {"cp737", 70}});
const std::optional<EncodingRanking> kGreek = Ranked({{"cp737", 97}, {"cp869", 60}});
const std::optional<EncodingRanking> kCloseRussian = Ranked({{"cp866", 99}, {"cp737", 89}});
const std::optional<EncodingRanking> kAscii = Ranked(
    {{"cp437", 100}, {"cp737", 100, "cp437"}, {"cp866", 100, "cp437"}}, true);
const std::optional<EncodingRanking> kWestern = Ranked(
    {{"cp437", 96}, {"cp850", 96, "cp437"}, {"cp852", 60}});
const std::optional<EncodingRanking> kCentralOrWestern = Ranked(
    {{"cp852", 95}, {"cp850", 90}, {"cp437", 30}});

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
        RunCase{
            "CloseAloneTakesItsFirst", {kCloseRussian}, "cp866", Basis::FirstRanked, 0, {"cp737"}},
        RunCase{"CloseTakesThePageOfTheRun",
                {kGreek, kGreek, kCloseRussian},
                "cp737",
                Basis::OtherForms,
                2,
                {"cp866"}},
        RunCase{"CloseTakesTheCandidateMostChose",
                {kGreek, kRussian, kRussian, kCloseRussian},
                "cp866",
                Basis::OtherForms,
                2,
                {"cp737"}},
        // A page that no close candidate is stays out of reach.
        RunCase{"CloseIgnoresPagesFarInItsRanking",
                {kWestern, kWestern, kCloseRussian},
                "cp866",
                Basis::FirstRanked,
                0,
                {"cp737"}},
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
