/*
 * Reduces the flags of a read's outcome to one end value, turns that value into its token and
 * back, and tells whether records were missed.
 */
#include "read_end.h"

#include <array>

namespace de4reader {

namespace {

// Indexed by enumerator value, so the order must match ReadEnd; a name left out at the end would
// be a null pointer.
constexpr std::array<const char *, static_cast<std::size_t>(kLastReadEnd) + 1> kNames = {
    "end_of_file", "end_marker", "end_marker_data_follows", "damaged_record",
    "read_error",  "limit",      "position_limit",          "cancelled",
};

}  // namespace

const char *ReadEndName(ReadEnd end) { return kNames[static_cast<std::size_t>(end)]; }

std::optional<ReadEnd> ReadEndFromName(std::string_view token) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (token == kNames[i]) return static_cast<ReadEnd>(i);
  return std::nullopt;
}

ReadEnd EndOf(const ReadOutcome &outcome) {
  if (outcome.limitReached) return ReadEnd::Limit;
  if (outcome.cancelled) return ReadEnd::Cancelled;
  if (outcome.readError) return ReadEnd::ReadError;
  if (outcome.endedEarly) {
    // A record that would reach past what the positions can address.
    const int64_t length = outcome.recordLength > 0 ? outcome.recordLength : 1;
    // Tests the record's last byte: at 2147483600 a length of 100 reaches 2147483699, past
    // 2147483647. With the length unknown, 1 tests the start alone.
    if (outcome.stoppedAt + length - 1 > kLastFilterPosition) return ReadEnd::PositionLimit;
    return ReadEnd::DamagedRecord;
  }
  if (outcome.dataAfterEndMarker) return ReadEnd::EndMarkerDataFollows;
  // A negative size skips this test, and the end then counts as a marker.
  if (outcome.dataFileSize >= 0 && outcome.stoppedAt >= outcome.dataFileSize)
    return ReadEnd::EndOfFile;
  return ReadEnd::EndMarker;
}

bool MissedRecords(ReadEnd end) {
  switch (end) {
    case ReadEnd::EndMarkerDataFollows:
    case ReadEnd::DamagedRecord:
    case ReadEnd::ReadError:
    case ReadEnd::PositionLimit: return true;
    default: return false;
  }
}

// A read stopped by its limit still missed records if it skipped a damaged one on the way.
bool MissedRecords(const ReadOutcome &outcome) {
  return MissedRecords(EndOf(outcome)) || outcome.damagedRecordsSkipped > 0 ||
         outcome.endMarkersPassed > 0;
}

}  // namespace de4reader
