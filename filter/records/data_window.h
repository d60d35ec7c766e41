// The data file window: up to 2048 consecutive bytes of the data file,
// held in FilterData; the only cache of the data file.
#ifndef DE4_RECORDS_DATA_WINDOW_H
#define DE4_RECORDS_DATA_WINDOW_H

#include <cstdint>
#include <cstring>

#include "filter/entry/instance_block.h"

namespace de4filter {

// FetchRecordBytes for a range outside the window: the data file is
// opened, read from `offset` and closed again.
int16_t FetchRecordBytesMiss(int64_t offset, int32_t length, FilterData *filterData);

// Index in windowBytes of the byte at data-file `offset`, with `length`
// bytes from there valid; or -1 when the range cannot be had.  A range
// inside the window costs no host call.
inline int16_t FetchRecordBytes(int64_t offset, int32_t length, FilterData *filterData) {
  // The window never starts before the file does, so a hit is at a
  // nonnegative offset; no data file has bytes past the 32-bit offsets.
  int64_t intoWindow = offset - filterData->windowStart;
  bool valid = offset + length <= INT32_MAX;
  if (intoWindow >= 0 && intoWindow + length <= filterData->windowLength && valid)
    return static_cast<int16_t>(intoWindow);
  if (offset < 0 || !valid) return -1;
  return FetchRecordBytesMiss(offset, length, filterData);
}

// The window's byte at `index`; 0 at or beyond the valid bytes, so readers
// may run past what they fetched without leaving the window.  The bound of
// the array itself is tested too, so that no windowLength, however it came
// about, lets a read leave windowBytes.
inline uint8_t WindowByte(const FilterData *filterData, int32_t index) {
  if (index < 0 || index >= filterData->windowLength || index >= kWindowSize) return 0;
  return filterData->windowBytes[index];
}

// Fetches the field's `width` bytes of the current record and copies the 4
// (or 8) window bytes from its first byte on.  1 when copied, 0 when the
// field cannot be fetched (the destination is then untouched).
int CopyFieldBytes4(const FieldDescriptor &field, uint8_t *destination, FilterData *filterData);
int CopyFieldBytes8(const FieldDescriptor &field, uint8_t *destination, FilterData *filterData);

// The window bytes from the index `first` on that are valid: a fetch of
// that many bytes or fewer from `first` reads them straight, beyond them
// every byte reads as 0.
inline int32_t WindowBytesFrom(const FilterData *filterData, int32_t first) {
  int32_t valid = filterData->windowLength < kWindowSize ? filterData->windowLength
                                                         : int32_t{kWindowSize};
  return valid - first;
}

// Copies the `count` window bytes from index `first` on; past the valid
// bytes they read as 0.
inline void CopyWindowBytes(const FilterData *filterData, int32_t first, uint8_t *destination,
                            int count) {
  if (WindowBytesFrom(filterData, first) >= count) {
    std::memcpy(destination, filterData->windowBytes + first, static_cast<std::size_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) destination[i] = WindowByte(filterData, first + i);
}

// FetchRecordBytes for the field's own bytes in the current record.
inline int16_t FetchFieldBytes(const FieldDescriptor &field, FilterData *filterData) {
  return FetchRecordBytes(int64_t{filterData->recordOffset} + field.fieldOffset, field.width,
                          filterData);
}

}  // namespace de4filter

#endif
