// A block of records as the module's reader hands it over: compact cells
// whose texts and stored bytes lie in one byte buffer, and the notices that
// came with them.  Nothing here touches Python.
#ifndef DE4_PYTHON_RECORD_BLOCK_H
#define DE4_PYTHON_RECORD_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace de4py {

// One value of a block.  Texts and stored bytes point into the block's
// byte buffer (offset, size).
struct CalendarDate {
  int16_t year;
  uint8_t month;
  uint8_t day;
};
struct ClockTime {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};
struct Cell {
  enum class Kind : uint8_t { Null, Integer, Text, RawText, Bytes, Real, Date, Time, Boolean };
  Kind kind = Kind::Null;
  uint32_t size = 0;
  union {
    int64_t integer;
    uint64_t offset;
    double real;
    CalendarDate date;
    ClockTime time;
  };
  Cell() : integer(0) {}
};

// Something the caller is told of, as a warning, before the record
// `beforeRecord` of its block: a damaged record passed over, a value that
// did not fit the type asked for and became a missing value, an end marker
// that records follow (read on past, or where reading ended), or stored
// bytes that had no character in the encoding.
struct Notice {
  enum class Kind : uint8_t { Skipped, Misfit, EndMarker, Unconvertible };
  Kind kind;
  std::size_t beforeRecord;
  int64_t offset;  // the record's byte offset in the data file
  std::string message;
};

struct RecordBlock {
  std::size_t records = 0;
  std::vector<Cell> cells;  // records x fields, record by record
  std::string bytes;
  std::vector<Notice> notices;

  void Clear() {
    records = 0;
    cells.clear();
    bytes.clear();
    notices.clear();
  }
  std::string_view BytesOf(const Cell &cell) const {
    return std::string_view(bytes).substr(cell.offset, cell.size);
  }
};

}  // namespace de4py

#endif
