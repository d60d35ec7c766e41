// Fixed, zero-filled memory blocks and the one string copy the filter uses.
//
// A block is allocated zero-filled, locked once for its whole life and
// released through the handle that the block keeps inside itself.  On
// Windows these are the kernel's global memory calls; elsewhere a small
// layer with the same contract.
#ifndef DE4_PLATFORM_FIXED_MEMORY_H
#define DE4_PLATFORM_FIXED_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace de4filter {

using AllocationHandle = void *;

// Allocates `size` zero-filled bytes and locks them.  Returns the block's
// address and writes its handle, or returns null (handle null) when no
// memory is available.
void *AllocateFixedBlock(std::size_t size, AllocationHandle *handle);

// Unlocks and frees the block behind `handle`.  A null handle frees nothing.
void FreeFixedBlock(AllocationHandle handle);

// Copies the NUL-terminated `source`, terminator included, to `target`.
void CopyString(char *target, const char *source);

#if defined(DE4_ALLOCATION_FAULTS)
// Test builds only: the `countdown`-th allocation from now fails (1 = the
// next one); with `persistent` every allocation from then on fails too.
// 0 switches faults off.
void SetAllocationFault(int countdown, bool persistent);
// Blocks allocated and not yet freed.
long LiveFixedBlocks();
// Blocks allocated since the program started.
long FixedBlocksAllocated();
// Allocations asked for so far, failed ones included.
long FixedBlockRequests();
#endif

}  // namespace de4filter

#endif
