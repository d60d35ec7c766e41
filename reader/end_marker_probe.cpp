#include "end_marker_probe.h"

#include <algorithm>
#include <span>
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

bool DataFollowsMarker(FileSource *file, int64_t marker, int64_t length, int64_t size) {
  if (file == nullptr || size <= marker + 1) return false;
  const int64_t slot = length > 0 ? length : 1;
  int64_t from = length > 0 ? marker + length : marker + 1;
  // Whole slots at a time, some 64 KiB.
  const int64_t chunk = std::max<int64_t>(1, 65536 / slot) * slot;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(chunk));
  while (from + slot <= size) {
    std::size_t count = 0;
    if (!file->Seek(static_cast<uint64_t>(from)) ||
        !file->Read(bytes.data(), bytes.size(), count) || count == 0)
      return false;
    std::span<const unsigned char> got(bytes.data(), count);
    if (length == 0) {
      if (LooksLikeData(got)) return true;
    } else {
      for (std::size_t at = 0; at + static_cast<std::size_t>(length) <= count;
           at += static_cast<std::size_t>(length))
        if (LooksLikeRecord(got.subspan(at, static_cast<std::size_t>(length)))) return true;
    }
    // On to the first slot not looked at: a short read must not shift
    // the slots against the records.
    const int64_t looked = length > 0 ? static_cast<int64_t>(count) / slot * slot
                                      : static_cast<int64_t>(count);
    if (looked == 0) return false;
    from += looked;
  }
  return false;
}

}  // namespace de4reader
