// The 16-byte field descriptors of the definition file.
#ifndef DE4_DEFINITION_FIELD_DESCRIPTOR_H
#define DE4_DEFINITION_FIELD_DESCRIPTOR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filter/entry/instance_block.h"
#include "filter/stream/buffered_stream.h"

namespace de4 {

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

// The six one-byte members lie in memory in the order of stored bytes 2 to 7.
static_assert(offsetof(FieldDescriptor, kind) == 2 &&
              offsetof(FieldDescriptor, displayLength) == 3 &&
              offsetof(FieldDescriptor, subtype) == 4 &&
              offsetof(FieldDescriptor, integerDigits) == 5 &&
              offsetof(FieldDescriptor, style) == 6 &&
              offsetof(FieldDescriptor, width) == 7);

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
inline int16_t ReadFieldDescriptor(BufferedStream *stream, int32_t offset,
                                   int32_t *trackedOffset,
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
    stream->remaining =
        static_cast<int16_t>(stream->bufferLength - intoBuffer - kDescriptorSize);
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
inline int32_t BufferedDescriptors(const BufferedStream *stream, int32_t offset,
                                   int32_t count) {
  if (offset < 0 || count <= 0 || static_cast<uint32_t>(offset) < stream->bufferStart)
    return -1;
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

}  // namespace de4

#endif
