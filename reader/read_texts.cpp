/*
 * Builds the sentences that tell a user what a read passed over, why it stopped short and which
 * bytes had no character. Each text is assembled from the outcome's counters and the document's
 * data file name or encoding; advice about passing over damage is worded through Words and
 * Mention, so it vanishes for a host without that setting.
 */
#include "read_texts.h"

#include "option_words.h"
#include "read_end.h"

namespace de4reader {

namespace {

// "8019001 bytes (about 94341 records)" for what follows an end marker.
std::string BytesAfterMarker(int64_t bytes, int64_t length) {
  std::string text = std::to_string(bytes) + " byte" + (bytes == 1 ? "" : "s");
  // A length of 0 means it is not known: the estimate is left out, which also avoids a division by
  // zero. The division rounds down, so 8019001 bytes at 85 each give about 94341 records.
  if (length > 0) {
    const int64_t records = bytes / length;
    text += " (about " + std::to_string(records) + " record" + (records == 1 ? "" : "s") + ")";
  }
  return text;
}

// "reading stopped at byte N of DATA (S bytes)".
std::string StoppedAt(const DocumentInfo &info, const ReadOutcome &outcome) {
  return "reading stopped at byte " + std::to_string(outcome.stoppedAt) + " of " + info.dataFile +
         " (" + std::to_string(outcome.dataFileSize) + " bytes)";
}

}  // namespace

std::string SkippedText(const DocumentInfo &info, int64_t offset, int64_t length) {
  return "passed over a damaged record at byte " + std::to_string(offset) + " of " + info.dataFile +
         " (" + std::to_string(length) + " bytes)";
}

std::string PassedEndMarkerText(const DocumentInfo &info, int64_t offset, int64_t bytesAfter,
                                int64_t length) {
  return "read on past an end marker at byte " + std::to_string(offset) + " of " + info.dataFile +
         ": " + BytesAfterMarker(bytesAfter, length) + " from it on look like records";
}

// Goes from the most specific case to the most general, and the first that holds decides the text.
std::string ReadEndText(const DocumentInfo &info, const ReadOutcome &outcome) {
  const std::string skipDamaged = Words().Setting(Option::SkipDamaged);
  // Must come before the next test, which holds here too and would speak of records that follow.
  if (outcome.dataAfterEndMarker && outcome.dataOnlyInMarkerSlot)
    return "reading ended at an end marker at byte " + std::to_string(outcome.stoppedAt) + " of " +
           info.dataFile +
           ", but the rest of that record slot holds data, which was not delivered (only zeros "
           "and end markers follow it)";
  if (outcome.dataAfterEndMarker) {
    std::string text = "reading ended at an end marker at byte " +
                       std::to_string(outcome.stoppedAt) + " of " + info.dataFile + ", but " +
                       BytesAfterMarker(outcome.bytesAfterEndMarker, outcome.recordLength) +
                       " from it on look like records and were not delivered";
    // Advice to read on is given only where it could work: the record length must be known, and
    // the slot after the marker must start within the filter's positions. A marker at 2147483600
    // with a length of 100 puts it at 2147483700, past the last one, 2147483647.
    if (outcome.recordLength == 0)
      text += "; no record before it tells the record length, so reading cannot go on past it";
    else if (outcome.stoppedAt + outcome.recordLength > kLastFilterPosition)
      text += "; the filter cannot read past 2 GiB";
    else
      text += Mention(skipDamaged, "; ", " reads on past it");
    return text;
  }
  if (outcome.readError)
    return StoppedAt(info, outcome) +
           ": the data file could not be read there, and nothing after it was delivered";
  // A read that met neither a marker with data after it, a read error nor an early end has nothing
  // to report.
  if (!outcome.endedEarly) return {};
  if (EndOf(outcome) == ReadEnd::PositionLimit)
    return StoppedAt(info, outcome) + ": the filter's positions end at 2 GiB (byte " +
           std::to_string(kLastFilterPosition) +
           "), so the records from there on cannot be read; they were not found damaged, and "
           "nothing after them was delivered";
  std::string text = StoppedAt(info, outcome) +
                     ", before the end of the data: the record there could not be read";
  // Without a length the start of the next record cannot be worked out, so the option is named as
  // no help; a host without the option gets the plain word "reading" as the subject instead.
  if (outcome.recordLengthUnknown)
    text += ", and its length is not known yet (no record was read before it), so " +
            (skipDamaged.empty() ? std::string("reading") : skipDamaged) + " cannot go past it";
  else
    text += ", and nothing after it was delivered";
  if (outcome.valuesOfAbandonedRecords > 0)
    text += " (" + std::to_string(outcome.valuesOfAbandonedRecords) +
            " value(s) of that record were dropped)";
  // Advised only when records were seen to follow the damaged one, so that the user is not sent to
  // an option that would gain nothing.
  if (outcome.recordsAfterDamaged)
    text += Mention(skipDamaged, "; ", " goes on with the records after it");
  return text;
}

std::string UnconvertibleText(const DocumentInfo &info, const ReadOutcome &outcome) {
  if (outcome.unconvertibleBytes == 0) return {};
  std::string text = std::to_string(outcome.unconvertibleBytes) +
                     " stored byte(s) have no character in " + info.encoding +
                     " and were replaced by U+FFFD";
  // The stored record index counts from 0 and the text from 1, so index 0 is shown as record 1.
  if (!outcome.firstUnconvertibleField.empty())
    text += " (the first in the field " + outcome.firstUnconvertibleField + " of record " +
            std::to_string(outcome.firstUnconvertibleRecord + 1) + ")";
  return text;
}

}  // namespace de4reader
