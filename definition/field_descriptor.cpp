/*
 * Reads one descriptor byte by byte and decodes it only when whole, so a failed call leaves the
 * caller's descriptor untouched.
 */
#include "definition/field_descriptor.h"

namespace de4 {

int16_t ReadFieldDescriptor(BufferedStream *stream, int32_t offset,
                            int32_t *trackedOffset,
                            FieldDescriptor *descriptor) {
  // A failed seek returns before trackedOffset changes.
  if (offset != *trackedOffset && BufferSeekTo(stream, offset) != 0) return -1;
  uint8_t bytes[kDescriptorSize];
  bool whole = true;
  for (uint8_t &byte : bytes) {
    int16_t value = BufferGetByte(stream);
    if (value < 0) {
      whole = false;
      break;
    }
    byte = static_cast<uint8_t>(value);
  }
  // Descriptor offsets stay far below the 32-bit limit: the table starts at
  // 40 and holds at most 32767 / 16 of them.
  *trackedOffset = offset + kDescriptorSize;
  if (!whole) return -1;
  // Two-byte values are stored low byte first: 0x34, 0x12 give 0x1234. Byte 8 and bytes 11 to 15
  // are read but not kept.
  descriptor->nameOffset = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  descriptor->kind = bytes[2];
  descriptor->displayLength = bytes[3];
  descriptor->subtype = bytes[4];
  descriptor->integerDigits = bytes[5];
  descriptor->style = bytes[6];
  descriptor->width = bytes[7];
  descriptor->fieldOffset = static_cast<uint16_t>(bytes[9] | (bytes[10] << 8));
  return 0;
}

}  // namespace de4
