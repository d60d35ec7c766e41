// The one database format this filter reads.
#ifndef DE4_FRAME_FORMAT_TABLE_H
#define DE4_FRAME_FORMAT_TABLE_H

#include <cstdint>

#include "de4filter.h"

namespace de4filter {

constexpr uint16_t kFormatId = 1205;
constexpr uint8_t kFormatTypeCode = 122;
constexpr char kFormatName[] = "DataEase 4.x";
constexpr uint32_t kFilterInfoWord = 0x10100;

extern const FormatTableEntry kFormatTable[1];

}  // namespace de4filter

#endif
