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

namespace de4filter {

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
  // The choice lists and masks of the held fields, by field.
  ChoiceLists choices;
  MaskLayouts masks;
};

// Decodes the `count` descriptors from buffer index `index` on into `held`.
void Hold(const BufferedStream *stream, int32_t index, int32_t count, int32_t recordLength,
          HeldDescriptors *held) {
  bool inside = true;
  for (int32_t i = 0; i < count; ++i) {
    FieldDescriptor &field = held->fields[i];
    DecodeBufferedDescriptor(stream, index + i * kDescriptorSize, &field);
    held->steps[i] = StepOf(field);
    if (FetchesBytes(held->steps[i]) && int32_t{field.fieldOffset} + field.width > recordLength)
      inside = false;
  }
  held->count = count;
  held->recordLength = recordLength;
  held->insideRecord = inside;
  held->choices.Clear(count);
  held->masks.Clear(count);
}

// What one record read needs at every field.
struct RecordFields {
  FilterData *data;
  BufferedStream *stream;
  HeldDescriptors *held;
  FieldValueCaller callFieldValue;
  int32_t fieldCount;
  int32_t recordIndex;   // the window index of the record's first byte
  FieldDescriptor read;  // the last descriptor read through the stream
  // The held fields' choice lists and masks, null when the fields are not
  // held.
  FieldMemory memory;
};

// Decodes one field and hands its value to routine 9.  kInRecord: the
// field lies inside the record, whose fetch vouches for its bytes.  The
// decoder's outcome: nonzero abandons the record.
template <bool kInRecord>
[[gnu::always_inline]] inline int16_t DeliverField(RecordFields &r, int32_t index, FieldStep step,
                                                   const FieldDescriptor &field) {
  DecodedValue value;
  // The window index of the field's first byte, for a step that fetches
  // its bytes.
  int32_t first = 0;
  if constexpr (kInRecord) {
    // Taken for every step: the ones that fetch nothing look at no byte.
    first = r.recordIndex + field.fieldOffset;
  } else if (FetchesBytes(step)) {
    first = FetchFieldBytes(field, r.data);
    if (first < 0) {
      int16_t outcome = FetchFailure(step, &value);
      if (outcome == 0) r.callFieldValue(value.value);
      return outcome;
    }
  }
  int16_t outcome = DecodeStep(step, field, first, r.stream, r.data, &value, r.memory, index);
  if (outcome == 0) r.callFieldValue(value.value);
  return outcome;
}

// The fields from `field` on, whose descriptor is in r.read, each next one
// read through the stream.  `position` is the next descriptor's.  true
// when the record was delivered.
bool ReadFieldsFrom(RecordFields &r, int32_t field, int32_t position) {
  FilterData *data = r.data;
  const int32_t fieldCount = r.fieldCount;
  // A block whose open failed may hold no fields at all.
  if (fieldCount <= 0) return true;
  for (;;) {
    data->fieldIndex = static_cast<int16_t>(field);
    data->currentDescriptor = &r.read;
    int16_t outcome = DeliverField<false>(r, field, StepOf(r.read), r.read);
    bool last = ++field == fieldCount;
    // The next descriptor is read before the outcome is looked at.
    if (!last) {
      if (ReadFieldDescriptorAt(r.stream, position, &r.read) != 0) return false;
      position += kDescriptorSize;
    }
    if (outcome != 0) {
      data->fieldIndex = static_cast<int16_t>(field);
      return false;
    }
    if (last) return true;
  }
}

