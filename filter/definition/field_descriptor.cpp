/*
 * Gathers a descriptor's 16 bytes singly before decoding, so a read that fails midway leaves the
 * caller's descriptor untouched.
 */
#include "filter/definition/field_descriptor.h"

namespace de4filter {

int16_t ReadUnbufferedDescriptor(BufferedStream *stream, FieldDescriptor *descriptor) {
  uint8_t bytes[kDescriptorSize];
  for (uint8_t &byte : bytes) {
    int16_t value = BufferGetByte(stream);
    if (value < 0) return -1;
    byte = static_cast<uint8_t>(value);
  }
  DecodeFieldDescriptor(bytes, descriptor);
  return 0;
}

}  // namespace de4filter
