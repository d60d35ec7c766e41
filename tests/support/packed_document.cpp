// The packed document of a fuzz input: the host's behaviour in three header
// bytes, the definition file's length, then both files (document_driver.h).
#include <algorithm>
#include <cstdint>

#include "support/document_driver.h"

namespace de4test {

namespace {

// Indexed by two bits of the header, so each table needs exactly four entries. Changing or
// reordering them changes what existing packed inputs mean.
constexpr uint32_t kReadLimits[4] = {0, 1, 7, 512};
constexpr uint32_t kStartPositions[4] = {0, 1, 2048, 100000};

}  // namespace

// Any three bytes give a valid behaviour. In flags, bits 0-1 choose the start position, bits 2-4
// the fault, and bits 5-7 are switches. For example, flags 0x06 gives start position 2048 and a
// Read fault; limits 0x0B gives 512 for the definition and 7 for the data.
HostBehaviour HostBehaviour::FromHeader(uint8_t flags, uint8_t faultByte, uint8_t limits) {
  HostBehaviour b;
  b.startPosition = kStartPositions[flags & 3];
  switch ((flags >> 2) & 7) {
    case 1: b.fault = HostFault::Read; break;
    case 2: b.fault = HostFault::Seek; break;
    case 3: b.fault = HostFault::Tell; break;
    case 4: b.fault = HostFault::Open; break;
    case 5: b.fault = HostFault::Close; break;
    case 6: b.fault = HostFault::Allocation; break;
    default: b.fault = HostFault::None; break;
  }
  b.persistent = (flags & 0x20) != 0;
  b.upperCaseDataName = (flags & 0x40) != 0;
  // Stored inverted: a clear bit means with a break, so an all-zero header has one.
  b.withBreak = (flags & 0x80) == 0;
  // Counts from 1: the byte's 0 to 255 become 1 to 256.
  b.faultAt = faultByte + 1;
  b.definitionReadLimit = kReadLimits[limits & 3];
  b.dataReadLimit = kReadLimits[(limits >> 2) & 3];
  return b;
}

// The inverse of FromHeader for values it can produce. The fault is packed by its enumerator's
// number, which must therefore agree with the cases there.
Bytes HostBehaviour::Header() const {
  auto code = [](const uint32_t(&table)[4], uint32_t value) {
    for (int i = 0; i < 4; ++i)
      if (table[i] == value) return i;
    // A value outside the table is packed as entry 0 and does not survive the round trip.
    return 0;
  };
  int flags = code(kStartPositions, startPosition) | static_cast<int>(fault) << 2 |
              (persistent ? 0x20 : 0) | (upperCaseDataName ? 0x40 : 0) | (withBreak ? 0 : 0x80);
  int limits = code(kReadLimits, definitionReadLimit) | code(kReadLimits, dataReadLimit) << 2;
  // A faultAt below 1 comes back as 1, and one above 256 as 256.
  return {static_cast<uint8_t>(flags), static_cast<uint8_t>(std::clamp(faultAt - 1, 0, 255)),
          static_cast<uint8_t>(limits)};
}

Bytes PackDocument(const PackedDocument &document) {
  // The length has two bytes, low byte first, so a longer definition is cut to 65535 bytes; the
  // data is never cut.
  std::size_t length = std::min<std::size_t>(document.definition.size(), 0xFFFF);
  Bytes out = document.behaviour.Header();
  out.push_back(static_cast<uint8_t>(length));
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.insert(out.end(), document.definition.begin(),
             document.definition.begin() + static_cast<std::ptrdiff_t>(length));
  out.insert(out.end(), document.data.begin(), document.data.end());
  return out;
}

PackedDocument UnpackDocument(const uint8_t *input, std::size_t size) {
  // Bytes past the end read as 0, so input shorter than the five-byte header still unpacks.
  auto at = [&](std::size_t i) -> uint8_t { return i < size ? input[i] : 0; };
  PackedDocument document;
  document.behaviour = HostBehaviour::FromHeader(at(0), at(1), at(2));
  std::size_t length = static_cast<std::size_t>(at(3) | at(4) << 8);
  std::size_t start = std::min<std::size_t>(5, size);
  // Both bounds stop at size. Ten input bytes with a length of 3 give bytes 5 to 7 to the
  // definition and 8 to 9 to the data; a length past the end leaves the data empty.
  std::size_t middle = std::min(start + length, size);
  document.definition.assign(input + start, input + middle);
  document.data.assign(input + middle, input + size);
  return document;
}

}  // namespace de4test
