/*
 * Turns a description of fields, masks and choice lists into the bytes of a definition file and a
 * data file. The two are built at different times: a record is laid out when it is added, from the
 * fields known at that moment, while Definition() assembles its file on each call from what the
 * builder then holds. All fields must therefore be in place before the first AddRecord(). Lengths
 * are derived from the content unless the caller sets them; a set length changes the number
 * written and the positions computed from it, not the bytes it describes.
 */
#include "support/database_builder.h"

#include <cstring>

namespace de4test {

// Keeps the low 16 bits, so signed and unsigned words both go through here: -1 gives FF FF, 40
// gives 28 00.
Bytes Le16(int32_t value) {
  auto v = static_cast<uint16_t>(value);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes LeFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Le32(bits);
}

Bytes LeDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Bytes bytes;
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return bytes;
}

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

namespace {
void Append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }
}  // namespace

DatabaseBuilder &DatabaseBuilder::Field(FieldSpec field) {
  fields.push_back(std::move(field));
  return *this;
}

uint8_t DatabaseBuilder::AddMask(const std::string &mask) {
  // The pool's length before the append is the mask's offset. It is returned in one byte, so a
  // mask has to start within the pool's first 256 bytes.
  auto offset = static_cast<uint8_t>(textPool.size());
  Append(textPool, Text(mask));
  textPool.push_back(0);
  return offset;
}

uint8_t DatabaseBuilder::AddChoiceList(const std::vector<std::string> &entries,
                                       std::optional<uint8_t> count) {
  ChoiceEntrySpec entry;
  entry.listOffset = static_cast<int16_t>(textPool.size());
  // A given count is written even when it disagrees with the entries. No entries and a count of 0
  // leave a list of one 0 byte.
  textPool.push_back(count.value_or(static_cast<uint8_t>(entries.size())));
  for (const std::string &text : entries) {
    Append(textPool, Text(text));
    textPool.push_back(0);
  }
  choiceDirectory.push_back(entry);
  return static_cast<uint8_t>(choiceDirectory.size() - 1);
}

uint16_t DatabaseBuilder::NameOffsetOf(std::size_t field) const {
  if (fields[field].nameOffset) return *fields[field].nameOffset;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < field; ++i) offset += fields[i].name.size() + 1;
  return static_cast<uint16_t>(offset);
}

Bytes DatabaseBuilder::NamePool() const {
  Bytes pool;
  for (const FieldSpec &field : fields) {
    Append(pool, Text(field.name));
    pool.push_back(0);
  }
  Append(pool, namePoolTail);
  return pool;
}

int32_t DatabaseBuilder::FieldOffsetOf(std::size_t field) const {
  if (fields[field].fieldOffset) return *fields[field].fieldOffset;
  // Byte 0 holds the status. Only widths are summed, so a fieldOffset set on an earlier field does
  // not move the later ones: widths 4 and 6 give offsets 1 and 5.
  int32_t offset = 1;
  for (std::size_t i = 0; i < field; ++i) offset += fields[i].width;
  return offset;
}

int32_t DatabaseBuilder::ChoiceDirectoryOffset() const {
  // The closing 2 steps over the directory's length word: two fields without a tail give 40 + 32 +
  // 2 = 74, the directory's first byte.
  return 40 +
         descriptorTableSize.value_or(static_cast<int16_t>(16 * fields.size() + tableTail.size())) +
         2;
}

int32_t DatabaseBuilder::NamePoolOffset() const {
  int32_t directoryLength = choiceDirectoryLength.value_or(
      static_cast<int16_t>(6 * choiceDirectory.size()));
  return ChoiceDirectoryOffset() + directoryLength + 2;
}

int32_t DatabaseBuilder::TextPoolOffset() const {
  int32_t poolLength = namePoolLength.value_or(static_cast<int16_t>(NamePool().size()));
  return NamePoolOffset() + poolLength + 2;
}

