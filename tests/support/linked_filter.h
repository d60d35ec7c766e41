// The filter linked into the test program, as a host's table of entry
// points: what the reader's tests read their documents through.
#ifndef DE4_TESTS_SUPPORT_LINKED_FILTER_H
#define DE4_TESTS_SUPPORT_LINKED_FILTER_H

#include "de4filter.h"
#include "reader/filter_entries.h"

namespace de4test {

inline const de4reader::FilterEntries &LinkedFilter() {
  static const de4reader::FilterEntries entries = de4reader::FilterEntries::FromGetRtns(&VwGetRtns);
  return entries;
}

}  // namespace de4test

#endif
