#include "filter/definition/data_file.h"

#include <cstring>

namespace de4filter {

BufferedStream *OpenDataFile(const char *name, FilterData *filterData) {
  return OpenSiblingFile(filterData->definitionStream, name);
}

int16_t CloseDataFile(FilterData *filterData) {
  if (filterData->dataStream != kNoStream && filterData->dataStream != nullptr)
    CloseSiblingFile(filterData->dataStream);
  // The stream is gone: leave nothing that could be mistaken for it.
  filterData->dataStream = kNoStream;
  return 0;
}

int16_t ProbeDataFile(FilterData *filterData) {
  if (filterData->nameTooLong) return -1;
  char *name = DocumentName(filterData);
  std::size_t length = std::strlen(name);
  // The last '.' that is not the name's first character, wherever it stands.
  std::size_t dot = 0;
  for (std::size_t i = length; i-- > 1;) {
    if (name[i] == '.') {
      dot = i;
      break;
    }
  }
  if (dot == 0) return -1;
  // Both name buffers keep room for three letters after any '.'.
  std::memcpy(name + dot + 1, "dbm", 4);
  filterData->dataStream = OpenDataFile(name, filterData);
  if (filterData->dataStream == kNoStream) {
    std::memcpy(name + dot + 1, "DBM", 4);
    filterData->dataStream = OpenDataFile(name, filterData);
  }
  bool opened = filterData->dataStream != kNoStream;
  CloseDataFile(filterData);
  return opened ? 0 : -1;
}

}  // namespace de4filter
