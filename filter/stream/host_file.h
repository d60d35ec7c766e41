// The filter's side of the host's file object: every call it makes on one.
#ifndef DE4_HOST_HOST_FILE_H
#define DE4_HOST_HOST_FILE_H

#include <cstdint>

#include "de4filter.h"

namespace de4filter {

enum : int32_t { kOpenByName = 1, kOpenRelative = 9, kOpenMode = 1 };
enum : int32_t { kOriginStart = 0 };

// Reads up to `size` bytes; gives the count read, 0 on a failure or at the
// end of the file.  A host that reports more than it was asked for is
// held to `size`.
inline uint32_t HostRead(HostFile *file, void *buffer, uint32_t size) {
  uint32_t count = 0;
  if (file->Read(file, buffer, size, &count) != 0) return 0;
  return count > size ? size : count;
}

inline bool HostSeek(HostFile *file, uint32_t offset) {
  return file->Seek(file, kOriginStart, offset) == 0;
}

inline uint32_t HostTell(HostFile *file) {
  uint32_t position = 0;
  file->Tell(file, &position);
  return position;
}

inline void HostClose(HostFile *file) { file->Close(file); }

// Opens through `reference`'s Open routine; null when it fails.
inline HostFile *HostOpen(HostFile *reference, int32_t specType, const void *spec) {
  HostFile *opened = nullptr;
  if (reference->Open(&opened, specType, spec, kOpenMode) != 0) return nullptr;
  return opened;
}

}  // namespace de4filter

#endif
