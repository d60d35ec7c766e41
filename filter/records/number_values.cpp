// Number fields.
#include <cstring>

#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"

namespace de4filter {

void DecodeInteger(int32_t first, int width, const FilterData *filterData, DecodedValue *out) {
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
      widened = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                                     uint32_t{b[3]} << 24);
      marker = INT32_MIN;
      break;
  }
  // The area is cleared around the integer, as for every number.
  std::memset(out->numberArea, 0, sizeof out->numberArea);
  std::memcpy(out->numberArea, &widened, sizeof widened);
  // The most negative value of each width is its no-value marker.  Chosen
  // without a branch: the marker turns up at random among the values.
  out->value = widened == marker ? nullptr : out->numberArea;
}

void DecodeStoredBytes(int32_t first, int count, const FilterData *filterData, DecodedValue *out) {
  std::memset(out->numberArea, 0, sizeof out->numberArea);
  CopyWindowBytes(filterData, first, out->numberArea, count);
  out->value = out->numberArea;
}

}  // namespace de4filter
