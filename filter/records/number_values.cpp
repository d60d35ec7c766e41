// Number fields.
#include <cstring>

#include "filter/entry/output_routines.h"
#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"

namespace de4 {

namespace {
// The stored integer of a subtype 0 field, widened with its sign; false for
// the no-value marker of its width (its most negative value).
bool ReadInteger(const FilterData *filterData, int32_t first, int width,
                 int32_t *value) {
  // The fetch vouched for the field's width bytes from `first`.
  const uint8_t *b = filterData->windowBytes + first;
  int32_t widened;
  int32_t marker;
  switch (width) {
    case 1:
      widened = static_cast<int8_t>(b[0]);
      marker = INT8_MIN;
      break;
    case 2:
      widened = static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
      marker = INT16_MIN;
      break;
    default:
      widened = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 |
                                     uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
      marker = INT32_MIN;
      break;
  }
  if (widened == marker) return false;
  *value = widened;
  return true;
}
}  // namespace

int16_t DecodeNumber(const FieldDescriptor &field, FilterData *filterData) {
  InstanceBlock *block = BlockOf(filterData);
  // Room for the 8 stored bytes or the 32-bit integer, aligned for either.
  alignas(8) uint8_t valueArea[8] = {};
  switch (field.subtype) {
    case 0:
      switch (field.width) {
        case 1:
        case 2:
        case 4: {
          int16_t first = FetchFieldBytes(field, filterData);
          if (first < 0) return -1;
          int32_t value = 0;
          if (ReadInteger(filterData, first, field.width, &value)) {
            std::memcpy(valueArea, &value, sizeof(value));
            CallFieldValue(block, valueArea);
          } else {
            CallFieldValue(block, nullptr);
          }
          return 0;
        }
        case 8:
          CallFieldValue(block, CopyFieldBytes8(field, valueArea, filterData)
                                    ? valueArea
                                    : nullptr);
          return 0;
        default:
          return 1;
      }
    case 1:
    case 2: {
      int copied = field.width == 8
                       ? CopyFieldBytes8(field, valueArea, filterData)
                       : CopyFieldBytes4(field, valueArea, filterData);
      CallFieldValue(block, copied ? valueArea : nullptr);
      return 0;
    }
    default:
      // An empty value area: an empty text, or the integer 0.
      CallFieldValue(block, valueArea);
      return 0;
  }
}

}  // namespace de4
