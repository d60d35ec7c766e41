// What de4 tells on stderr after reading a document: how many records it
// delivered, which encoding it read the texts in, and every way in which
// the output may be short of the data.
#ifndef DE4_CLI_REPORT_H
#define DE4_CLI_REPORT_H

#include <ostream>

#include "document.h"

namespace de4cli {

// Returns the exit code the run ends with: kExitIncomplete when reading
// stopped before the end of the data file, else kExitOk.
int ReportReading(const Document &document, bool recordsRead,
                  std::ostream &err);

}  // namespace de4cli

#endif
