// Setting an instance block up and tearing it down.
#include <cstring>

#include "filter/entry/instance_block.h"
#include "filter/entry/output_routines.h"
#include "filter/stream/buffered_stream.h"

using namespace de4filter;

extern "C" {

// The block arrives zero-filled, so its routine slots are null until VwLocalUp or VwSetSoRtn
// writes them.
DE4_API InstanceBlock *DE4_CALL VwAllocProc(void) {
  AllocationHandle handle = nullptr;
  void *memory = AllocateFixedBlock(sizeof(InstanceBlock), &handle);
  if (memory == nullptr) return nullptr;
  auto *block = static_cast<InstanceBlock *>(memory);
  // VwFreeProc gets only the block's address, so the block has to carry its own handle.
  block->allocationHandle = handle;
  return block;
}

DE4_API void DE4_CALL VwFreeProc(InstanceBlock *block) {
  if (block == nullptr) return;
  FreeFixedBlock(block->allocationHandle);
}

DE4_API void DE4_CALL VwLocalUp(HostFile *hostFile, BufferedStream **streamOut,
                                InstanceBlock *block) {
  *streamOut = BufferWrap(hostFile);
  // This wipes every earlier registration, so VwSetSoRtn calls have to come after VwLocalUp.
  ResetRoutines(block);
}

DE4_API HostFile *DE4_CALL VwLocalDown(BufferedStream *stream, HostFile **hostFileOut) {
  HostFile *hostFile = BufferRelease(stream);
  *hostFileOut = hostFile;
  return hostFile;
}

DE4_API De4Routine DE4_CALL VwSetSoRtn(int16_t id, De4Routine routine, InstanceBlock *block) {
  // Passing null unregisters a routine: RoutineAt treats the shared no-op as absent.
  if (routine == nullptr) routine = kSharedNoOp;
  int position = RoutinePosition(id);
  // Position 0 means an id outside 1 to 107: nothing is stored, yet the routine is still returned.
  // Id 104 maps to position 36, hence index 35.
  if (position != 0) block->routines[position - 1] = routine;
  return routine;
}

DE4_API void DE4_CALL VwSetUser(uint32_t word1, uint32_t word2, InstanceBlock *block) {
  block->userWord1 = word1;
  block->userWord2 = word2;
}

}  // extern "C"
