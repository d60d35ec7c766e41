// Walking the data file record by record and handing each live record to
// the host, field by field.
//
// Records lie back to back from offset 0, each recordDataLength +
// (fieldCount - 1) / 8 + 3 bytes long.  Byte 0 is the status: 0-15 with
// bit 0 clear is live, with bit 0 set deleted; 16 and above ends the data.
// Hosts read the same rule from the bytes (reader/record_status.h).
#include "filter/definition/field_descriptor.h"
#include "filter/entry/output_routines.h"
#include "filter/records/data_window.h"
#include "filter/records/value_decoders.h"

namespace de4 {

namespace {
constexpr uint8_t kFirstEndStatus = 16;

// The record length, or 0 when no record of this document can be read:
// the fields' widths wrapped the 16-bit sum, or the record does not fit
// the window.
int32_t RecordLength(const FilterData &data) {
  if (data.recordLengthWrapped) return 0;
  int32_t length = int32_t{data.recordDataLength} + (data.fieldCount - 1) / 8 + 3;
  if (length <= 0 || length > kWindowSize) return 0;
  return length;
}

// The window index of the record at recordOffset, or -1.
int16_t FetchRecord(FilterData *data, int32_t length) {
  return FetchRecordBytes(data->recordOffset, length, data);
}

// How far the stream has followed the walk over the descriptor table.
// While the stream's buffer holds the rest of the table, the descriptors
// are taken from HeldDescriptors and `buffered` is the buffer index past
// the last one taken (-1 while they are read through the stream one by
// one).  `pending` says that the stream has not yet been moved past it:
// that is done only before something reads the stream, a decoder that
// reads the definition file or the end of the record, so that the stream
// and the host see exactly what they see when every descriptor is read
// through the stream.
struct TableWalk {
  BufferedStream *stream;
  int32_t buffered;
  bool pending;
  void BeforeStreamRead() {
    if (pending) {
      PlaceStreamAt(stream, buffered);
      pending = false;
    }
  }
};

int16_t DecodeField(const FieldDescriptor &field, FilterData *data, TableWalk &walk) {
  BufferedStream *stream = data->definitionStream;
  switch (field.kind) {
    case kKindText: {
      int16_t first = FetchFieldBytes(field, data);
      if (first < 0) return -1;
      return DecodeText(first, field, data);
    }
    case kKindFormattedText:
      walk.BeforeStreamRead();
      return DecodeFormattedText(stream, field, data);
    case kKindNumber: return DecodeNumber(field, data);
    case kKindDate:
    case kKindTime: return DecodeDateTime(field, field.kind == kKindTime, data);
    case kKindChoice:
      walk.BeforeStreamRead();
      return DecodeChoice(stream, field, data);
    default:
      // Kinds that carry no decoded value.
      CallFieldValue(BlockOf(data), nullptr);
      return 0;
  }
}

// The descriptors of a table of up to kHeldDescriptors fields, decoded
// once from the stream's buffer for a whole read loop and taken from here
// whenever the buffer holds the table's bytes again.  The table's place
// and its field count stay fixed while the loop runs.
constexpr int32_t kHeldDescriptors = 128;
struct HeldDescriptors {
  int32_t count = 0;  // 0 until decoded
  FieldDescriptor fields[kHeldDescriptors];
};

// Decodes the `count` descriptors from buffer index `index` on into `held`.
void Hold(const BufferedStream *stream, int32_t index, int32_t count,
          HeldDescriptors *held) {
  for (int32_t i = 0; i < count; ++i)
    DecodeBufferedDescriptor(stream, index + i * kDescriptorSize, held->fields + i);
  held->count = count;
}

// Skips deleted records and hands every field of the live one to its
// decoder.  true when the record was delivered.
bool ReadRecord(FilterData *data, HeldDescriptors *held) {
  int32_t length = RecordLength(*data);
  if (length == 0) return false;
  int16_t index = FetchRecord(data, length);
  if (index < 0) return false;
  for (;;) {
    uint8_t status = WindowByte(data, index);
    if (status >= kFirstEndStatus) return false;
    if ((status & 1) == 0) break;
    // recordOffset + length cannot overflow: the fetch just succeeded,
    // and that needs the whole record below the 32-bit limit.
    data->recordOffset += length;
    index = FetchRecord(data, length);
    if (index < 0) return false;
  }

  BufferedStream *stream = data->definitionStream;
  // Nothing that a decoder calls changes the field count: the host's
  // routines may not call back into this block.
  const int32_t fieldCount = data->fieldCount;
  int32_t position = data->descriptorTableOffset;
  FieldDescriptor read{};
  const FieldDescriptor *current = &read;
  TableWalk walk{stream, -1, false};
  int32_t buffered = fieldCount <= kHeldDescriptors
                         ? BufferedDescriptors(stream, position, fieldCount)
                         : -1;
  if (buffered >= 0) {
    if (held->count != fieldCount) Hold(stream, buffered, fieldCount, held);
    current = held->fields;
    walk.buffered = buffered + kDescriptorSize;
    walk.pending = true;
  } else if (ReadFieldDescriptorAt(stream, position, &read) != 0) {
    return false;
  }
  position += kDescriptorSize;
  bool delivered = true;
  // A block whose open failed may hold no fields at all.
  for (int32_t field = 0; fieldCount > 0;) {
    data->fieldIndex = static_cast<int16_t>(field);
    data->currentDescriptor = current;
    int16_t outcome = DecodeField(*current, data, walk);
    bool last = ++field == fieldCount;
    if (!last) {
      // A decoder that read the definition file may have refilled the
      // buffer.
      if (walk.buffered >= 0 && !walk.pending)
        walk.buffered = BufferedDescriptors(stream, position, fieldCount - field);
      if (walk.buffered >= 0) {
        current = held->fields + field;
        walk.buffered += kDescriptorSize;
        walk.pending = true;
      } else if (ReadFieldDescriptorAt(stream, position, &read) != 0) {
        delivered = false;
        break;
      } else {
        current = &read;
      }
      position += kDescriptorSize;
    }
    if (outcome != 0) {
      data->fieldIndex = static_cast<int16_t>(field);
      delivered = false;
      break;
    }
    if (last) break;
  }
  walk.BeforeStreamRead();
  data->currentDescriptor = nullptr;
  if (!delivered) return false;
  ++data->recordsDelivered;
  data->recordOffset += length;
  data->fieldIndex = 0;
  return true;
}

int16_t ReadAndBreak(BufferedStream *stream, int32_t position, InstanceBlock *block,
                     HeldDescriptors *held) {
  FilterData *data = &block->filterData;
  data->definitionStream = stream;
  if (data->readLoopActive == 0) data->recordOffset = position;
  int16_t result = ReadRecord(data, held)
                       ? CallBreak(block, DE4_BREAK_RECORD, position)
                       : CallBreak(block, DE4_BREAK_END, 0);
  data->lastBreakResult = result;
  return result;
}
}  // namespace

}  // namespace de4

using namespace de4;

extern "C" DE4_API int16_t DE4_CALL VwStreamReadRecord(BufferedStream *stream,
                                                       int32_t position,
                                                       InstanceBlock *block) {
  HeldDescriptors held;
  return ReadAndBreak(stream, position, block, &held);
}

extern "C" DE4_API int16_t DE4_CALL VwStreamRead(BufferedStream *stream,
                                                 InstanceBlock *block) {
  FilterData *data = &block->filterData;
  data->definitionStream = stream;
  data->readLoopActive = 1;
  HeldDescriptors held;
  do {
    ReadAndBreak(stream, data->recordOffset, block, &held);
  } while (data->lastBreakResult == 0);
  data->readLoopActive = 0;
  return 0;
}
