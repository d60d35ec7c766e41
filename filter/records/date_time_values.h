// Date and time fields: six stored characters shown as ab/cd/ef or
// ab:cd:ef.
#ifndef DE4_RECORDS_DATE_TIME_VALUES_H
#define DE4_RECORDS_DATE_TIME_VALUES_H

#include <cstdint>
#include <cstring>

#include "filter/definition/field_definitions.h"
#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"

namespace de4filter {

// Kinds 4 (isTime 0, "/") and 5 (isTime 1, ":") of displayLength 8.
// Expanded where the record scan calls it: the call and the return cost
// as much as the decoding.
[[gnu::always_inline]] inline void DecodeDateTime(int32_t first, int isTime, FilterData *filterData,
                                                  DecodedValue *out) {
  char separator = isTime ? ':' : '/';
  char *text = filterData->textArea;
  // Six characters from the field's first byte, also past a narrower field;
  // beyond the window's valid bytes they read as 0, and a 0 among them
  // means no value.
  uint8_t c[6];
  const uint8_t *bytes = filterData->windowBytes + first;
  if (WindowBytesFrom(filterData, first) < 6) {
    for (int i = 0; i < 6; ++i) c[i] = WindowByte(filterData, first + i);
    bytes = c;
  }
  // A 0 among the six, tested in one word; the two bytes added are not 0.
  // The test needs no byte order.
  uint64_t word = ~uint64_t{0};
  std::memcpy(&word, bytes, 6);
  if (((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0) {
    out->value = nullptr;
    return;
  }
  std::memcpy(text, bytes, 2);
  text[2] = separator;
  std::memcpy(text + 3, bytes + 2, 2);
  text[5] = separator;
  std::memcpy(text + 6, bytes + 4, 2);
  text[kDateTimeTextLength] = '\0';
  out->value = text;
}

}  // namespace de4filter

#endif
