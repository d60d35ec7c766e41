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

// The items a host may ask for.  Beside the length of the private data,
// the format ids and the build's date and time, their values are fixed
// words whose meaning is the host's.
enum InfoItem : uint16_t {
  kItemFixedWord1 = 1,     // 8
  kItemPrivateDataLength,  // the length of FilterData
  kItemFixedWord3,         // 0
  kItemFixedWord4,         // 400
  kItemFixedWord5,         // 440
  kItemFixedWord6,         // 1
  kItemFormatIds,          // one id per format table entry
  kItemBuildDate,          // "Jun 30 1998" and a 0 byte
  kItemBuildTime,          // "11:52:23" and a 0 byte
  kItemFixedWord10,        // 0
  kItemFixedWord11,        // 0
  kItemFixedLong12,        // 0x12345678
  kItemFixedLong13,        // 0
};

// "Jun 30 1998" and "11:52:23": the build's own date and time.
static_assert(sizeof(DE4_BUILD_DATE) == 12);
static_assert(sizeof(DE4_BUILD_TIME) == 9);
}  // namespace

extern "C" DE4_API int16_t DE4_CALL VwGetInfo(void *out, uint16_t item) {
  switch (item) {
    case kItemFixedWord1: Put16(out, 8); return 1;
    case kItemPrivateDataLength:
      Put16(out, static_cast<uint16_t>(de4filter::kFilterDataSize));
      return 1;
    case kItemFixedWord3: Put16(out, 0); return 1;
    case kItemFixedWord4: Put16(out, 400); return 1;
    case kItemFixedWord5: Put16(out, 440); return 1;
    case kItemFixedWord6: Put16(out, 1); return 1;
    case kItemFormatIds:
      // One format id per format table entry, in table order.
      for (const FormatTableEntry &entry : de4filter::kFormatTable) {
        Put16(out, entry.formatId);
        out = static_cast<uint8_t *>(out) + 2;
      }
      return 1;
    case kItemBuildDate: std::memcpy(out, DE4_BUILD_DATE, sizeof(DE4_BUILD_DATE)); return 1;
    case kItemBuildTime: std::memcpy(out, DE4_BUILD_TIME, sizeof(DE4_BUILD_TIME)); return 1;
    case kItemFixedWord10: Put16(out, 0); return 1;
    case kItemFixedWord11: Put16(out, 0); return 1;
    case kItemFixedLong12: Put32(out, 0x12345678u); return 1;
    case kItemFixedLong13: Put32(out, 0); return 1;
    default: return 0;
  }
}
