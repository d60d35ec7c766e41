// The output routine table: where a routine id sits, and the calls the
// filter makes through it.
#ifndef DE4_FRAME_OUTPUT_ROUTINES_H
#define DE4_FRAME_OUTPUT_ROUTINES_H

#include <cstdint>

#include "filter/entry/instance_block.h"

namespace de4filter {

// The routine that ignores its arguments and gives no result.  It fills
// every position the host has not registered.
extern "C" void DE4_CALL VwDoSpecial(void);
inline const De4Routine kSharedNoOp = &VwDoSpecial;

// Table position (1 to 107) of a routine id, or 0 for an id outside 1 to
// 107.  Ids 1-35 and 105-107 sit at their own number, 104 at 36, and
// 36-103 one position later.
int RoutinePosition(int16_t id);

void ResetRoutines(InstanceBlock *block);

// The filter never calls the shared no-op: it has nothing to give, so a
// position that holds it is passed over.
inline De4Routine RoutineAt(const InstanceBlock *block, int position) {
  De4Routine routine = block->routines[position - 1];
  return routine == kSharedNoOp ? nullptr : routine;
}

void CallSectionBegin(InstanceBlock *block);
void CallSectionEnd(InstanceBlock *block);
void CallFieldsBegin(InstanceBlock *block);
void CallFieldDefinition(InstanceBlock *block, const FieldDefinition *def);
void CallFieldsEnd(InstanceBlock *block);
// Routine 9, called for every field of every record.  It is looked up
// once for a record: the host's routines may not call back into the block,
// so the table and the user words stay as they are while it is read.
class FieldValueCaller {
 public:
  static constexpr int kPosition = 9;
  explicit FieldValueCaller(const InstanceBlock *block)
      : routine_(reinterpret_cast<De4FieldValueRoutine>(RoutineAt(block, kPosition))),
        userWord1_(block->userWord1),
        userWord2_(block->userWord2) {}
  void operator()(const void *value) const {
    if (routine_ != nullptr) routine_(value, userWord1_, userWord2_);
  }

 private:
  De4FieldValueRoutine routine_;
  uint32_t userWord1_;
  uint32_t userWord2_;
};
// Routine 5.  A host that registered none is taken to have asked for the
// reading to stop: the result is then 1.
int16_t CallBreak(InstanceBlock *block, int32_t breakCode, int32_t value);

}  // namespace de4filter

#endif
