/*
 * Loads the filter module and turns the table filled by its VwGetRtns into typed function
 * pointers. The constructor either ends with each entry it takes set, or unloads the module and
 * throws, so a finished object has none of them null. The pointers lead into the loaded module and
 * must not be called once the destructor has closed it.
 */
#include "filter_library.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli_error.h"

namespace de4cli {

namespace {

using GetRtns = decltype(&VwGetRtns);

// The cast takes its type from `entry`, and nothing compares it with the function stored there, so
// position and member must match the module's table.
template <typename Entry>
void Take(const De4Routine *table, int position, Entry &entry,
          const std::string &path) {
  if (table[position] == nullptr)
    throw CliError(kExitFailure, "the filter " + path +
                                     " gave no entry point at position " +
                                     std::to_string(position));
  entry = reinterpret_cast<Entry>(table[position]);
}

}  // namespace

FilterLibrary::FilterLibrary(const std::string &path) : path_(path) {
  // A name without a slash would send dlopen to the system's library
  // path; the user meant the file.
  std::string openName = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(openName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char *why = dlerror();
    throw CliError(kExitFailure, "cannot load the filter " + path + ": " +
                                     (why != nullptr ? why : "unknown error"));
  }
  void *symbol = dlsym(handle_, "VwGetRtns");
  if (symbol == nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
    throw CliError(kExitFailure, "the filter " + path + " has no VwGetRtns");
  }
  GetRtns getRtns = nullptr;
  static_assert(sizeof getRtns == sizeof symbol);
  // dlsym gives an object pointer; copying its bytes avoids a direct cast to a function pointer,
  // which needs the equal sizes asserted above.
  std::memcpy(&getRtns, &symbol, sizeof getRtns);

  // Zeroed first, so a position that the module leaves unfilled stays null and Take refuses it.
  De4Routine table[DE4_ENTRY_TABLE_MAX] = {};
  getRtns(table, kEntryTableVersion);
  try {
    Take(table, 0, entries_.streamOpen, path);
    Take(table, 1, entries_.streamSection, path);
    Take(table, 2, entries_.streamRead, path);
    Take(table, 6, entries_.getData, path);
    Take(table, 8, entries_.localUp, path);
    Take(table, 9, entries_.localDown, path);
    Take(table, 10, entries_.allocProc, path);
    Take(table, 11, entries_.freeProc, path);
    Take(table, 12, entries_.setUser, path);
    Take(table, 13, entries_.setSoRtn, path);
    Take(table, 14, entries_.streamClose, path);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the handle has to be closed here.
    dlclose(handle_);
    handle_ = nullptr;
    throw;
  }
}

FilterLibrary::~FilterLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string DefaultFilterPath(const char *argv0) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    // No /proc: fall back on how we were started.
    self = fs::absolute(fs::path(argv0 != nullptr ? argv0 : "de4"), error);
  }
  return (self.parent_path() / "libde4filter.so").string();
}

}  // namespace de4cli
