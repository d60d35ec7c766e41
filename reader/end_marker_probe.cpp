#include "end_marker_probe.h"

#include <algorithm>
#include <vector>

#include "reader/record_status.h"

namespace de4reader {

int ByteAt(FileSource *file, int64_t offset) {
  if (file == nullptr || offset < 0) return -1;
  unsigned char byte = 0;
  std::size_t count = 0;
  if (!file->Seek(static_cast<uint64_t>(offset)) || !file->Read(&byte, 1, count) || count != 1)
    return -1;
  return byte;
}

AfterMarker LookPastMarker(FileSource *file, int64_t marker, int64_t length, int64_t size) {
  AfterMarker after;
  if (file == nullptr) return after;
  std::vector<unsigned char> bytes(65536);
  const int64_t slotEnd = length > 0 ? marker + length : marker + 1;
  // How far into its record slot the byte at `from` lies: 0 at a status
  // byte.  Without the length every byte is looked at alike.
  int64_t intoSlot = length > 0 ? 1 % length : 1;
  for (int64_t from = marker + 1; from < size;) {
    const auto wanted = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(bytes.size()), size - from));
    std::size_t count = 0;
    if (!file->Seek(static_cast<uint64_t>(from)) || !file->Read(bytes.data(), wanted, count) ||
        count == 0)
      return after;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char c = bytes[i];
      if (intoSlot == 0 ? !IsSlackStatus(c) : !IsSlackByte(c)) {
        after.data = true;
        if (from + static_cast<int64_t>(i) >= slotEnd) {
          after.pastItsSlot = true;
          return after;
        }
        // The rest of the marker's slot tells no more: on past it.
        count = static_cast<std::size_t>(slotEnd - from);
        intoSlot = 0;
        break;
      }
      if (length > 0 && ++intoSlot == length) intoSlot = 0;
    }
    from += static_cast<int64_t>(count);
  }
  return after;
}

}  // namespace de4reader
