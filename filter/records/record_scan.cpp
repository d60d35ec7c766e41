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
#include "filter/records/field_steps.h"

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

// The descriptors of a table of up to kHeldDescriptors fields, each with
// its step, decoded once from the stream's buffer for a whole read loop
// and taken from here whenever the buffer holds the table's bytes again.
// The table's place, its field count and the record length stay fixed
// while the loop runs.
constexpr int32_t kHeldDescriptors = 128;
struct HeldDescriptors {
  int32_t count = 0;  // 0 until decoded
  int32_t recordLength = 0;
  // Whether every field whose bytes are fetched lies inside the record:
  // the record's own fetch then vouches for them, and nothing but a fetch
  // moves the window.
  bool insideRecord = false;
  FieldStep steps[kHeldDescriptors];
  FieldDescriptor fields[kHeldDescriptors];
};

// Decodes the `count` descriptors from buffer index `index` on into `held`.
void Hold(const BufferedStream *stream, int32_t index, int32_t count,
          int32_t recordLength, HeldDescriptors *held) {
  bool inside = true;
  for (int32_t i = 0; i < count; ++i) {
    FieldDescriptor &field = held->fields[i];
    DecodeBufferedDescriptor(stream, index + i * kDescriptorSize, &field);
    held->steps[i] = StepOf(field);
    if (FetchesBytes(held->steps[i]) &&
        int32_t{field.fieldOffset} + field.width > recordLength)
      inside = false;
  }
  held->count = count;
  held->recordLength = recordLength;
  held->insideRecord = inside;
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
  const FieldValueCaller callFieldValue(BlockOf(data));
  // Nothing that a decoder calls changes the field count: the host's
  // routines may not call back into this block.
  const int32_t fieldCount = data->fieldCount;
  int32_t position = data->descriptorTableOffset;
  FieldDescriptor read{};
  const FieldDescriptor *current = &read;
  FieldStep step = FieldStep::kNoValue;
  TableWalk walk{stream, -1, false};
  // While true, the fields are read where the record's fetch found them.
  bool inRecord = false;
  int32_t buffered = fieldCount <= kHeldDescriptors
                         ? BufferedDescriptors(stream, position, fieldCount)
                         : -1;
  if (buffered >= 0) {
    if (held->count != fieldCount || held->recordLength != length)
      Hold(stream, buffered, fieldCount, length, held);
    current = held->fields;
    step = held->steps[0];
    inRecord = held->insideRecord;
    walk.buffered = buffered + kDescriptorSize;
    walk.pending = true;
  } else if (ReadFieldDescriptorAt(stream, position, &read) != 0) {
    return false;
  } else {
    step = StepOf(read);
  }
  position += kDescriptorSize;
  bool delivered = true;
  DecodedValue value;
  // A block whose open failed may hold no fields at all.
  for (int32_t field = 0; fieldCount > 0;) {
    data->fieldIndex = static_cast<int16_t>(field);
    data->currentDescriptor = current;
    if (ReadsDefinition(step)) walk.BeforeStreamRead();
    // The window index of the field's first byte, for a step that fetches
    // its bytes.
    int32_t first = 0;
    if (FetchesBytes(step))
      first = inRecord ? index + current->fieldOffset : FetchFieldBytes(*current, data);
    int16_t outcome = first < 0 ? FetchFailure(step, &value)
                                : DecodeStep(step, *current, first, stream, data, &value);
    if (outcome == 0) callFieldValue(value.value);
    bool last = ++field == fieldCount;
    if (!last) {
      // A decoder that read the definition file may have refilled the
      // buffer.
      if (walk.buffered >= 0 && !walk.pending)
        walk.buffered = BufferedDescriptors(stream, position, fieldCount - field);
      if (walk.buffered >= 0) {
        current = held->fields + field;
        step = held->steps[field];
        walk.buffered += kDescriptorSize;
        walk.pending = true;
      } else if (ReadFieldDescriptorAt(stream, position, &read) != 0) {
        delivered = false;
        break;
      } else {
        current = &read;
        step = StepOf(read);
        // A descriptor read afresh is not known to lie inside the record.
        inRecord = false;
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
