// What de4 says on stderr about the ranking of the encodings: after
// `de4 encodings`, and for the choice of --encoding auto.
#ifndef DE4_CLI_ENCODING_REPORT_H
#define DE4_CLI_ENCODING_REPORT_H

#include <string>

#include "reader/encoding_ranking.h"

namespace de4cli {

// Plain ASCII, or the first candidate read exactly alike by others.
void ReportRanking(const std::string &path, const de4reader::EncodingRanking &ranking);

// "--encoding auto: cp866 (score 97 of 100)", and the candidates that came
// close, when not `quiet`; returns the encoding chosen.
std::string ChooseAutoEncoding(const de4reader::EncodingRanking &ranking, bool quiet);

}  // namespace de4cli

#endif
