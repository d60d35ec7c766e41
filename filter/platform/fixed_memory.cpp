#include "filter/platform/fixed_memory.h"

#if defined(DE4_ALLOCATION_FAULTS)
#include <atomic>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <cstring>
#endif

namespace de4filter {

#if !defined(_WIN32)
namespace {
// Clears a block in pieces of at most 1 KiB.  A data file's stream, 2 KiB
// and a little more, is allocated at every window miss; cleared whole, the
// C library clears a block of that size with a string instruction, which
// starts slowly, and callgrind counts it a byte at a time.
void ZeroFill(unsigned char *memory, std::size_t size) {
  constexpr std::size_t kPiece = 1024;
  for (std::size_t done = 0; done < size; done += kPiece)
    std::memset(memory + done, 0, size - done < kPiece ? size - done : kPiece);
}
}  // namespace
#endif

#if defined(DE4_ALLOCATION_FAULTS)
namespace {
// The tests' counts, kept by instances that run on several threads at
// once (a host reading one document in parts).  A fault is set by a test
// that runs one instance at a time.
int faultCountdown = 0;
bool faultPersistent = false;
std::atomic<long> liveBlocks{0};
std::atomic<long> blocksAllocated{0};
std::atomic<long> requests{0};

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
  void *memory = std::malloc(size);
  if (memory == nullptr) return nullptr;
  ZeroFill(static_cast<unsigned char *>(memory), size);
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

}  // namespace de4filter
