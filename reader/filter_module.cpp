/*
 * Loads a filter module with dlopen and keeps it loaded as long as the FilterModule lives, since
 * the pointers in its entries lead into the module's code. A separate helper finds the running
 * program's directory.
 */
#include "filter_module.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "reader_error.h"

namespace de4reader {

FilterModule::FilterModule(const std::string &path) : path_(path) {
  // A name without a slash would send dlopen to the system's library
  // path; the user meant the file.
  std::string openName = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes an unresolved symbol fail here instead of at a later call into the filter.
  handle_ = dlopen(openName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char *why = dlerror();
    throw Error(Cause::Failure, "cannot load the filter " + path + ": " +
                                    (why != nullptr ? why : "unknown error"),
                path);
  }
  void *symbol = dlsym(handle_, "VwGetRtns");
  if (symbol == nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
    throw Error(Cause::Failure, "the filter " + path + " has no VwGetRtns", path);
  }
  decltype(&VwGetRtns) getRtns = nullptr;
  static_assert(sizeof getRtns == sizeof symbol);
  // Copies the bits because dlsym gives an object pointer, which C++ need not let us cast to a
  // function pointer.
  std::memcpy(&getRtns, &symbol, sizeof getRtns);
  try {
    entries_ = FilterEntries::FromGetRtns(getRtns, "the filter " + path);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the handle is closed here.
    dlclose(handle_);
    handle_ = nullptr;
    throw;
  }
}

FilterModule::~FilterModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string ExecutableDirectory(const char *argv0) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    // No /proc: fall back on how we were started.
    if (argv0 == nullptr) return {};
    self = fs::absolute(fs::path(argv0), error);
    if (error) return {};
  }
  // "/opt/app/bin/tool" gives "/opt/app/bin".
  return self.parent_path().string();
}

}  // namespace de4reader
