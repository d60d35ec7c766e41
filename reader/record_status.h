// The status byte that starts every record of a data file.
//
// The filter applies this rule itself while it scans (filter/records/
// record_scan.cpp); the host needs it as well, to tell from the bytes where
// a read stopped whether it stopped at the end of the data or at a record
// that could not be read, and to count the deleted records passed over,
// which the filter never reports.  Both must say the same.
#ifndef DE4_READER_RECORD_STATUS_H
#define DE4_READER_RECORD_STATUS_H

namespace de4reader {

// 0 to 15 with bit 0 clear: a live record; with bit 0 set: a deleted one.
// 16 and above: the end of the data (an end marker).
inline constexpr int kFirstEndStatus = 16;

// `status` is a byte, or negative where the data file holds none.
inline bool IsLiveStatus(int status) {
  return status >= 0 && status < kFirstEndStatus && (status & 1) == 0;
}
inline bool IsDeletedStatus(int status) {
  return status >= 0 && status < kFirstEndStatus && (status & 1) == 1;
}
inline bool IsEndStatus(int status) { return status < 0 || status >= kFirstEndStatus; }

// Slack: what a data file may hold after its last record, and nothing a
// user would miss: zeros and end markers (0x1A) anywhere, and any end
// status where a record's status byte would be.  Anything else after an
// end marker is data that the read did not deliver.
inline bool IsSlackByte(unsigned char c) { return c == 0x00 || c == 0x1A; }
inline bool IsSlackStatus(unsigned char c) { return c == 0x00 || IsEndStatus(c); }

}  // namespace de4reader

#endif
