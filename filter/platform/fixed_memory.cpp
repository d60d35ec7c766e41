#include "filter/platform/fixed_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <cstring>
#endif

namespace de4 {

#if defined(DE4_ALLOCATION_FAULTS)
namespace {
int faultCountdown = 0;
bool faultPersistent = false;
long liveBlocks = 0;
long blocksAllocated = 0;
long requests = 0;

bool AllocationShouldFail() {
  ++requests;
  if (faultCountdown <= 0) return false;
  if (faultCountdown == 1) {
    if (!faultPersistent) faultCountdown = 0;
    return true;
  }
  --faultCountdown;
  return false;
}
}  // namespace

void SetAllocationFault(int countdown, bool persistent) {
  faultCountdown = countdown;
  faultPersistent = persistent;
}

long LiveFixedBlocks() { return liveBlocks; }
long FixedBlocksAllocated() { return blocksAllocated; }
long FixedBlockRequests() { return requests; }
#endif

void *AllocateFixedBlock(std::size_t size, AllocationHandle *handle) {
  *handle = nullptr;
#if defined(DE4_ALLOCATION_FAULTS)
  if (AllocationShouldFail()) return nullptr;
#endif
#if defined(_WIN32)
  HGLOBAL global = GlobalAlloc(GMEM_ZEROINIT, size);
  if (global == nullptr) return nullptr;
  void *memory = GlobalLock(global);
  if (memory == nullptr) {
    GlobalFree(global);
    return nullptr;
  }
  *handle = global;
#else
  // The handle of a block is its own address: lock and unlock are no-ops.
  void *memory = std::calloc(1, size);
  if (memory == nullptr) return nullptr;
  *handle = memory;
#endif
#if defined(DE4_ALLOCATION_FAULTS)
  ++liveBlocks;
  ++blocksAllocated;
#endif
  return memory;
}

void FreeFixedBlock(AllocationHandle handle) {
  if (handle == nullptr) return;
#if defined(DE4_ALLOCATION_FAULTS)
  --liveBlocks;
#endif
#if defined(_WIN32)
  GlobalUnlock(static_cast<HGLOBAL>(handle));
  GlobalFree(static_cast<HGLOBAL>(handle));
#else
  std::free(handle);
#endif
}

void CopyString(char *target, const char *source) {
#if defined(_WIN32)
  lstrcpyA(target, source);
#else
  std::strcpy(target, source);
#endif
}

}  // namespace de4
