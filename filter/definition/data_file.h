// Finding and opening the data file that belongs to a definition file.
#ifndef DE4_DEFINITION_DATA_FILE_H
#define DE4_DEFINITION_DATA_FILE_H

#include <cstdint>

#include "filter/entry/instance_block.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

// Opens `name` next to the definition file; the new stream, or kNoStream.
BufferedStream *OpenDataFile(const char *name, FilterData *filterData);

// Closes dataStream unless it holds kNoStream.  Always 0.
int16_t CloseDataFile(FilterData *filterData);

// Replaces the document name's extension with "dbm", then "DBM", until one
// of them opens; leaves no file open.  0 when one opened, otherwise -1.
int16_t ProbeDataFile(FilterData *filterData);

}  // namespace de4filter

#endif
