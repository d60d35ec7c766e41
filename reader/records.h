// What a reader hands to its sink: the document's description, then one
// record after the other as views that live only during the call, then how
// the read ended.
#ifndef DE4_READER_RECORDS_H
#define DE4_READER_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace de4reader {

// The layout of a field's values, as the filter announces it (Text to
// Bytes8), or the type a typed sink (--dates iso, --numbers ieee) has made
// of them: the filter never announces the others.  Boolean is the host's
// own column that tells a deleted record recovered (deleted_records.h).
enum class ValueType : uint8_t {
  Text,
  Integer,
  Bytes4,
  Bytes8,
  Date,
  Time,
  Float64,
  Float32,
  Boolean
};

// "text", "int32", "bytes4", "bytes8", "date", "time", "float64", "float32",
// "boolean".
const char *ValueTypeName(ValueType type);

struct Field {
  std::string name;  // converted to UTF-8 (the stored bytes with raw)
  uint32_t displayWidth = 0;
  ValueType type = ValueType::Text;
  uint32_t precision = 0;
};

struct DocumentInfo {
  std::string path;        // the definition file, as given
  std::string encoding;    // "raw" or an iconv name
  std::string formatName;  // what VwStreamOpen reported
  std::vector<Field> fields;
  // False when the field list broke off (the end of the list never came).
  bool fieldListComplete = true;
  // The data file the filter found, and its size (-1: not known).
  std::string dataFile;
  int64_t dataFileSize = -1;
  // The name the filter asked for when another file answered it: the one
  // that matched but for case, or the one named outright.  Empty otherwise.
  std::string dataFileAskedFor;
  // Opened for its definition alone (DocumentReader's definitionAlone):
  // why there is no data file, as the open's error says it (without the
  // path in front, and without the filter's result, which is in
  // dataFileMissingResult), and whether one is there but could not be
  // opened.  Empty when the data file was opened.
  std::string dataFileMissing;
  std::string dataFileMissingResult;
  bool dataFileRefused = false;
};

// One value.  New kinds go at the end; a sink that meets a kind it does not
// know treats it through `text`, which every kind but Null and Bytes fills.
enum class ValueKind : uint8_t {
  Null,     // the field has no value
  Text,     // text
  Integer,  // integer
  Bytes,    // bytes, exactly as stored
  // Typed values: only a typed sink makes these.
  Date,  // text: the ISO date YYYY-MM-DD
  Time,  // text: HH:MM:SS
  Real,  // real: the number; text: its shortest form, or NaN, Infinity, -Infinity
  // Made by the reader: whether a record was deleted (deleted_records.h).
  Boolean,  // integer: 1 or 0; text: "true" or "false"
};

struct ValueView {
  ValueKind kind = ValueKind::Null;
  std::string_view text;
  int64_t integer = 0;
  std::span<const uint8_t> bytes;
  double real = 0;
};

struct RecordView {
  std::span<const ValueView> values;  // one per field, in field order
  // Where the record lies in the data file.  When the record length is not
  // known yet (the definition file did not tell it, and the file starts
  // with deleted records), the position the read began at, which reads the
  // same record again.
  int64_t offset = 0;
  uint64_t index = 0;  // 0 for the first record delivered
};

// How a read ended.
struct ReadOutcome {
  uint64_t recordsDelivered = 0;
  // Where the filter's reading position stood when no further record came
  // (or, with a limit, after the last one taken).
  int64_t stoppedAt = 0;
  int64_t dataFileSize = -1;
  // The stop came before the end of the data: the data file goes on past
  // stoppedAt and the byte there is not an end marker.
  bool endedEarly = false;
  // The read stopped because the limit was reached.
  bool limitReached = false;
  // The read stopped at ReadOptions::before.
  bool rangeEnded = false;
  // The record length the reader worked out (0: not known).
  int64_t recordLength = 0;
  // Deleted records passed over, -1 when it could not be told.
  int64_t deletedRecords = -1;
  // Deleted records delivered (DeletedRecords::Include and Only).
  uint64_t deletedRecovered = 0;
  // Damaged records passed over with skipDamaged.
  uint64_t damagedRecordsSkipped = 0;
  // With skipDamaged, the read stopped at a damaged record because the
  // record length was not known yet.
  bool recordLengthUnknown = false;
  // Without skipDamaged, the read stopped at a damaged record that a
  // record follows: skipDamaged would read on to it.
  bool recordsAfterDamaged = false;
  // The sink ended the read (it had enough, or it was cancelled).
  bool cancelled = false;
  // The data file could not be read where reading stopped.
  bool readError = false;
  // Reading ended at an end marker (at stoppedAt) and what follows it
  // looks like records, not slack.
  bool dataAfterEndMarker = false;
  // With dataAfterEndMarker: the bytes from the marker to the end of the
  // data file.
  int64_t bytesAfterEndMarker = 0;
  // With dataAfterEndMarker: what follows the marker is slack but for the
  // rest of the marker's own record slot, so reading on past the marker
  // would deliver nothing more.
  bool dataOnlyInMarkerSlot = false;
  // End markers read on past with skipDamaged.
  uint64_t endMarkersPassed = 0;
  // Values handed over for records that were then not delivered.
  std::size_t valuesOfAbandonedRecords = 0;
  // Stored bytes that had no character in the encoding (shown as U+FFFD).
  std::size_t unconvertibleBytes = 0;
  // Where the first of them was in a value: its field, and the index the
  // record had (as RecordView::index).  Empty when none was in a value.
  std::string firstUnconvertibleField;
  uint64_t firstUnconvertibleRecord = 0;
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void Begin(const DocumentInfo &info) = 0;
  // Returns false to end the read after this record.
  virtual bool Record(const RecordView &record) = 0;
  virtual void End(const ReadOutcome &outcome) = 0;
};

// Hex digits of stored bytes, lower case, in file order: `out` gets
// 2 * bytes.size() characters.
inline char *WriteHex(std::span<const uint8_t> bytes, char *out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (uint8_t b : bytes) {
    *out++ = kDigits[b >> 4];
    *out++ = kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace de4reader

#endif
