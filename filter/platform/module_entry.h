// The module's entry routine: the system tells it when it is attached to
// or detached from a process or thread.
#ifndef DE4_PLATFORM_MODULE_ENTRY_H
#define DE4_PLATFORM_MODULE_ENTRY_H

#include <cstdint>

namespace de4filter {

enum : uint32_t {
  kProcessDetach = 0,
  kProcessAttach = 1,
  kThreadAttach = 2,
  kThreadDetach = 3,
};

// Records `module` on a process attach; 1 (success) for every notification.
int ModuleEntry(void *module, uint32_t reason);

// The handle recorded at the last process attach.
void *ModuleHandle();

}  // namespace de4filter

#endif
