// The 16-byte field descriptors of the definition file.
#ifndef DE4_DEFINITION_FIELD_DESCRIPTOR_H
#define DE4_DEFINITION_FIELD_DESCRIPTOR_H

#include <cstdint>

#include "frame/instance_block.h"
#include "stream/buffered_stream.h"

namespace de4 {

constexpr int32_t kDescriptorTableOffset = 40;
constexpr int32_t kDescriptorSize = 16;
constexpr uint8_t kHighestKind = 8;

enum FieldKind : uint8_t {
  kKindText = 1,
  kKindFormattedText = 2,
  kKindNumber = 3,
  kKindDate = 4,
  kKindTime = 5,
  kKindChoice = 8,
};

// Reads the descriptor at `offset` into `descriptor`.  `trackedOffset` is
// where the caller believes the stream stands: the stream is positioned only
// when `offset` differs, and afterwards the tracked offset is `offset` + 16,
// also when the file ended inside the descriptor.  0, or -1 when the
// positioning fails or the 16 bytes cannot all be read.
int16_t ReadFieldDescriptor(BufferedStream *stream, int32_t offset,
                            int32_t *trackedOffset,
                            FieldDescriptor *descriptor);

}  // namespace de4

#endif
