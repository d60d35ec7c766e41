// Choice fields: a selector byte that picks an entry of a list kept in the
// definition file's text pool.
#include <cstring>

#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

namespace {
constexpr int16_t kChoiceEntrySize = 6;
constexpr int32_t kMaxChoiceText = 254;
constexpr int16_t kListSeenOnce = -2;

// Notes where the entries of the list at the stream's position end, when
// the buffer holds all of it; the stream does not move.
void IndexList(const BufferedStream *stream, uint16_t listOffset, ChoiceLists *lists,
               ChoiceLists::List *list) {
  list->count = -1;
  int32_t buffered = stream->remaining;
  if (buffered <= 0) return;
  const uint8_t *bytes = stream->cursor;
  int32_t count = bytes[0];
  if (count + 1 > ChoiceLists::kEnds - lists->used) return;
  uint16_t *ends = lists->ends + lists->used;
  ends[0] = 0;
  int32_t at = 1;
  for (int32_t i = 1; i <= count; ++i) {
    int32_t end = at + NonzeroRun(bytes + at, buffered - at);
    if (end >= buffered) return;
    ends[i] = static_cast<uint16_t>(end);
    at = end + 1;
  }
  list->count = static_cast<int16_t>(count);
  list->firstEnd = static_cast<int16_t>(lists->used);
  list->listOffset = listOffset;
  lists->used += count + 1;
}

// Copies the selected entry, found in the list at `bytes`, and gives the
// offset of its 0 byte from the list's start.
int32_t CopyEntry(const ChoiceLists &lists, const ChoiceLists::List &list, const uint8_t *bytes,
                  uint8_t selector, char *text) {
  const uint16_t *ends = lists.ends + list.firstEnd;
  int32_t start = ends[selector - 1] + 1;
  int32_t end = ends[selector];
  int32_t length = end - start < kMaxChoiceText ? end - start : kMaxChoiceText;
  CopyBytes(text, bytes + start, length);
  text[length] = '\0';
  return end;
}

// The selected entry of an indexed list, taken where it lies when the
// buffer holds the walk up to its 0 byte, the stream then left after it;
// false, with nothing taken, otherwise.
bool TakeIndexedEntry(BufferedStream *stream, const ChoiceLists &lists,
                      const ChoiceLists::List &list, uint8_t selector, char *text) {
  if (list.count < selector || stream->remaining <= 0 || stream->cursor[0] != list.count)
    return false;
  if (lists.ends[list.firstEnd + selector] >= stream->remaining) return false;
  int32_t end = CopyEntry(lists, list, stream->cursor, selector, text);
  BufferSkip(stream, end + 1);
  return true;
}

// The selected entry of an indexed list straight from the buffer, when it
// holds the field's directory entry, which still leads to the list, and the
// walk of the list up to the entry's 0 byte: the stream is left where
// reading them all through it would leave it.  false, with the stream
// untouched, otherwise.
bool TakeRememberedEntry(BufferedStream *stream, const ChoiceLists &lists,
                         const ChoiceLists::List &list, int64_t entryPosition, uint8_t selector,
                         char *text) {
  if (list.count < selector || list.entryPosition != entryPosition) return false;
  const uint64_t held = stream->bufferLength;
  // Both differences are below 0, and so beyond `held` as unsigned, when
  // the entry or the list starts before the buffer.
  const uint64_t intoEntry = static_cast<uint64_t>(entryPosition - stream->bufferStart);
  const uint64_t intoList = static_cast<uint64_t>(list.position - stream->bufferStart);
  if (intoEntry >= held || intoList >= held || intoEntry + kChoiceEntrySize > held ||
      intoList + lists.ends[list.firstEnd + selector] + 1 > held)
    return false;
  const uint8_t *entry = stream->buffer + intoEntry;
  const uint8_t *bytes = stream->buffer + intoList;
  if (static_cast<uint16_t>(entry[4] | (entry[5] << 8)) != list.listOffset ||
      bytes[0] != list.count)
    return false;
  int32_t end = CopyEntry(lists, list, bytes, selector, text);
  stream->cursor = stream->buffer + intoList + end + 1;
  stream->remaining = static_cast<int16_t>(held - intoList - static_cast<uint64_t>(end) - 1);
  return true;
}
}  // namespace

int16_t DecodeChoice(BufferedStream *stream, const FieldDescriptor &field, int32_t first,
                     FilterData *filterData, DecodedValue *out, ChoiceLists *lists, int32_t slot) {
  uint8_t selector = WindowByte(filterData, first);
  if (selector == 0) {
    out->value = nullptr;
    return 0;
  }

  // Directory entry: four bytes passed over, then the list's signed offset
  // from the text pool.
  const int64_t entryPosition = int64_t{filterData->choiceDirectoryOffset} +
                                kChoiceEntrySize * int64_t{field.style};
  char *text = filterData->textArea;
  if (lists != nullptr && slot < ChoiceLists::kLists &&
      TakeRememberedEntry(stream, *lists, lists->lists[slot], entryPosition, selector, text)) {
    out->value = text;
    return 0;
  }
  if (BufferSeekTo(stream, entryPosition) != 0) return 1;
  uint8_t entry[kChoiceEntrySize];
  if (const uint8_t *buffered = BufferTake(stream, kChoiceEntrySize)) {
    std::memcpy(entry, buffered, kChoiceEntrySize);
  } else {
    for (uint8_t &byte : entry) {
      int16_t value = BufferGetByte(stream);
      if (value < 0) return 1;
      byte = static_cast<uint8_t>(value);
    }
  }
  auto storedOffset = static_cast<uint16_t>(entry[4] | (entry[5] << 8));
  int64_t listPosition = int64_t{filterData->textPoolOffset} + static_cast<int16_t>(storedOffset);
  if (BufferSeekTo(stream, listPosition) != 0) return 1;
  if (lists != nullptr && slot < ChoiceLists::kLists) {
    ChoiceLists::List &list = lists->lists[slot];
    // A list is indexed the second time it is walked: a read of one
    // record walks each list once and is not worth the index.
    if (list.position != listPosition || list.entryPosition != entryPosition) {
      list.position = listPosition;
      list.entryPosition = entryPosition;
      list.count = kListSeenOnce;
    } else if (list.count == kListSeenOnce) {
      IndexList(stream, storedOffset, lists, &list);
    }
    if (TakeIndexedEntry(stream, *lists, list, selector, text)) {
      out->value = text;
      return 0;
    }
  }

  StreamReader list(stream);
  int16_t count = list.GetByte();
  if (count < 0 || count < selector) return 1;

  // Each entry is walked to its own 0 byte, so a long entry ahead of the
  // selected one does not shift the ones after it.  Only the selected
  // entry's characters, at most 254 of them, are kept: they are all that
  // the area holds for the host after the walk.
  if (!list.SkipTexts(selector - 1)) return 1;
  int32_t length = list.ReadText(text, kMaxChoiceText);
  if (length < 0) return 1;
  list.Sync();
  text[length] = '\0';
  out->value = text;
  return 0;
}

}  // namespace de4filter