Bytes DatabaseBuilder::Definition() const {
  Bytes out;
  Append(out, Le16(headerLength1));
  // A negative length is written as it is but brings no bytes with it.
  out.resize(out.size() + static_cast<std::size_t>(headerLength1 > 0 ? headerLength1 : 0));
  Append(out, Le16(headerLength2));
  out.resize(out.size() + static_cast<std::size_t>(headerLength2 > 0 ? headerLength2 : 0));
  // With the default headers this word lands at 2 + 16 + 2 + 18 = 38. Longer headers push it past
  // 40, where the resize below cuts it off.
  int16_t tableSize = descriptorTableSize.value_or(static_cast<int16_t>(16 * fields.size() +
                                                                        tableTail.size()));
  Append(out, Le16(tableSize));
  // The table starts at 40 whatever the header says.
  out.resize(40, 0);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec &f = fields[i];
    Bytes d(16, f.filler);
    Bytes nameOffset = Le16(NameOffsetOf(i));
    Bytes fieldOffset = Le16(FieldOffsetOf(i));
    d[0] = nameOffset[0];
    d[1] = nameOffset[1];
    d[2] = f.kind;
    d[3] = f.displayLength;
    d[4] = f.subtype;
    d[5] = f.integerDigits;
    d[6] = f.style;
    d[7] = f.width;
    d[9] = fieldOffset[0];
    d[10] = fieldOffset[1];
    Append(out, d);
  }
  Append(out, tableTail);

  Bytes directory;
  for (const ChoiceEntrySpec &entry : choiceDirectory) {
    Append(directory, entry.leading);
    Append(directory, Le16(entry.listOffset));
  }
  Append(out, Le16(choiceDirectoryLength.value_or(static_cast<int16_t>(directory.size()))));
  Append(out, directory);

  Bytes names = NamePool();
  Append(out, Le16(namePoolLength.value_or(static_cast<int16_t>(names.size()))));
  Append(out, names);
  Append(out, Le16(finalWord));
  Append(out, textPool);
  if (truncateDefinitionAt && *truncateDefinitionAt < out.size()) out.resize(*truncateDefinitionAt);
  return out;
}

int32_t DatabaseBuilder::RecordLength() const {
  int32_t widths = 0;
  for (const FieldSpec &f : fields) widths += f.width;
  auto count = static_cast<int32_t>(fields.size());
  // The 3 bytes are there whatever the field count, and one more comes with every 8 fields after
  // the first: widths 4 and 1 give 5 + 0 + 3 = 8, while nine fields add 1 + 3 to their widths.
  return widths + (count - 1) / 8 + 3;
}

Bytes DatabaseBuilder::Record(uint8_t status, const std::vector<Bytes> &values) const {
  Bytes record(static_cast<std::size_t>(RecordLength()), 0);
  record[0] = status;
  for (std::size_t i = 0; i < values.size() && i < fields.size(); ++i) {
    auto offset = static_cast<std::size_t>(FieldOffsetOf(i));
    // Two limits apply: the width keeps a long value out of the next field, and the record's size
    // drops bytes that a caller's own fieldOffset would put past the end.
    for (std::size_t b = 0; b < values[i].size() && b < fields[i].width; ++b)
      if (offset + b < record.size()) record[offset + b] = values[i][b];
  }
  return record;
}

DatabaseBuilder &DatabaseBuilder::AddRecord(uint8_t status, const std::vector<Bytes> &values) {
  Append(data, Record(status, values));
  return *this;
}

DatabaseBuilder &DatabaseBuilder::AddRaw(const Bytes &bytes) {
  Append(data, bytes);
  return *this;
}

void DatabaseBuilder::Install(TestHost &host, const std::string &name,
                              const std::string &dataExtension) const {
  host.AddFile(name, Definition());
  // Only the last extension is replaced, so A.B.DBS pairs with A.B.dbm; a name without a dot just
  // gains one.
  std::size_t dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  host.AddFile(stem + "." + dataExtension, data);
}

}  // namespace de4test
