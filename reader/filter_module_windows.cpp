// The filter module on Windows: de4filter.dll, loaded with LoadLibraryW as
// any host loads it.
#include <windows.h>

#include <cstring>

#include "filter_module.h"
#include "reader_error.h"
#include "windows_text.h"

namespace de4reader {

FilterModule::FilterModule(const std::string &path) : path_(path) {
  // Only the folders of the program and of the system are searched for
  // what the module needs; a bare name is the file in the current folder.
  std::wstring wide = WideFromUtf8(path);
  if (path.find_first_of("/\\:") == std::string::npos) wide = L".\\" + wide;
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    throw Error(Cause::Failure,
                "cannot load the filter " + path + ": " + WindowsErrorText(GetLastError()), path);
  }
  handle_ = module;
  FARPROC symbol = GetProcAddress(module, "VwGetRtns");
  if (symbol == nullptr) {
    FreeLibrary(module);
    handle_ = nullptr;
    throw Error(Cause::Failure, "the filter " + path + " has no VwGetRtns", path);
  }
  decltype(&VwGetRtns) getRtns = nullptr;
  static_assert(sizeof getRtns == sizeof symbol);
  std::memcpy(&getRtns, &symbol, sizeof getRtns);
  try {
    entries_ = FilterEntries::FromGetRtns(getRtns, "the filter " + path);
  } catch (...) {
    FreeLibrary(module);
    handle_ = nullptr;
    throw;
  }
}

FilterModule::~FilterModule() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

std::string ExecutableDirectory(const char *) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::string() : Utf8FromWide(path.substr(0, slash));
}

}  // namespace de4reader
