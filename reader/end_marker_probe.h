// The look past an end marker: whether the bytes after the marker the
// filter stopped at hold data, so that the read ended before the data did.
// The host reads the data file itself for it.
#ifndef DE4_READER_END_MARKER_PROBE_H
#define DE4_READER_END_MARKER_PROBE_H

#include <cstdint>

#include "host_files.h"

namespace de4reader {

// The byte at `offset` of `file`: 0 to 255, -1 past its end, when it
// cannot be read, or without a file.
int ByteAt(FileSource *file, int64_t offset);

// What follows the end marker at `marker` of `file` (`size` bytes), with
// the record `length` known (0: not).
struct AfterMarker {
  // Anything but slack (record_status.h) after the marker's own byte, the
  // rest of its record slot included.  With the length known, the status
  // byte of each later slot may be any end status.
  bool data = false;
  // Some of it past the marker's own record slot, where reading on past
  // the marker would find it; always so without the length.
  bool pastItsSlot = false;
};
AfterMarker LookPastMarker(FileSource *file, int64_t marker, int64_t length, int64_t size);

}  // namespace de4reader

#endif
