// Date and time fields: six stored characters shown as ab/cd/ef or
// ab:cd:ef.
#include "definition/field_definitions.h"
#include "frame/output_routines.h"
#include "records/data_window.h"
#include "records/value_decoders.h"

namespace de4 {

int16_t DecodeDateTime(const FieldDescriptor &field, int isTime,
                       FilterData *filterData) {
  if (field.displayLength != kDateTimeTextLength) return 1;
  int16_t first = FetchFieldBytes(field, filterData);
  if (first < 0) return 1;
  char separator = isTime ? ':' : '/';
  char *text = filterData->textArea;
  InstanceBlock *block = BlockOf(filterData);
  // Six characters from the field's first byte, also past a narrower field;
  // beyond the window's valid bytes they read as 0.
  const uint8_t *bytes = filterData->windowBytes + first;
  int32_t valid = WindowBytesFrom(filterData, first);
  int32_t d = 0;
  for (uint32_t p = 0; p < kDateTimeTextLength;) {
    if (p == 2 || p == 5) text[p++] = separator;
    uint8_t c = d < valid ? bytes[d] : 0;
    ++d;
    if (c == 0) {
      CallFieldValue(block, nullptr);
      return 0;
    }
    text[p++] = static_cast<char>(c);
  }
  text[kDateTimeTextLength] = '\0';
  CallFieldValue(block, text);
  return 0;
}

}  // namespace de4
