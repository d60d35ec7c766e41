// Choice fields: a selector byte that picks an entry of a list kept in the
// definition file's text pool.
#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"
#include "filter/stream/buffered_stream.h"

namespace de4 {

namespace {
constexpr int16_t kChoiceEntrySize = 6;
constexpr int32_t kMaxChoiceText = 254;
}  // namespace

int16_t DecodeChoice(BufferedStream *stream, const FieldDescriptor &field,
                     int32_t first, FilterData *filterData, DecodedValue *out) {
  uint8_t selector = WindowByte(filterData, first);
  if (selector == 0) {
    out->value = nullptr;
    return 0;
  }

  // Directory entry: four bytes passed over, then the list's signed offset
  // from the text pool.
  if (BufferSeekTo(stream, int64_t{filterData->choiceDirectoryOffset} +
                               kChoiceEntrySize * int64_t{field.style}) != 0)
    return 1;
  uint8_t entry[kChoiceEntrySize];
  if (const uint8_t *buffered = BufferTake(stream, kChoiceEntrySize)) {
    for (int i = 0; i < kChoiceEntrySize; ++i) entry[i] = buffered[i];
  } else {
    for (uint8_t &byte : entry) {
      int16_t value = BufferGetByte(stream);
      if (value < 0) return 1;
      byte = static_cast<uint8_t>(value);
    }
  }
  auto listOffset = static_cast<int16_t>(
      static_cast<uint16_t>(entry[4] | (entry[5] << 8)));
  if (BufferSeekTo(stream, int64_t{filterData->textPoolOffset} + listOffset) !=
      0)
    return 1;

  StreamReader list(stream);
  int16_t count = list.GetByte();
  if (count < 0 || count < selector) return 1;

  // Each entry is walked to its own 0 byte, so a long entry ahead of the
  // selected one does not shift the ones after it.  Only the selected
  // entry's characters, at most 254 of them, are kept: they are all that
  // the area holds for the host after the walk.
  char *text = filterData->textArea;
  if (!list.SkipTexts(selector - 1)) return 1;
  int32_t length = list.ReadText(text, kMaxChoiceText);
  if (length < 0) return 1;
  list.Sync();
  text[length] = '\0';
  out->value = text;
  return 0;
}

}  // namespace de4
