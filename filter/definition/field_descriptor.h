// The 16-byte field descriptors of the definition file.
#ifndef DE4_DEFINITION_FIELD_DESCRIPTOR_H
#define DE4_DEFINITION_FIELD_DESCRIPTOR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filter/entry/instance_block.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

constexpr int32_t kDescriptorTableOffset = 40;
constexpr int16_t kDescriptorSize = 16;
constexpr uint8_t kHighestKind = 8;

enum FieldKind : uint8_t {
  kKindText = 1,
  kKindFormattedText = 2,
  kKindNumber = 3,
  kKindDate = 4,
  kKindTime = 5,
  kKindChoice = 8,
};

// The styles of kind 2 that have a layout: plain, dashes, brackets and a
// mask; a field of any other style has no value.
enum FieldStyle : uint8_t {
  kStylePlain = 0,
  kStyleDashes = 3,
  kStyleBrackets = 4,
  kStyleMask = 127,
};

// What each stored form of a number (kind 3) stands for to one of the
// rule's two users: the value type its definition announces
// (field_definitions.cpp) and the step that decodes its values
// (field_steps.h).
template <typename T>
struct NumberForms {
  T integer1;  // subtype 0 of width 1, 2 or 4: an integer
  T integer2;
  T integer4;
  T stored4;   // subtypes 1 and 2 of any width but 8: 4 bytes as stored
  T stored8;   // subtypes 0 to 2 of width 8: 8 bytes as stored
  T noForm;    // subtype 0 of another width
  T noNumber;  // a subtype that is no number form
};

// The one rule of a number's form by its subtype and width: the member of
// `forms` that stands for it.  Always expanded where it is called, and the
// width read only where it matters: given constants, it compiles as the
// caller's own switch would, the record scan's StepOf included.
template <typename T>
[[gnu::always_inline]] constexpr T NumberFormOf(const FieldDescriptor &field,
                                                const NumberForms<T> &forms) {
  switch (field.subtype) {
    case 0:
      switch (field.width) {
        case 1: return forms.integer1;
        case 2: return forms.integer2;
        case 4: return forms.integer4;
        case 8: return forms.stored8;
        default: return forms.noForm;
      }
    case 1:
    case 2: return field.width == 8 ? forms.stored8 : forms.stored4;
    default: return forms.noNumber;
  }
}

// The six one-byte members lie in memory in the order of stored bytes 2 to 7.
static_assert(offsetof(FieldDescriptor, kind) == 2 &&
              offsetof(FieldDescriptor, displayLength) == 3 &&
              offsetof(FieldDescriptor, subtype) == 4 &&
              offsetof(FieldDescriptor, integerDigits) == 5 &&
              offsetof(FieldDescriptor, style) == 6 && offsetof(FieldDescriptor, width) == 7);

// The in-memory descriptor of the 16 stored bytes.
inline void DecodeFieldDescriptor(const uint8_t *bytes, FieldDescriptor *descriptor) {
  descriptor->nameOffset = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  std::memcpy(&descriptor->kind, bytes + 2, 6);
  descriptor->fieldOffset = static_cast<uint16_t>(bytes[9] | (bytes[10] << 8));
}

// Reads the 16 bytes a byte at a time, for a descriptor that is not
// wholly buffered.
int16_t ReadUnbufferedDescriptor(BufferedStream *stream, FieldDescriptor *descriptor);

// Reads the descriptor at `offset` into `descriptor`.  `trackedOffset` is
// where the caller believes the stream stands: the stream is positioned only
// when `offset` differs, and afterwards the tracked offset is `offset` + 16,
// also when the file ended inside the descriptor.  0, or -1 when the
// positioning fails or the 16 bytes cannot all be read.
inline int16_t ReadFieldDescriptor(BufferedStream *stream, int32_t offset, int32_t *trackedOffset,
                                   FieldDescriptor *descriptor) {
  if (offset != *trackedOffset && BufferSeekTo(stream, offset) != 0) return -1;
  // Descriptor offsets stay far below the 32-bit limit: the table starts at
  // 40 and holds at most 32767 / 16 of them.
  *trackedOffset = offset + kDescriptorSize;
  // Usually the whole descriptor is buffered: it is decoded where it lies.
  if (const uint8_t *buffered = BufferTake(stream, kDescriptorSize)) {
    DecodeFieldDescriptor(buffered, descriptor);
    return 0;
  }
  return ReadUnbufferedDescriptor(stream, descriptor);
}

// Positions the stream at `offset` and reads the descriptor there, as
// BufferSeek and then ReadFieldDescriptor with `offset` as the tracked
// offset do, for the record scan's walk over the table.  A descriptor
// found in the buffer is decoded without its name offset, which nothing
// that handles a record reads: that member keeps what it held.
inline int16_t ReadFieldDescriptorAt(BufferedStream *stream, int32_t offset,
                                     FieldDescriptor *descriptor) {
  // The common case: all 16 bytes lie in the buffer.
  uint32_t intoBuffer = static_cast<uint32_t>(offset) - stream->bufferStart;
  if (offset >= 0 && static_cast<uint32_t>(offset) >= stream->bufferStart &&
      uint64_t{intoBuffer} + kDescriptorSize <= stream->bufferLength) {
    const uint8_t *bytes = stream->buffer + intoBuffer;
    stream->cursor = stream->buffer + intoBuffer + kDescriptorSize;
    stream->remaining = static_cast<int16_t>(stream->bufferLength - intoBuffer - kDescriptorSize);
    std::memcpy(&descriptor->kind, bytes + 2, 6);
    descriptor->fieldOffset = static_cast<uint16_t>(bytes[9] | (bytes[10] << 8));
    return 0;
  }
  if (BufferSeekTo(stream, offset) != 0) return -1;
  int32_t tracked = offset;
  return ReadFieldDescriptor(stream, offset, &tracked, descriptor);
}

// The index in the stream's buffer of the descriptor at `offset` when it
// and the `count` - 1 after it are all buffered, exactly the bytes that
// ReadFieldDescriptorAt would find there one by one; -1 otherwise.
inline int32_t BufferedDescriptors(const BufferedStream *stream, int32_t offset, int32_t count) {
  if (offset < 0 || count <= 0 || static_cast<uint32_t>(offset) < stream->bufferStart) return -1;
  uint32_t intoBuffer = static_cast<uint32_t>(offset) - stream->bufferStart;
  if (uint64_t{intoBuffer} + uint64_t{kDescriptorSize} * static_cast<uint32_t>(count) >
      stream->bufferLength)
    return -1;
  return static_cast<int32_t>(intoBuffer);
}

// Decodes the buffered descriptor at buffer index `index` as
// ReadFieldDescriptorAt does, without moving the stream.
inline void DecodeBufferedDescriptor(const BufferedStream *stream, int32_t index,
                                     FieldDescriptor *descriptor) {
  const uint8_t *bytes = stream->buffer + index;
  std::memcpy(&descriptor->kind, bytes + 2, 6);
  descriptor->fieldOffset = static_cast<uint16_t>(bytes[9] | (bytes[10] << 8));
}

// Leaves the stream where ReadFieldDescriptorAt leaves it after reading
// the buffered descriptor that ends at buffer index `end`.
inline void PlaceStreamAt(BufferedStream *stream, int32_t end) {
  stream->cursor = stream->buffer + end;
  stream->remaining = static_cast<int16_t>(stream->bufferLength - static_cast<uint32_t>(end));
}

}  // namespace de4filter

#endif
