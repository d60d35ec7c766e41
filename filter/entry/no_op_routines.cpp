// The entry points that do nothing.  Each group is one routine with one
// address under several names; on Windows the module-definition file gives
// the other names.
#include "de4filter.h"

extern "C" {

DE4_API void DE4_CALL VwDoSpecial(void) {}

DE4_API int16_t DE4_CALL VwStreamTell(void) { return 0; }

#if !defined(_WIN32)
DE4_API void DE4_CALL VwStreamClose(void) __attribute__((alias("VwDoSpecial")));
DE4_API void DE4_CALL VwGetSectionData(void) __attribute__((alias("VwDoSpecial")));
DE4_API void DE4_CALL VwSetSectionData(void) __attribute__((alias("VwDoSpecial")));
DE4_API int16_t DE4_CALL VwStreamSeek(void) __attribute__((alias("VwStreamTell")));
#endif

}  // extern "C"
