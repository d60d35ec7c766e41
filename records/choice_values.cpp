// Choice fields: a selector byte that picks an entry of a list kept in the
// definition file's text pool.
#include "frame/output_routines.h"
#include "records/data_window.h"
#include "records/value_decoders.h"
#include "stream/buffered_stream.h"

namespace de4 {

namespace {
constexpr int32_t kChoiceEntrySize = 6;
constexpr int32_t kMaxChoiceText = 254;
}  // namespace

int16_t DecodeChoice(BufferedStream *stream, const FieldDescriptor &field,
                     FilterData *filterData) {
  int16_t first = FetchFieldBytes(field, filterData);
  if (first < 0) return 1;
  uint8_t selector = WindowByte(filterData, first);
  InstanceBlock *block = BlockOf(filterData);
  if (selector == 0) {
    CallFieldValue(block, nullptr);
    return 0;
  }

  // Directory entry: four bytes passed over, then the list's signed offset
  // from the text pool.
  if (BufferSeekTo(stream, int64_t{filterData->choiceDirectoryOffset} +
                               kChoiceEntrySize * int64_t{field.style}) != 0)
    return 1;
  int16_t entry[kChoiceEntrySize];
  for (int16_t &byte : entry) {
    byte = BufferGetByte(stream);
    if (byte < 0) return 1;
  }
  auto listOffset = static_cast<int16_t>(
      static_cast<uint16_t>(entry[4] | (entry[5] << 8)));
  if (BufferSeekTo(stream, int64_t{filterData->textPoolOffset} + listOffset) !=
      0)
    return 1;

  int16_t count = BufferGetByte(stream);
  if (count < 0 || count < selector) return 1;

  // Each entry is walked to its own 0 byte, so a long entry ahead of the
  // selected one does not shift the ones after it; of every entry the area
  // keeps at most the first 254 characters.
  char *text = filterData->textArea;
  int32_t length = 0;
  for (int n = 1; n <= selector; ++n) {
    length = 0;
    for (;;) {
      int16_t c = BufferGetByte(stream);
      if (c < 0) return 1;
      if (c == 0) break;
      if (length < kMaxChoiceText) text[length++] = static_cast<char>(c);
    }
  }
  text[length] = '\0';
  CallFieldValue(block, text);
  return 0;
}

}  // namespace de4
