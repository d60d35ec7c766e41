// The filter module, loaded at run time the way a host loads it: only
// VwGetRtns is looked up by name, every other entry point comes from the
// table it fills.
#ifndef DE4_READER_FILTER_MODULE_H
#define DE4_READER_FILTER_MODULE_H

#include <memory>
#include <string>
#include <vector>

#include "filter_entries.h"
#include "system_files.h"  // ExecutableDirectory, where hosts look first

namespace de4reader {

class FilterModule {
 public:
  // Loads the module at `path`; throws Error (Failure) when it cannot be
  // loaded or its table lacks an entry that the reader calls.
  explicit FilterModule(const std::string &path);
  ~FilterModule();
  FilterModule(const FilterModule &) = delete;
  FilterModule &operator=(const FilterModule &) = delete;

  const FilterEntries &entries() const { return entries_; }
  const std::string &path() const { return path_; }

  // The first of `candidates` that loads.  When none does, throws Error
  // (Failure) listing each path with why it failed.
  static std::unique_ptr<FilterModule> LoadFirst(const std::vector<std::string> &candidates);

 private:
  void *handle_ = nullptr;  // OpenLibrary's
  std::string path_;
  FilterEntries entries_;
};

// The module's file name on this platform: its SONAME (the project's
// major version, set where the filter is built), which the runtime package
// holds; the unversioned link belongs to the development files; on Windows
// de4filter.dll.
inline constexpr const char *kModuleFileName = DE4_MODULE_FILE_NAME;

}  // namespace de4reader

#endif
