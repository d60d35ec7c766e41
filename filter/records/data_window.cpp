/*
 * Refills the window from the data file when a requested range is not in it, and copies 4 or 8
 * bytes of a field out of it.
 */
#include "filter/records/data_window.h"

#include "filter/definition/data_file.h"
#include "filter/stream/host_file.h"

namespace de4filter {

namespace {
// Only field.width bytes are vouched for: with width 2 and count 4, the last two are whatever
// follows in the window, or 0 past its valid bytes.
int CopyFieldBytes(const FieldDescriptor &field, uint8_t *destination, int count,
                   FilterData *filterData) {
  int16_t index = FetchFieldBytes(field, filterData);
  if (index < 0) return 0;
  CopyWindowBytes(filterData, index, destination, count);
  return 1;
}
}  // namespace

int16_t FetchRecordBytesMiss(int64_t offset, int32_t length, FilterData *filterData) {
  filterData->dataStream = OpenDataFile(DocumentName(filterData), filterData);
  if (filterData->dataStream == kNoStream) return -1;
  HostFile *file = filterData->dataStream->hostFile;

  filterData->windowStart = static_cast<int32_t>(offset);
  // windowStart has already moved, so after a failed seek the old bytes no longer match it; length
  // 0 keeps them from being served as hits.
  if (!HostSeek(file, static_cast<uint32_t>(offset))) {
    filterData->windowLength = 0;
    CloseDataFile(filterData);
    return -1;
  }
  filterData->windowLength = static_cast<int16_t>(HostRead(file, filterData->windowBytes,
                                                           kWindowSize));
  if (filterData->windowLength < kWindowSize) filterData->windowBytes[filterData->windowLength] = 0;
  CloseDataFile(filterData);

  // A short read fails but keeps its bytes: if 10 of 20 arrive, a later fetch of those 10 hits.
  if (filterData->windowLength == 0 || filterData->windowLength < length) return -1;
  return 0;
}

int CopyFieldBytes4(const FieldDescriptor &field, uint8_t *destination, FilterData *filterData) {
  return CopyFieldBytes(field, destination, 4, filterData);
}

int CopyFieldBytes8(const FieldDescriptor &field, uint8_t *destination, FilterData *filterData) {
  return CopyFieldBytes(field, destination, 8, filterData);
}

}  // namespace de4filter
