// How a read ended, as one fixed set of tokens: `de4 info`, `de4 list
// --json` (key "ended") and Python's `db.info.ended` all say it in these
// words, and the README lists them.  New ways go at the end; a token once
// published never changes its meaning.
#ifndef DE4_READER_READ_END_H
#define DE4_READER_READ_END_H

#include <optional>
#include <string_view>

#include "records.h"

namespace de4reader {

enum class ReadEnd : unsigned char {
  EndOfFile,             // "end_of_file": the last record slot of the data file was read
  EndMarker,             // "end_marker": an end marker, with nothing like records after it
  EndMarkerDataFollows,  // "end_marker_data_follows": an end marker, and records seem to follow
  DamagedRecord,         // "damaged_record": a record that could not be read, before the end
  ReadError,             // "read_error": the data file could not be read where reading stopped
  Limit,                 // "limit": the record limit asked for was reached
  PositionLimit,         // "position_limit": the filter's 32-bit positions reach no further
  Cancelled,             // "cancelled": the caller ended the read (an interrupt, a sink)
};

inline constexpr ReadEnd kLastReadEnd = ReadEnd::Cancelled;

// The token, e.g. "end_marker_data_follows".
const char *ReadEndName(ReadEnd end);
// The way named by `token`; none for an unknown token.
std::optional<ReadEnd> ReadEndFromName(std::string_view token);

// How `outcome` ended.  When several hold, the one that cut the read
// shortest by the caller's doing wins: a limit, a cancel, then what the
// data file said.  Passing over damaged records or end markers with
// skipDamaged is counted in the outcome, not here: the end is where
// reading finally stopped.
ReadEnd EndOf(const ReadOutcome &outcome);

// True for the ends after which records of the data file were missed.
bool MissedRecords(ReadEnd end);
// Whether the read missed records: its end says so, or it passed over
// damaged records or end markers (whose own records were not delivered).
bool MissedRecords(const ReadOutcome &outcome);

// The last byte offset the filter can read a record at: its positions are
// signed 32-bit numbers.
inline constexpr int64_t kLastFilterPosition = 0x7FFFFFFF;

}  // namespace de4reader

#endif
