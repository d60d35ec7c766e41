// The record length of a document, read from its definition file.
//
// The filter works it out as it opens the definition file (filter/
// definition/stream_open.cpp adds up the widths, filter/records/
// record_scan.cpp makes the length of them) and never tells the host.  The
// host needs it before the first record is delivered: to step past a first
// record that could not be read, or past an end marker at byte 0.  Both
// must say the same; the record run checks every move of the filter's
// reading position against it.
#ifndef DE4_READER_RECORD_LENGTH_H
#define DE4_READER_RECORD_LENGTH_H

#include <cstdint>

#include "host_files.h"

namespace de4reader {

// The length of the records that the filter reads by the definition file
// `definition`: the fields' widths, 2 bytes and a byte for every eight
// fields or part of eight.  0 when the filter cannot read a record of
// this document (the widths overflow its 16-bit sum, or a record does not
// fit its 2048-byte window) or when the file cannot be read as the filter
// read it.
int64_t RecordLengthOf(FileSource *definition);

}  // namespace de4reader

#endif
