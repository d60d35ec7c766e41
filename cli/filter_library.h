// The filter module, loaded at run time the way a host loads it: only
// VwGetRtns is looked up by name, every other entry point comes from the
// table it fills.
#ifndef DE4_CLI_FILTER_LIBRARY_H
#define DE4_CLI_FILTER_LIBRARY_H

#include <string>

#include "de4filter.h"

namespace de4cli {

// The entry table version de4 asks for: all 22 positions.
inline constexpr uint16_t kEntryTableVersion = 22;

struct FilterEntries {
  decltype(&VwStreamOpen) streamOpen = nullptr;        // position 0
  decltype(&VwStreamSection) streamSection = nullptr;  // 1
  decltype(&VwStreamRead) streamRead = nullptr;        // 2
  decltype(&VwGetData) getData = nullptr;              // 6
  decltype(&VwLocalUp) localUp = nullptr;              // 8
  decltype(&VwLocalDown) localDown = nullptr;          // 9
  decltype(&VwAllocProc) allocProc = nullptr;          // 10
  decltype(&VwFreeProc) freeProc = nullptr;            // 11
  decltype(&VwSetUser) setUser = nullptr;              // 12
  decltype(&VwSetSoRtn) setSoRtn = nullptr;            // 13
  decltype(&VwStreamClose) streamClose = nullptr;      // 14
};

class FilterLibrary {
 public:
  // Loads the module at `path`; throws CliError when it cannot be loaded
  // or its table lacks an entry that de4 calls.
  explicit FilterLibrary(const std::string &path);
  ~FilterLibrary();
  FilterLibrary(const FilterLibrary &) = delete;
  FilterLibrary &operator=(const FilterLibrary &) = delete;

  const FilterEntries &entries() const { return entries_; }
  const std::string &path() const { return path_; }

 private:
  void *handle_ = nullptr;
  std::string path_;
  FilterEntries entries_;
};

// libde4filter.so in the directory of the running executable.
std::string DefaultFilterPath(const char *argv0);

}  // namespace de4cli

#endif
