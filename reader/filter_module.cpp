// The filter module on every platform: the library opened and its table
// taken through the routines of system_files.h.
#include "filter_module.h"

#include <cstring>

#include "reader_error.h"
#include "system_files.h"

namespace de4reader {

FilterModule::FilterModule(const std::string &path) : path_(path) {
  std::string why;
  handle_ = OpenLibrary(path, why);
  if (handle_ == nullptr)
    throw Error(Cause::Failure, "cannot load the filter " + path + ": " + why, path);
  void *symbol = LibraryRoutine(handle_, "VwGetRtns");
  if (symbol == nullptr) {
    CloseLibrary(handle_);
    handle_ = nullptr;
    throw Error(Cause::Failure, "the filter " + path + " has no VwGetRtns", path);
  }
  decltype(&VwGetRtns) getRtns = nullptr;
  static_assert(sizeof getRtns == sizeof symbol);
  std::memcpy(&getRtns, &symbol, sizeof getRtns);
  try {
    entries_ = FilterEntries::FromGetRtns(getRtns, "the filter " + path);
  } catch (...) {
    CloseLibrary(handle_);
    handle_ = nullptr;
    throw;
  }
}

FilterModule::~FilterModule() {
  if (handle_ != nullptr) CloseLibrary(handle_);
}

}  // namespace de4reader
