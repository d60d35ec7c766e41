#include "filter/platform/module_entry.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace de4filter {

namespace {
// The one piece of module-wide state: nothing but ModuleHandle reads it.
void *moduleHandle = nullptr;
}  // namespace

int ModuleEntry(void *module, uint32_t reason) {
  if (reason == kProcessAttach) moduleHandle = module;
  return 1;
}

void *ModuleHandle() { return moduleHandle; }

}  // namespace de4filter

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return de4filter::ModuleEntry(instance, reason);
}
#else
namespace {
// The loader's counterpart of a process attach: the module's base address
// is its handle.
__attribute__((constructor)) void AttachModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&AttachModule), &info) != 0)
    de4filter::ModuleEntry(info.dli_fbase, de4filter::kProcessAttach);
}
}  // namespace
#endif
