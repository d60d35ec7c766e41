// Writes a DataEase 4.x definition file and data file from a description,
// so that no test assembles bytes by hand.
//
// Definition file:
//   0                       headerLength1, then headerLength1 bytes
//   headerLength1 + 2       headerLength2, then headerLength2 bytes
//   headerLength1 + headerLength2 + 4
//                           descriptorTableSize
//   40                      descriptors, 16 bytes each
//   40 + tableSize          choiceDirectoryLength, choice directory
//                           namePoolLength, name pool
//                           final word, text pool
// Data file: records of recordDataLength + (fieldCount - 1) / 8 + 3 bytes,
// status byte first.
#ifndef DE4_TESTS_SUPPORT_DATABASE_BUILDER_H
#define DE4_TESTS_SUPPORT_DATABASE_BUILDER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace de4test {

Bytes Le16(int32_t value);
Bytes Le32(uint32_t value);
// The IEEE 754 bits of the value, little-endian.
Bytes LeFloat(float value);
Bytes LeDouble(double value);
Bytes Text(const std::string &text);  // the characters, no terminator
Bytes Cat(std::initializer_list<Bytes> parts);

struct FieldSpec {
  std::string name;
  uint8_t kind = 1;
  uint8_t displayLength = 0;
  uint8_t width = 0;
  uint8_t subtype = 0;
  uint8_t integerDigits = 0;
  uint8_t style = 0;
  // Defaults: the field's bytes follow the previous field's from byte 1 of
  // the record; the name's offset is where the builder puts it in the pool.
  std::optional<uint16_t> fieldOffset;
  std::optional<uint16_t> nameOffset;
  // The descriptor's unused bytes 8 and 11-15.
  uint8_t filler = 0;
};

struct ChoiceEntrySpec {
  int16_t listOffset = 0;        // from the text pool's start
  Bytes leading = {0, 0, 0, 0};  // bytes 0-3, not read
};

class DatabaseBuilder {
 public:
  // Fields, in descriptor order.
  DatabaseBuilder &Field(FieldSpec field);

  // Header.  Defaults put descriptorTableSize at 38, right before the table.
  int16_t headerLength1 = 16;
  int16_t headerLength2 = 18;
  std::optional<int16_t> descriptorTableSize;  // default 16 x fields
  Bytes tableTail;                             // bytes after the descriptors, inside the table size

  // Choice directory, name pool and text pool.
  std::vector<ChoiceEntrySpec> choiceDirectory;
  std::optional<int16_t> choiceDirectoryLength;  // default 6 x entries
  std::optional<int16_t> namePoolLength;         // default: the names
  Bytes namePoolTail;                            // after the names
  int16_t finalWord = 0;
  Bytes textPool;

  // Adds a 0-terminated mask to the text pool; its offset (for subtype).
  uint8_t AddMask(const std::string &mask);
  // Adds a choice list (count byte, then each entry and a 0 byte) to the
  // text pool and a directory entry for it; the entry's number (for style).
  uint8_t AddChoiceList(const std::vector<std::string> &entries,
                        std::optional<uint8_t> count = std::nullopt);

  // The definition file; cut to `truncateAt` bytes when given.
  std::optional<std::size_t> truncateDefinitionAt;
  Bytes Definition() const;

  // Positions that the filter computes, for assertions.
  int32_t ChoiceDirectoryOffset() const;
  int32_t NamePoolOffset() const;
  int32_t TextPoolOffset() const;

  // Data file.
  int32_t RecordLength() const;
  int32_t FieldOffsetOf(std::size_t field) const;
  // A record: the status byte, then each field's bytes at its offset, cut
  // or padded with 0 to its width; other bytes 0.
  Bytes Record(uint8_t status, const std::vector<Bytes> &fields) const;
  DatabaseBuilder &AddRecord(uint8_t status, const std::vector<Bytes> &fields);
  DatabaseBuilder &AddRaw(const Bytes &bytes);
  Bytes data;

  // Puts both files in `host` as `name` (the definition) and the data file
  // named with the extension `dataExtension`.
  void Install(TestHost &host, const std::string &name,
               const std::string &dataExtension = "dbm") const;

  std::vector<FieldSpec> fields;

 private:
  uint16_t NameOffsetOf(std::size_t field) const;
  Bytes NamePool() const;
};

}  // namespace de4test

#endif
