// The texts of a read's end, made once for every host: each way records
// were missed says where, and advises skipping damaged records in the
// host's words only where that can help.
#include "reader/read_texts.h"

#include <gtest/gtest.h>

#include "reader/option_words.h"
#include "reader/read_end.h"

using namespace de4reader;

namespace {

// A host whose option for skipping damaged records is SKIP.
class TestWords : public OptionWords {
 public:
  // The same word for every option, so the expected texts can show where the host's word is put
  // in.
  std::string Name(Option) const override { return "SKIP"; }
  std::string Setting(Option) const override { return "SKIP"; }
  std::string TypeGiven(std::string_view, std::string_view) const override { return "TYPE"; }
};

// Data runs from the marker to the file's end, so the size is offset + 200. A length of 20 gives
// the "about 10 records" of the text (200 / 20); length 0 means not known, and the text then
// leaves the estimate out.
ReadOutcome MarkerAt(int64_t offset, int64_t length) {
  ReadOutcome outcome;
  outcome.dataAfterEndMarker = true;
  outcome.stoppedAt = offset;
  outcome.recordLength = length;
  outcome.bytesAfterEndMarker = 200;
  outcome.dataFileSize = offset + 200;
  return outcome;
}

// Length 0 also sets recordLengthUnknown. The file goes on for 1000 bytes after the stop, hence
// the 1040 bytes in the text for offset 40. Nothing here says that records follow, so the plain
// case expects no advice to skip.
ReadOutcome StoppedAt(int64_t offset, int64_t length) {
  ReadOutcome outcome;
  outcome.endedEarly = true;
  outcome.stoppedAt = offset;
  outcome.recordLength = length;
  outcome.recordLengthUnknown = length == 0;
  outcome.dataFileSize = offset + 1000;
  return outcome;
}

// Works on its own copy and returns it, so it can wrap StoppedAt inside the table.
ReadOutcome Followed(ReadOutcome outcome) {
  outcome.recordsAfterDamaged = true;
  return outcome;
}

TEST(ReadTexts, EachEndThatMissedRecordsIsToldWithAdviceOnlyWhereItHelps) {
  // Static, so that the object outlives this test after being handed to UseWords.
  static const TestWords words;
  UseWords(words);
  DocumentInfo info;
  info.dataFile = "D.dbm";
  // The same place and length as the plain damaged record; the flag alone must turn the end into
  // ReadError.
  ReadOutcome readError = StoppedAt(40, 20);
  readError.readError = true;
  // Ten bytes before the last position, 2147483647 - 10 = 2147483637, so a 20-byte record there
  // would run past the limit. The size built from it, 2147484637, no longer fits in 32 signed
  // bits.
  const int64_t nearLimit = kLastFilterPosition - 10;
  const struct Case {
    const char *name;
    ReadOutcome outcome;
    ReadEnd end;
    const char *text;
  } cases[] = {
      {"records after an end marker", MarkerAt(40, 20), ReadEnd::EndMarkerDataFollows,
       "reading ended at an end marker at byte 40 of D.dbm, but 200 bytes (about 10 "
       "records) from it on look like records and were not delivered; SKIP reads on past it"},
      {"records after an end marker, their length not known", MarkerAt(0, 0),
       ReadEnd::EndMarkerDataFollows,
       "reading ended at an end marker at byte 0 of D.dbm, but 200 bytes from it on look "
       "like records and were not delivered; no record before it tells the record length, "
       "so reading cannot go on past it"},
      {"records after an end marker at 2 GiB", MarkerAt(nearLimit, 20),
       ReadEnd::EndMarkerDataFollows,
       "reading ended at an end marker at byte 2147483637 of D.dbm, but 200 bytes (about 10 "
       "records) from it on look like records and were not delivered; the filter cannot "
       "read past 2 GiB"},
      {"a damaged record", StoppedAt(40, 20), ReadEnd::DamagedRecord,
       "reading stopped at byte 40 of D.dbm (1040 bytes), before the end of the data: the "
       "record there could not be read, and nothing after it was delivered"},
      {"a damaged record that records follow", Followed(StoppedAt(40, 20)), ReadEnd::DamagedRecord,
       "reading stopped at byte 40 of D.dbm (1040 bytes), before the end of the data: the "
       "record there could not be read, and nothing after it was delivered; SKIP goes on with "
       "the records after it"},
      {"a damaged record, its length not known", StoppedAt(0, 0), ReadEnd::DamagedRecord,
       "reading stopped at byte 0 of D.dbm (1000 bytes), before the end of the data: the "
       "record there could not be read, and its length is not known yet (no record was read "
       "before it), so SKIP cannot go past it"},
      {"a read error", readError, ReadEnd::ReadError,
       "reading stopped at byte 40 of D.dbm (1040 bytes): the data file could not be read "
       "there, and nothing after it was delivered"},
      {"the 2 GiB limit", StoppedAt(nearLimit, 20), ReadEnd::PositionLimit,
       "reading stopped at byte 2147483637 of D.dbm (2147484637 bytes): the filter's "
       "positions end at 2 GiB (byte 2147483647), so the records from there on cannot be "
       "read; they were not found damaged, and nothing after them was delivered"},
      {"the end of the file", ReadOutcome{}, ReadEnd::EndMarker, ""},
  };
  // Each outcome is checked twice, for its kind and for its exact text, so a right sentence under
  // a wrong kind still fails. The default outcome missed nothing and must give an empty text.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EndOf(c.outcome), c.end);
    EXPECT_EQ(ReadEndText(info, c.outcome), c.text);
  }
}

}  // namespace
