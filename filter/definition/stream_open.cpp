// Opening a document: validating the definition file and locating its
// regions.
//
// Layout of the definition file (all words little-endian, signed 16-bit):
//   0                      headerLength1, then that many bytes
//   headerLength1 + 2      headerLength2, then that many bytes
//   headerLength1 + headerLength2 + 4
//                          descriptorTableSize
//   40                     the descriptors, 16 bytes each
//   40 + 16 * fieldCount   choiceDirectoryLength
//   40 + descriptorTableSize + 2
//                          choice directory
//   ... + choiceDirectoryLength
//                          namePoolLength, then the name pool
//   ... + namePoolLength   a final word, then the text pool to the end
#include <cstring>

#include "filter/definition/data_file.h"
#include "filter/definition/field_descriptor.h"
#include "filter/entry/format_table.h"
#include "filter/entry/instance_block.h"

using namespace de4filter;

namespace {

// Positions and reads one word; false when either fails.
bool ReadWordAt(BufferedStream *stream, int64_t position, int16_t *word) {
  return BufferSeekTo(stream, position) == 0 && BufferGetWord(stream, word);
}

void FillInfo(FilterInfo *info) {
  info->typeCode = kFormatTypeCode;
  info->infoWord = kFilterInfoWord;
  std::memcpy(info->formatName, kFormatName, sizeof(kFormatName));
}

void KeepDocumentName(InstanceBlock *block, const char *name) {
  FilterData &data = block->filterData;
  block->longName[0] = '\0';
  std::size_t length = std::strlen(name);
  // The probe may put three letters after a final '.', so a name is kept
  // in fileName only when that still fits.
  if (length + 4 <= sizeof(data.fileName)) {
    std::memcpy(data.fileName, name, length + 1);
  } else if (length <= kMaxDocumentName) {
    std::memcpy(block->longName, name, length + 1);
  } else {
    data.nameTooLong = 1;
  }
}

int16_t LocateRegions(FilterData &data, BufferedStream *stream) {
  if (BufferSeek(stream, 0, 0) != 0) return DE4_OPEN_NOT_READABLE;
  int16_t headerLength1 = 0;
  if (!BufferGetWord(stream, &headerLength1)) return DE4_OPEN_NOT_READABLE;

  int16_t headerLength2 = 0;
  int16_t descriptorTableSize = 0;
  int64_t position = int64_t{headerLength1} + 2;
  if (!ReadWordAt(stream, position, &headerLength2)) return DE4_OPEN_BAD_DEFINITION;
  position += int64_t{headerLength2} + 2;
  if (!ReadWordAt(stream, position, &descriptorTableSize)) return DE4_OPEN_BAD_DEFINITION;

  data.descriptorTableOffset = kDescriptorTableOffset;
  data.fieldCount = static_cast<int16_t>(descriptorTableSize / kDescriptorSize);
  if (BufferSeek(stream, kDescriptorTableOffset, 0) != 0) return DE4_OPEN_BAD_DEFINITION;
  data.recordDataLength = 0;
  if (data.fieldCount <= 0) return DE4_OPEN_BAD_DEFINITION;

  // The table is one sequential run: the tracked position always equals
  // the asked one, so the stream is never repositioned inside it.
  FieldDescriptor descriptor{};
  int32_t tracked = kDescriptorTableOffset;
  int32_t widths = 0;
  for (int16_t i = 0; i < data.fieldCount; ++i) {
    if (ReadFieldDescriptor(stream, tracked, &tracked, &descriptor) != 0 ||
        descriptor.kind > kHighestKind)
      return DE4_OPEN_BAD_DEFINITION;
    data.currentDescriptor = &descriptor;
    widths += descriptor.width;
  }
  data.currentDescriptor = nullptr;
  data.recordDataLength = static_cast<int16_t>(widths);
  data.recordLengthWrapped = widths > INT16_MAX;

  // Read straight after the last whole descriptor, while the regions that
  // follow are placed from the table's declared size.
  int16_t choiceDirectoryLength = 0;
  if (!BufferGetWord(stream, &choiceDirectoryLength)) return DE4_OPEN_BAD_DEFINITION;
  int64_t choiceDirectory = int64_t{kDescriptorTableOffset} + descriptorTableSize + 2;

  int16_t namePoolLength = 0;
  position = choiceDirectory + choiceDirectoryLength;
  if (!ReadWordAt(stream, position, &namePoolLength)) return DE4_OPEN_BAD_DEFINITION;
  int64_t namePool = position + 2;

  int16_t finalWord = 0;
  position = namePool + namePoolLength;
  if (!ReadWordAt(stream, position, &finalWord)) return DE4_OPEN_BAD_DEFINITION;
  int64_t textPool = position + 2;

  // Every region position was reached by a successful positioning, or lies
  // two bytes past one, so each fits the signed 32-bit members.
  data.choiceDirectoryOffset = static_cast<int32_t>(choiceDirectory);
  data.namePoolLength = namePoolLength;
  data.namePoolOffset = static_cast<int32_t>(namePool);
  data.textPoolOffset = static_cast<int32_t>(textPool);
  return DE4_OPEN_OK;
}

}  // namespace

extern "C" DE4_API int16_t DE4_CALL VwStreamOpen(BufferedStream *stream, uint32_t reserved,
                                                 const char *name, FilterInfo *info,
                                                 InstanceBlock *block) {
  (void)reserved;
  FilterData &data = block->filterData;
  std::memset(&data, 0, sizeof(data));
  FillInfo(info);
  data.definitionStream = stream;
  data.windowStart = 0;
  data.windowLength = 0;
  KeepDocumentName(block, name);
  // VwLocalUp gives a null stream when it had no memory for it.
  if (stream == nullptr) return DE4_OPEN_NOT_READABLE;

  int16_t located = LocateRegions(data, stream);
  if (located != DE4_OPEN_OK) return located;
  if (ProbeDataFile(&data) != 0) return DE4_OPEN_NO_DATA_FILE;

  data.recordOffset = 0;
  data.recordsDelivered = 0;
  data.fieldIndex = 0;
  data.readLoopActive = 0;
  return DE4_OPEN_OK;
}