// The fields of a record whose whole descriptor table the stream's buffer
// holds from index `base` on: the descriptors are taken from the held ones,
// and the stream is left exactly where reading each of them through it
// would leave it whenever something can see it: before a decoder that
// reads the definition file, and at the end.  Such a decoder may refill
// the buffer; the rest of the table is then read through the stream.
// kInRecord: every field lies inside the record.  true when the record was
// delivered.
template <bool kInRecord>
bool ReadHeldFields(RecordFields &r, int32_t base) {
  FilterData *data = r.data;
  const HeldDescriptors &held = *r.held;
  const int32_t fieldCount = r.fieldCount;
  // The buffer that `base` was found in: while the stream holds it still,
  // the rest of the table lies where it did.
  uint32_t bufferStart = r.stream->bufferStart;
  uint32_t bufferLength = r.stream->bufferLength;
  for (int32_t field = 0; field < fieldCount; ++field) {
    const FieldDescriptor &current = held.fields[field];
    FieldStep step = held.steps[field];
    data->fieldIndex = static_cast<int16_t>(field);
    data->currentDescriptor = &current;
    if (!ReadsDefinition(step)) {
      if (DeliverField<kInRecord>(r, field, step, current) != 0) {
        // The next descriptor is taken before the outcome is looked at.
        bool last = field + 1 == fieldCount;
        PlaceStreamAt(r.stream, base + (field + (last ? 1 : 2)) * kDescriptorSize);
        data->fieldIndex = static_cast<int16_t>(field + 1);
        return false;
      }
      continue;
    }
    // Where the stream stands once this field's descriptor is taken.
    PlaceStreamAt(r.stream, base + (field + 1) * kDescriptorSize);
    int16_t outcome = DeliverField<kInRecord>(r, field, step, current);
    if (field + 1 == fieldCount) {
      if (outcome == 0) return true;
      data->fieldIndex = static_cast<int16_t>(field + 1);
      return false;
    }
    if (r.stream->bufferStart == bufferStart && r.stream->bufferLength == bufferLength) {
      if (outcome == 0) continue;
      PlaceStreamAt(r.stream, base + (field + 2) * kDescriptorSize);
      data->fieldIndex = static_cast<int16_t>(field + 1);
      return false;
    }
    int32_t position = data->descriptorTableOffset + (field + 1) * kDescriptorSize;
    int32_t buffered = BufferedDescriptors(r.stream, position, fieldCount - field - 1);
    bufferStart = r.stream->bufferStart;
    bufferLength = r.stream->bufferLength;
    if (buffered < 0) {
      if (ReadFieldDescriptorAt(r.stream, position, &r.read) != 0) return false;
      if (outcome != 0) {
        data->fieldIndex = static_cast<int16_t>(field + 1);
        return false;
      }
      return ReadFieldsFrom(r, field + 1, position + kDescriptorSize);
    }
    base = buffered - (field + 1) * kDescriptorSize;
    if (outcome != 0) {
      PlaceStreamAt(r.stream, buffered + kDescriptorSize);
      data->fieldIndex = static_cast<int16_t>(field + 1);
      return false;
    }
  }
  PlaceStreamAt(r.stream, base + fieldCount * kDescriptorSize);
  return true;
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
  RecordFields r{data,
                 stream,
                 held,
                 FieldValueCaller(BlockOf(data)),
                 data->fieldCount,
                 index,
                 FieldDescriptor{},
                 FieldMemory{nullptr, nullptr}};
  int32_t position = data->descriptorTableOffset;
  int32_t buffered = r.fieldCount <= kHeldDescriptors
                         ? BufferedDescriptors(stream, position, r.fieldCount)
                         : -1;
  bool delivered;
  if (buffered >= 0) {
    if (held->count != r.fieldCount || held->recordLength != length)
      Hold(stream, buffered, r.fieldCount, length, held);
    r.memory = FieldMemory{&held->choices, &held->masks};
    delivered = held->insideRecord ? ReadHeldFields<true>(r, buffered)
                                   : ReadHeldFields<false>(r, buffered);
  } else if (ReadFieldDescriptorAt(stream, position, &r.read) != 0) {
    return false;
  } else {
    delivered = ReadFieldsFrom(r, 0, position + kDescriptorSize);
  }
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
  int16_t result = ReadRecord(data, held) ? CallBreak(block, DE4_BREAK_RECORD, position)
                                          : CallBreak(block, DE4_BREAK_END, 0);
  data->lastBreakResult = result;
  return result;
}
}  // namespace

}  // namespace de4filter

using namespace de4filter;

extern "C" DE4_API int16_t DE4_CALL VwStreamReadRecord(BufferedStream *stream, int32_t position,
                                                       InstanceBlock *block) {
  HeldDescriptors held;
  return ReadAndBreak(stream, position, block, &held);
}

extern "C" DE4_API int16_t DE4_CALL VwStreamRead(BufferedStream *stream, InstanceBlock *block) {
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
