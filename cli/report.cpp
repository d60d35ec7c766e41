/*
 * Writes what a reading gave to `err` and settles the exit code. The line with the record count
 * comes only when records were read. The warnings about a broken field list and replaced bytes
 * come either way and leave the code at kExitOk; a reading that ended early gives kExitIncomplete.
 */
#include "report.h"

#include "cli_error.h"

namespace de4cli {

int ReportReading(const Document &document, bool recordsRead, std::ostream &err) {
  const ReadOutcome &outcome = document.outcome;
  if (recordsRead) {
    err << "de4: " << document.path << ": " << outcome.recordsDelivered
        << " record" << (outcome.recordsDelivered == 1 ? "" : "s")
        << " delivered";
    if (!outcome.dataFile.empty()) err << " from " << outcome.dataFile;
    if (document.encoding == "raw")
      err << "; texts passed through as stored (encoding raw)\n";
    else
      err << "; texts converted from " << document.encoding << " to UTF-8\n";
  }
  if (!document.fieldListComplete)
    err << "de4: warning: " << document.path << ": the field list broke off after "
        << document.fields.size() << " fields\n";
  if (document.unconvertibleBytes > 0)
    err << "de4: warning: " << document.unconvertibleBytes
        << " stored byte(s) have no character in " << document.encoding
        << " and were replaced by U+FFFD\n";
  // When no records were asked for, `endedEarly` is not looked at and the run ends with kExitOk.
  if (!recordsRead || !outcome.endedEarly) return kExitOk;

  err << "de4: warning: reading stopped at byte " << outcome.stoppedAt << " of "
      << outcome.dataFile << " (" << outcome.dataFileSize
      << " bytes), before the end of the data: the record there could not be "
         "read, and nothing after it was delivered";
  // Still the same line of output: the newline follows after this optional part.
  if (outcome.valuesOfAbandonedRecords > 0)
    err << " (" << outcome.valuesOfAbandonedRecords
        << " value(s) of that record were dropped)";
  err << "\n";
  return kExitIncomplete;
}

}  // namespace de4cli
