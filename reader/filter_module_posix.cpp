// The module's library and the program's directory on POSIX systems.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "system_files.h"

namespace de4reader {

void *OpenLibrary(const std::string &path, std::string &why) {
  // A name without a slash would send dlopen to the system's library
  // path; the user meant the file.
  std::string openName = path.find('/') == std::string::npos ? "./" + path : path;
  void *library = dlopen(openName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char *error = dlerror();
    why = error != nullptr ? error : "unknown error";
  }
  return library;
}

void *LibraryRoutine(void *library, const char *name) { return dlsym(library, name); }

void CloseLibrary(void *library) { dlclose(library); }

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
  return self.parent_path().string();
}

}  // namespace de4reader
