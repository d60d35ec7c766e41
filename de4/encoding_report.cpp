#include "encoding_report.h"

#include "messages.h"

namespace de4cli {

namespace {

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

}  // namespace

void ReportRanking(const std::string &path, const de4reader::EncodingRanking &ranking) {
  if (ranking.plainAscii()) {
    SayFormatted("de4: %s: the texts are plain ASCII: every code page reads them alike\n",
                 path.c_str());
    return;
  }
  const std::string alike = Alike(ranking);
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

std::string ChooseAutoEncoding(const de4reader::EncodingRanking &ranking, bool quiet) {
  const de4reader::EncodingCandidate &best = ranking.candidates.front();
  if (quiet) return best.encoding;
  if (ranking.plainAscii()) {
    SayFormatted("de4: --encoding auto: %s (the texts are plain ASCII)\n", best.encoding.c_str());
    return best.encoding;
  }
  std::string line = "de4: --encoding auto: " + best.encoding + " (score " +
                     std::to_string(best.score) + " of " + std::to_string(de4reader::kBestScore) +
                     ")";
  const std::string alike = Alike(ranking);
  if (!alike.empty()) line += "; " + alike + " read the texts alike";
  std::string close;
  for (const de4reader::EncodingCandidate *c : ranking.Close())
    close += (close.empty() ? "" : ", ") + Scored(*c);
  if (!close.empty()) line += "; close: " + close;
  Say(line + "\n");
  return best.encoding;
}

}  // namespace de4cli
