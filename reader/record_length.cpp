/*
 * Finds a document's record length by walking its definition file. Two length-prefixed headers are
 * stepped over to reach the descriptor table's size, then the table is read whole and its width
 * bytes are summed. Each read seeks first, so none depends on where an earlier one left the file.
 * A failed read gives 0.
 */
#include "record_length.h"

#include <vector>

namespace de4reader {

namespace {

// As the filter has them (filter/definition/field_descriptor.h,
// filter/entry/instance_block.h): the descriptors' place and size, the
// width's byte in a descriptor, and the window a record is read through.
constexpr int64_t kDescriptorTableOffset = 40;
constexpr int64_t kDescriptorSize = 16;
constexpr std::size_t kWidthByte = 7;
constexpr int64_t kLongestRecord = 2048;

bool ReadAt(FileSource *file, int64_t offset, unsigned char *bytes, std::size_t size) {
  if (offset < 0 || !file->Seek(static_cast<uint64_t>(offset))) return false;
  std::size_t got = 0;
  while (got < size) {
    std::size_t count = 0;
    // A short read is continued; a count of 0 must fail, or the loop would never end.
    if (!file->Read(bytes + got, size - got, count) || count == 0) return false;
    got += count;
  }
  return true;
}

// The signed 16-bit word at `offset`, low byte first.
bool WordAt(FileSource *file, int64_t offset, int16_t &word) {
  unsigned char bytes[2];
  if (!ReadAt(file, offset, bytes, 2)) return false;
  word = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

}  // namespace

int64_t RecordLengthOf(FileSource *definition) {
  if (definition == nullptr) return 0;
  int16_t headerLength1 = 0;
  int16_t headerLength2 = 0;
  int16_t descriptorTableSize = 0;
  int64_t position = 0;
  if (!WordAt(definition, position, headerLength1)) return 0;
  // The stored length leaves out its own 2 bytes. A negative sum is refused by ReadAt.
  position += int64_t{headerLength1} + 2;
  if (!WordAt(definition, position, headerLength2)) return 0;
  position += int64_t{headerLength2} + 2;
  if (!WordAt(definition, position, descriptorTableSize)) return 0;
  // Division drops a partial descriptor: 50 bytes give 3 fields.
  const int64_t fieldCount = descriptorTableSize / kDescriptorSize;
  if (fieldCount <= 0) return 0;

  std::vector<unsigned char> table(static_cast<std::size_t>(fieldCount * kDescriptorSize));
  if (!ReadAt(definition, kDescriptorTableOffset, table.data(), table.size())) return 0;
  int64_t widths = 0;
  for (std::size_t at = kWidthByte; at < table.size(); at += kDescriptorSize) widths += table[at];
  if (widths > INT16_MAX) return 0;
  // Widths of 50 give 53 for 8 fields, 54 for 9.
  const int64_t length = widths + (fieldCount - 1) / 8 + 3;
  return length <= kLongestRecord ? length : 0;
}

}  // namespace de4reader
