// The filter as a Windows host that links it sees it: de4filter.dll, loaded
// with the program through its import library libde4filter.dll.a (the one
// in the Windows kit).  de4filter.h declares the entry points as imports,
// so &VwStreamOpen is the module's own routine, not a local stub.
#ifndef DE4_TESTS_WINDOWS_FILTER_MODULE_H
#define DE4_TESTS_WINDOWS_FILTER_MODULE_H

#include <windows.h>

#include <cstddef>

#include "de4filter.h"

namespace de4test {

// The module's exports, one per entry point of de4filter.h, with the
// address that the import gave each.
constexpr std::size_t kExportCount = 20;
struct Export {
  const char *name;
  De4Routine address;
};
const Export (&Exports())[kExportCount];

// The loaded module, or null when the program runs without it.
HMODULE FilterModule();

// The imported address of `name` (null when it is not one of kExports).
De4Routine Address(const char *name);

}  // namespace de4test

#endif
