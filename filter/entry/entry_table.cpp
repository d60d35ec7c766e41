// The table through which a host finds the filter's entry points.
#include "de4filter.h"

namespace {
template <typename Entry>
De4Routine AsRoutine(Entry entry) {
  return reinterpret_cast<De4Routine>(entry);
}
}  // namespace

extern "C" DE4_API De4Routine *DE4_CALL VwGetRtns(De4Routine *table, uint16_t version) {
  table[0] = AsRoutine(&VwStreamOpen);
  table[1] = AsRoutine(&VwStreamSection);
  table[2] = AsRoutine(&VwStreamRead);
  table[3] = AsRoutine(&VwStreamTell);  // also exported as VwStreamSeek
  table[4] = AsRoutine(&VwStreamTell);
  table[5] = AsRoutine(&VwGetInfo);
  table[6] = AsRoutine(&VwGetData);
  table[7] = AsRoutine(&VwSetData);
  table[8] = AsRoutine(&VwLocalUp);
  table[9] = AsRoutine(&VwLocalDown);
  table[10] = AsRoutine(&VwAllocProc);
  table[11] = AsRoutine(&VwFreeProc);
  table[12] = AsRoutine(&VwSetUser);
  table[13] = AsRoutine(&VwSetSoRtn);
  table[14] = &VwDoSpecial;
  table[15] = nullptr;
  table[16] = nullptr;
  table[17] = AsRoutine(&VwStreamReadRecord);
  // Older hosts supply a shorter table: what their version does not know
  // is left alone.
  if (version >= 19) table[18] = &VwDoSpecial;
  if (version >= 22) {
    table[19] = nullptr;
    table[20] = nullptr;
    table[21] = nullptr;
  }
  return table;
}
