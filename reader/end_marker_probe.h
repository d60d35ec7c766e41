// The look past an end marker: whether the bytes after the marker the
// filter stopped at look like records, so that the read ended before the
// data did.  The host reads the data file itself for it.
#ifndef DE4_READER_END_MARKER_PROBE_H
#define DE4_READER_END_MARKER_PROBE_H

#include <cstdint>

#include "host_files.h"

namespace de4reader {

// The byte at `offset` of `file`: 0 to 255, -1 past its end, when it
// cannot be read, or without a file.
int ByteAt(FileSource *file, int64_t offset);

// Whether what follows the end marker at `marker` of `file` (`size` bytes)
// looks like records: with the record `length` known, a whole slot after
// the marker's own that LooksLikeRecord; without it (0), any byte after
// the marker's that is not slack.
bool DataFollowsMarker(FileSource *file, int64_t marker, int64_t length, int64_t size);

}  // namespace de4reader

#endif
