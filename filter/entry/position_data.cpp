// Saving and restoring the reading position.
#include <cstring>

#include "filter/entry/instance_block.h"

// VwGetData and VwSetData copy raw bytes from the start of FilterData, so these members must sit
// at the same offsets in both structs.
static_assert(offsetof(FilterData, recordOffset) == offsetof(PositionData, recordOffset));
static_assert(offsetof(FilterData, recordsDelivered) == offsetof(PositionData, recordsDelivered));

extern "C" {

DE4_API void DE4_CALL VwGetData(PositionData *data, InstanceBlock *block) {
  std::memcpy(data, &block->filterData, sizeof(PositionData));
}

// Only the leading position bytes change; the open streams and the data window are left alone.
DE4_API void DE4_CALL VwSetData(const PositionData *data, InstanceBlock *block) {
  std::memcpy(&block->filterData, data, sizeof(PositionData));
}

}  // extern "C"
