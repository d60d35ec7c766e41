// What a host tells its user of a read, in words made once for every host:
// a damaged record or an end marker passed over while reading, how the read
// ended when records were missed (every such read-end token, read_end.h),
// and the stored bytes that had no character.  A host puts its own prefix
// before each (de4 "de4: warning: ", Python the document's path) and says
// them its own way (a line on stderr, a warning, an exception); the
// options they advise are named in the host's words (option_words.h).
#ifndef DE4_READER_READ_TEXTS_H
#define DE4_READER_READ_TEXTS_H

#include <cstdint>
#include <string>

#include "records.h"

namespace de4reader {

// "passed over a damaged record at byte N of DATA (L bytes)".
std::string SkippedText(const DocumentInfo &info, int64_t offset, int64_t length);

// "read on past an end marker at byte N of DATA: B bytes (about R records)
// from it on look like records".
std::string PassedEndMarkerText(const DocumentInfo &info, int64_t offset, int64_t bytesAfter,
                                int64_t length);

// How the read of `outcome` ended, when records of the data file were
// missed by it: records after the end marker it ended at, a read error,
// the filter's 2 GiB limit, a damaged record.  Empty when none were.
std::string ReadEndText(const DocumentInfo &info, const ReadOutcome &outcome);

// "N stored byte(s) have no character in ENC and were replaced by U+FFFD
// (the first in ...)"; empty when there were none.
std::string UnconvertibleText(const DocumentInfo &info, const ReadOutcome &outcome);

}  // namespace de4reader

#endif
