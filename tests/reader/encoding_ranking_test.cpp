// The scores of the code pages are sums over the texts: a text counts as
// often as it comes, whether the scorer held it to score once or scored it
// as it came, and in whatever order the texts come.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "reader/encoding_ranking.h"

using namespace de4reader;

namespace {

std::map<std::string, int64_t> Scores(const EncodingRanking &ranking) {
  std::map<std::string, int64_t> scores;
  for (const EncodingCandidate &c : ranking.candidates) scores[c.encoding] = c.score;
  return scores;
}

}  // namespace

TEST(EncodingScorer, ATextCountsAsOftenAsItComesHeldOrNot) {
  // "Иванов" in cp866, among more different texts than the scorer holds:
  // first it is held and counted, then it comes after them and is scored
  // each time.
  const std::string russian = "\x88\xa2\xa0\xad\xae\xa2";
  const int fillers = 20000;
  auto filler = [](int i) { return "M\x81ller " + std::to_string(i); };  // cp437 ü
  EncodingScorer heldFirst;
  for (int k = 0; k < 2000; ++k) heldFirst.Add(russian);
  for (int i = 0; i < fillers; ++i) heldFirst.Add(filler(i));
  EncodingScorer scoredLast;
  for (int i = 0; i < fillers; ++i) scoredLast.Add(filler(i));
  for (int k = 0; k < 2000; ++k) scoredLast.Add(russian);
  EncodingScorer once;
  once.Add(russian);
  for (int i = 0; i < fillers; ++i) once.Add(filler(i));

  const EncodingRanking a = heldFirst.Ranking();
  const EncodingRanking b = scoredLast.Ranking();
  EXPECT_EQ(Scores(a), Scores(b));
  EXPECT_EQ(a.candidates.front().encoding, b.candidates.front().encoding);
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.bytesBeyondAscii, b.bytesBeyondAscii);
  // 2000 times weighs more than once: cp866 reads the Russian text best.
  EXPECT_GT(Scores(a)["cp866"], Scores(once.Ranking())["cp866"]);
}

TEST(EncodingScorer, PagesThatReadEveryTextAlikeAreToldWhateverTheOrder) {
  // ü and é are the same bytes in cp437 and cp850; cp852 reads é otherwise.
  EncodingScorer scorer;
  for (const char *text : {"M\x81ller", "Caf\x82", "M\x81ller", "Z\x81rich", "Caf\x82"})
    scorer.Add(text);
  const EncodingRanking ranking = scorer.Ranking();
  ASSERT_EQ(ranking.candidates.front().encoding, "cp437");
  for (const EncodingCandidate &c : ranking.candidates) {
    if (c.encoding == "cp850") {
      EXPECT_EQ(c.sameAs, "cp437");
    }
    if (c.encoding == "cp866") {
      EXPECT_EQ(c.sameAs, "");
    }
  }
}
