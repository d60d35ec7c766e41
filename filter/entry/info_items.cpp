// Fixed facts a host may ask of the filter.
#include <cstring>

#include "build_stamp.h"
#include "filter/entry/format_table.h"
#include "filter/entry/instance_block.h"

namespace {
void Put16(void *out, uint16_t value) {
  auto *bytes = static_cast<uint8_t *>(out);
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(void *out, uint32_t value) {
  auto *bytes = static_cast<uint8_t *>(out);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// "Jun 30 1998" and "11:52:23": the build's own date and time.
static_assert(sizeof(DE4_BUILD_DATE) == 12);
static_assert(sizeof(DE4_BUILD_TIME) == 9);
}  // namespace

extern "C" DE4_API int16_t DE4_CALL VwGetInfo(void *out, uint16_t item) {
  switch (item) {
    case 1: Put16(out, 8); return 1;
    case 2: Put16(out, static_cast<uint16_t>(de4::kFilterDataSize)); return 1;
    case 3: Put16(out, 0); return 1;
    case 4: Put16(out, 400); return 1;
    case 5: Put16(out, 440); return 1;
    case 6: Put16(out, 1); return 1;
    case 7:
      // One format id per format table entry, in table order.
      for (const FormatTableEntry &entry : de4::kFormatTable) {
        Put16(out, entry.formatId);
        out = static_cast<uint8_t *>(out) + 2;
      }
      return 1;
    case 8: std::memcpy(out, DE4_BUILD_DATE, sizeof(DE4_BUILD_DATE)); return 1;
    case 9: std::memcpy(out, DE4_BUILD_TIME, sizeof(DE4_BUILD_TIME)); return 1;
    case 10: Put16(out, 0); return 1;
    case 11: Put16(out, 0); return 1;
    case 12: Put32(out, 0x12345678u); return 1;
    case 13: Put32(out, 0); return 1;
    default: return 0;
  }
}
