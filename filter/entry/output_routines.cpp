/*
 * Maps the host's routine ids to table positions and calls the registered routines, passing the
 * block's two user words last. VwSetSoRtn stores through RoutinePosition while the Call functions
 * use fixed positions, so the two have to agree. A position that is null or holds the shared no-op
 * is skipped; CallBreak then answers 1.
 */
#include "filter/entry/output_routines.h"

namespace de4filter {

namespace {
// These are positions, not ids. The two differ for ids 36 to 104, which is why routine 99 is
// looked up at 100.
enum : int {
  kPositionBreak = 5,
  kPositionFieldsBegin = 13,
  kPositionFieldDefinition = 15,
  kPositionFieldsEnd = 17,
  kPositionSectionBegin = 18,
  kPositionSectionEnd = 100,  // routine 99
};

// Routine 18's and routine 99's arguments: fixed words whose meaning is the
// host's.
constexpr int32_t kSectionBeginArgument = 2;
constexpr int32_t kSectionEndArguments[] = {84, 0x20DF64, 0, 0};

// The cast is unchecked: Routine has to match the signature the host's routine at that position
// really has.
template <typename Routine>
Routine Registered(const InstanceBlock *block, int position) {
  return reinterpret_cast<Routine>(RoutineAt(block, position));
}
}  // namespace

// Ids 36 to 103 fill positions 37 to 104, leaving 36 free for id 104, so no two valid ids share a
// slot.
int RoutinePosition(int16_t id) {
  if (id >= 1 && id <= 35) return id;
  if (id == 104) return 36;
  if (id >= 36 && id <= 103) return id + 1;
  if (id >= 105 && id <= 107) return id;
  return 0;
}

void ResetRoutines(InstanceBlock *block) {
  for (De4Routine &routine : block->routines) routine = kSharedNoOp;
}

void CallSectionBegin(InstanceBlock *block) {
  if (auto r = Registered<De4SectionBeginRoutine>(block, kPositionSectionBegin))
    r(kSectionBeginArgument, 0, 0, block->userWord1, block->userWord2);
}

void CallSectionEnd(InstanceBlock *block) {
  if (auto r = Registered<De4SectionEndRoutine>(block, kPositionSectionEnd))
    r(kSectionEndArguments[0], kSectionEndArguments[1], kSectionEndArguments[2],
      kSectionEndArguments[3], block->userWord1, block->userWord2);
}

void CallFieldsBegin(InstanceBlock *block) {
  if (auto r = Registered<De4PlainRoutine>(block, kPositionFieldsBegin))
    r(block->userWord1, block->userWord2);
}

void CallFieldDefinition(InstanceBlock *block, const FieldDefinition *def) {
  if (auto r = Registered<De4FieldDefinitionRoutine>(block, kPositionFieldDefinition))
    r(def, block->userWord1, block->userWord2);
}

void CallFieldsEnd(InstanceBlock *block) {
  if (auto r = Registered<De4PlainRoutine>(block, kPositionFieldsEnd))
    r(block->userWord1, block->userWord2);
}

int16_t CallBreak(InstanceBlock *block, int32_t breakCode, int32_t value) {
  auto r = Registered<De4BreakRoutine>(block, kPositionBreak);
  if (r == nullptr) return 1;
  return static_cast<int16_t>(r(breakCode, value, block->userWord1, block->userWord2));
}

}  // namespace de4filter
