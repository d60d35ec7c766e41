// What de4 collects from the filter for one document: the field list and
// the records, each value as the field's announced value type reads it.
#ifndef DE4_CLI_DOCUMENT_H
#define DE4_CLI_DOCUMENT_H

#include <cstdint>
#include <string>
#include <vector>

namespace de4cli {

enum class ValueType { Text, Integer, Bytes4, Bytes8 };

// "text", "int32", "bytes4", "bytes8".
const char *ValueTypeName(ValueType type);

struct Field {
  std::string name;  // converted to UTF-8 (or the stored bytes with raw)
  uint32_t displayWidth = 0;
  ValueType type = ValueType::Text;
  uint32_t precision = 0;
};

struct Value {
  enum class Kind { Null, Text, Integer, Bytes };
  Kind kind = Kind::Null;
  std::string text;            // Kind::Text, converted like the names
  int32_t integer = 0;         // Kind::Integer
  std::vector<uint8_t> bytes;  // Kind::Bytes, 4 or 8 as stored

  bool IsNull() const { return kind == Kind::Null; }
};

using Record = std::vector<Value>;

// How the record read ended.
struct ReadOutcome {
  uint32_t recordsDelivered = 0;
  // The data file the filter opened, as de4 opened it for the filter.
  std::string dataFile;
  // Where the filter's reading position stood when it reported that no
  // further record could be delivered.
  int64_t stoppedAt = 0;
  // The data file's size, -1 when it could not be looked at.
  int64_t dataFileSize = -1;
  // True when the stop came before the end of the data: the data file goes
  // on past stoppedAt and the byte there is not an end marker.
  bool endedEarly = false;
  // Values handed over for a record that was then not delivered.
  std::size_t valuesOfAbandonedRecords = 0;
};

struct Document {
  std::string path;      // as the user gave it
  std::string encoding;  // "raw" or an iconv name
  std::vector<Field> fields;
  // False when the field list broke off (no end of the list was sent).
  bool fieldListComplete = true;
  std::vector<Record> records;
  ReadOutcome outcome;
  // Texts in which some bytes had no character in `encoding`.
  std::size_t unconvertibleBytes = 0;
};

// Hex digits of stored bytes, lower case, in file order.
std::string HexOf(const std::vector<uint8_t> &bytes);

}  // namespace de4cli

#endif
