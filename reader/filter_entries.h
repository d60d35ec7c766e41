// The filter's entry points, as its entry table gives them.  The table can
// come from a module loaded at run time (FilterModule) or from a VwGetRtns
// linked into the program.
#ifndef DE4_READER_FILTER_ENTRIES_H
#define DE4_READER_FILTER_ENTRIES_H

#include <string>

#include "de4filter.h"

namespace de4reader {

// The entry table version the reader asks for: all 22 positions.
inline constexpr uint16_t kEntryTableVersion = 22;

struct FilterEntries {
  decltype(&VwStreamOpen) streamOpen = nullptr;              // position 0
  decltype(&VwStreamSection) streamSection = nullptr;        // 1
  decltype(&VwStreamRead) streamRead = nullptr;              // 2
  decltype(&VwGetInfo) getInfo = nullptr;                    // 5
  decltype(&VwGetData) getData = nullptr;                    // 6
  decltype(&VwSetData) setData = nullptr;                    // 7
  decltype(&VwLocalUp) localUp = nullptr;                    // 8
  decltype(&VwLocalDown) localDown = nullptr;                // 9
  decltype(&VwAllocProc) allocProc = nullptr;                // 10
  decltype(&VwFreeProc) freeProc = nullptr;                  // 11
  decltype(&VwSetUser) setUser = nullptr;                    // 12
  decltype(&VwSetSoRtn) setSoRtn = nullptr;                  // 13
  decltype(&VwStreamClose) streamClose = nullptr;            // 14
  decltype(&VwStreamReadRecord) streamReadRecord = nullptr;  // 17

  // Fills the entries from `getRtns`; throws Error (Failure) naming `what`
  // when a position the reader calls is empty.
  static FilterEntries FromGetRtns(decltype(&VwGetRtns) getRtns,
                                   const std::string &what = "the filter");

  // Information items 8 and 9: the module's build date and time.
  std::string BuildDate() const;
  std::string BuildTime() const;
};

}  // namespace de4reader

#endif
