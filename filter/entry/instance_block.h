// The instance block: all state of one open document.
#ifndef DE4_FRAME_INSTANCE_BLOCK_H
#define DE4_FRAME_INSTANCE_BLOCK_H

#include <cstddef>
#include <cstdint>

#include "de4filter.h"
#include "filter/platform/fixed_memory.h"

namespace de4filter {

constexpr std::size_t kFilterDataSize = 3188;
constexpr int kRoutinePositions = 107;
constexpr std::size_t kFileNameSize = 20;
constexpr std::size_t kTextAreaSize = 1024;
constexpr int16_t kWindowSize = 2048;

// Document names up to this length work; longer ones cannot be opened.
constexpr std::size_t kMaxDocumentName = 1023;
// Room for the longest name with the data file's extension appended.
constexpr std::size_t kLongNameSize = kMaxDocumentName + 4 + 1;

// Bytes of FilterData taken by its members; the rest of the 3188 is
// reserved.  Pointer members are native, so a 64-bit build takes more.
constexpr std::size_t kFilterDataUsed = sizeof(void *) == 4 ? 3156 : 3168;

// A field descriptor as the filter holds it while it handles the field.
struct FieldDescriptor {
  uint16_t nameOffset;
  uint8_t kind;
  uint8_t displayLength;
  uint8_t subtype;
  uint8_t integerDigits;
  uint8_t style;
  uint8_t width;
  uint16_t fieldOffset;
};

}  // namespace de4filter

// The per-document state.  Its first two members are the PositionData
// that VwGetData and VwSetData copy; the area is 3188 bytes in all, and
// what the members leave free is reserved.
struct FilterData {
  int32_t recordOffset;
  uint32_t recordsDelivered;
  int32_t descriptorTableOffset;
  int32_t choiceDirectoryOffset;
  int32_t namePoolOffset;
  int32_t textPoolOffset;
  BufferedStream *definitionStream;
  BufferedStream *dataStream;  // de4filter::kNoStream after a failed open
  int16_t fieldCount;
  int16_t recordDataLength;
  // The next three hold their place in the fixed layout: they are written
  // as the document is opened and as each field is decoded, and nothing
  // reads them back.  namePoolLength is the name pool's length word;
  // currentDescriptor points at the descriptor being handled, null between
  // fields; fieldIndex is the field being decoded (0 between records).
  int16_t namePoolLength;
  const de4filter::FieldDescriptor *currentDescriptor;
  int16_t fieldIndex;
  int16_t lastBreakResult;
  uint32_t readLoopActive;
  // A name that leaves no room here for the data file's extension is held
  // in the block's longName instead, and fileName stays empty.
  char fileName[de4filter::kFileNameSize];
  char textArea[de4filter::kTextAreaSize];
  int16_t windowLength;
  int32_t windowStart;
  uint8_t windowBytes[de4filter::kWindowSize];
  // Nonzero when the fields' widths add up past the 16-bit range, so that
  // recordDataLength has wrapped and no record length can be trusted.
  int16_t recordLengthWrapped;
  // Nonzero when the document name does not fit the block at all.
  int16_t nameTooLong;
  uint8_t reserved[de4filter::kFilterDataSize - de4filter::kFilterDataUsed];
};

struct InstanceBlock {
  FilterData filterData;
  // Table positions 1 to 107 at indexes 0 to 106.
  De4Routine routines[de4filter::kRoutinePositions];
  uint32_t userWord1;
  uint32_t userWord2;
  de4filter::AllocationHandle allocationHandle;
  // The document name when it is too long for filterData.fileName.
  char longName[de4filter::kLongNameSize];
};

namespace de4filter {

inline InstanceBlock *BlockOf(FilterData *filterData) {
  return reinterpret_cast<InstanceBlock *>(filterData);
}

// The buffer that holds the document (and then data file) name.
inline char *DocumentName(FilterData *filterData) {
  return filterData->fileName[0] != '\0' ? filterData->fileName : BlockOf(filterData)->longName;
}

}  // namespace de4filter

#endif
