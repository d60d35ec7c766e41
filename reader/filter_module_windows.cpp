// The module's library and the program's directory on Windows:
// de4filter.dll, loaded with LoadLibraryW as any host loads it.
#include <windows.h>

#include <cstring>

#include "system_files.h"
#include "wide_text_windows.h"

namespace de4reader {

void *OpenLibrary(const std::string &path, std::string &why) {
  // Only the folders of the program and of the system are searched for
  // what the module needs; a bare name is the file in the current folder.
  std::wstring wide = WideFromUtf8(path);
  if (path.find_first_of("/\\:") == std::string::npos) wide = L".\\" + wide;
  HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) why = WindowsErrorText(GetLastError());
  return module;
}

void *LibraryRoutine(void *library, const char *name) {
  FARPROC routine = GetProcAddress(static_cast<HMODULE>(library), name);
  void *address = nullptr;
  static_assert(sizeof address == sizeof routine);
  std::memcpy(&address, &routine, sizeof address);
  return address;
}

void CloseLibrary(void *library) { FreeLibrary(static_cast<HMODULE>(library)); }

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
