// The filter as a Windows host sees it: a module loaded at run time whose
// entry points are found by name.  filter_module.cpp also defines every
// entry point of de4filter.h as a forwarder to the loaded module, so the
// shared test host (which calls them by name) drives the module and never
// the filter's own code.
#ifndef DE4_TESTS_WINDOWS_FILTER_MODULE_H
#define DE4_TESTS_WINDOWS_FILTER_MODULE_H

#include <windows.h>

#include <cstddef>
#include <string>

#include "de4filter.h"

namespace de4win {

// The module's exports, one per entry point of de4filter.h.
constexpr std::size_t kExportCount = 20;
extern const char *const kExportNames[kExportCount];

// Loads the module and looks up every export.  False, with the reason in
// *error, when the module does not load; a missing export is not an error
// here (Address gives null for it).
bool LoadFilter(const char *path, std::string *error);
void UnloadFilter();
HMODULE FilterModule();

// What GetProcAddress gave for `name` at load time (null when missing or
// not one of kExportNames).
De4Routine Address(const char *name);

}  // namespace de4win

#endif
