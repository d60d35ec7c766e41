/*
 * Builds a labelled report of one read, written out only once the read is over. Begin keeps a copy
 * of the document's description, since End is handed the outcome alone; Record lets the records go
 * by. End joins the two into one string, puts it in the sink with the field table after it, and
 * flushes. A document without its data file gets a shorter report that uses nothing of the
 * outcome.
 */
#include "info_writer.h"

#include <string>

#include "field_list_writer.h"
#include "reader/option_words.h"
#include "reader/read_end.h"
#include "reader/text_decoder.h"

namespace de4writers {

namespace {

// "--limit" in de4's words.
std::string LimitName() { return de4reader::Words().Name(de4reader::Option::Limit); }

// 1 gives "1 byte" and 0 gives "0 bytes"; the word must form its plural with an s.
std::string Plural(uint64_t n, const char *word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}
}  // namespace

void InfoWriter::End(const de4reader::ReadOutcome &outcome) {
  std::string text;
  auto line = [&](const char *label, const std::string &value) {
    std::string l = label;
    // Pads the label so that the values line up: "file:" gets 11 spaces. A label over 16
    // characters would be cut.
    l.resize(16, ' ');
    text += l + value + "\n";
  };
  line("file:", info_.path);
  line("format:", info_.formatName);
  line("encoding:", info_.encoding == de4reader::kRawEncoding
                        ? "raw (texts as stored)"
                        : info_.encoding + " (texts converted to UTF-8)");
  if (!info_.dataFileMissing.empty()) {
    // Opened for its definition alone: nothing is known of the records.
    line("data file:", "none: " + info_.dataFileMissing);
    line("record length:", "not known (no data file)");
    line("records:", "unknown (no data file)");
    line("fields:", std::to_string(info_.fields.size()) +
                        (info_.fieldListComplete ? "" : " (the field list broke off)"));
    out_.Put(text);
    out_.Put(FieldTable(info_));
    out_.Flush();
    return;
  }
  // A negative size means not known, and is tested before the cast, which would turn it into a
  // huge count.
  line("data file:",
       info_.dataFile +
           (info_.dataFileSize >= 0
                ? " (" + Plural(static_cast<uint64_t>(info_.dataFileSize), "byte") + ")"
                : std::string(" (size not known)")));
  line("record length:", outcome.recordLength > 0
                             ? Plural(static_cast<uint64_t>(outcome.recordLength), "byte")
                             : std::string("not known (no record was read)"));
  line("records:", std::to_string(outcome.recordsDelivered) + " delivered" +
                       (outcome.limitReached ? " (the " + LimitName() + ")" : ""));
  // Negative stands for not known; a count of 0 is printed as such.
  line("deleted:", outcome.deletedRecords >= 0
                       ? std::to_string(outcome.deletedRecords) + " passed over"
                       : std::string("not known"));
  // This line and the one for end markers appear only when there is something to tell.
  if (outcome.damagedRecordsSkipped > 0)
    line("damaged:", std::to_string(outcome.damagedRecordsSkipped) + " passed over");
  if (outcome.endMarkersPassed > 0)
    line("end markers:",
         std::to_string(outcome.endMarkersPassed) + " read past (records followed)");
  // Settles on a single reason from the outcome; its name and the byte position open the line, and
  // the switch adds the explanation.
  const de4reader::ReadEnd ended = de4reader::EndOf(outcome);
  std::string end = std::string(de4reader::ReadEndName(ended)) + ", at byte " +
                    std::to_string(outcome.stoppedAt) + ": ";
  switch (ended) {
    case de4reader::ReadEnd::Limit: end += "the " + LimitName() + " was reached"; break;
    case de4reader::ReadEnd::Cancelled: end += "the read was called off"; break;
    case de4reader::ReadEnd::ReadError: end += "the data file could not be read there"; break;
    case de4reader::ReadEnd::PositionLimit:
      end += "the filter's positions reach no further (2 GiB)";
      break;
    case de4reader::ReadEnd::DamagedRecord:
      end += outcome.recordLengthUnknown
                 ? "the record there could not be read (and its length is not known), before "
                   "the end of the data"
                 : "the record there could not be read, before the end of the data";
      break;
    case de4reader::ReadEnd::EndMarkerDataFollows:
      // Ends the case early: the byte count and the estimate below are for data that looks like
      // further records.
      if (outcome.dataOnlyInMarkerSlot) {
        end += "an end marker, but the rest of its record slot holds data";
        break;
      }
      // The estimate divides whole numbers, so 1000 bytes at length 300 give "about 3"; the test
      // for a positive length also keeps a zero out of the division.
      end += "an end marker, but " + std::to_string(outcome.bytesAfterEndMarker) +
             " bytes from it on look like records" +
             (outcome.recordLength > 0
                  ? " (about " +
                        std::to_string(outcome.bytesAfterEndMarker / outcome.recordLength) + ")"
                  : std::string(" (the record length is not known: no reading on past it)"));
      break;
    case de4reader::ReadEnd::EndOfFile: end += "the end of the data file"; break;
    case de4reader::ReadEnd::EndMarker: end += "the end of the data (an end marker)"; break;
  }
  line("reading ended:", end);
  line("fields:", std::to_string(info_.fields.size()) +
                      (info_.fieldListComplete ? "" : " (the field list broke off)"));
  out_.Put(text);
  out_.Put(FieldTable(info_));
  out_.Flush();
}

}  // namespace de4writers
