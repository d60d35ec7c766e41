// The filter module, as the extension loads it: once for the process, at
// the first table that needs it, and never unloaded (a read left running
// at the end must not find it gone).
#ifndef DE4_SQLITE_EXTENSION_FILTER_LOADING_H
#define DE4_SQLITE_EXTENSION_FILTER_LOADING_H

#include "reader/filter_entries.h"

namespace de4sqlite {

// Throws de4reader::Error (Failure) when no module loads.
const de4reader::FilterEntries &FilterEntries();

}  // namespace de4sqlite

#endif
