/*
 * Finds the filter module's file, loads it on the first call and hands the same entries to every
 * later one.
 */
#include "filter_loading.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "reader/filter_module.h"

namespace de4sqlite {

namespace {

// Beside the extension (the build tree), then the library directory of the
// install, where both are installed.
std::vector<std::string> Candidates() {
  std::vector<std::string> candidates;
  // Its address lies inside this library, so dladdr reports the path this library was loaded from.
  static const char anchor = 0;
  Dl_info info{};
  if (dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr)
    candidates.push_back((std::filesystem::path(info.dli_fname).parent_path() /
                          de4reader::kModuleFileName)
                             .string());
  candidates.push_back(std::string(DE4_SQLITE_FILTER_DIR) + "/" + de4reader::kModuleFileName);
  return candidates;
}

}  // namespace

const de4reader::FilterEntries &FilterEntries() {
  static std::mutex mutex;
  static const de4reader::FilterModule *module = nullptr;
  // Threads arriving together load one module. If loading throws, `module` stays null and the next
  // call tries again.
  std::lock_guard<std::mutex> lock(mutex);
  if (module == nullptr) module = de4reader::FilterModule::LoadFirst(Candidates()).release();
  return module->entries();
}

}  // namespace de4sqlite
