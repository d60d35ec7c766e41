#include "info_writer.h"

#include <string>

#include "field_list_writer.h"

namespace de4writers {

namespace {
std::string Plural(uint64_t n, const char *word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}
}  // namespace

void InfoWriter::End(const de4reader::ReadOutcome &outcome) {
  std::string text;
  auto line = [&](const char *label, const std::string &value) {
    std::string l = label;
    l.resize(16, ' ');
    text += l + value + "\n";
  };
  line("file:", info_.path);
  line("format:", info_.formatName);
  line("encoding:", info_.encoding == "raw" ? "raw (texts as stored)"
                                            : info_.encoding + " (texts converted to UTF-8)");
  line("data file:", info_.dataFile + (info_.dataFileSize >= 0
                                            ? " (" + Plural(static_cast<uint64_t>(info_.dataFileSize), "byte") + ")"
                                            : std::string(" (size not known)")));
  line("record length:", outcome.recordLength > 0
                             ? Plural(static_cast<uint64_t>(outcome.recordLength), "byte")
                             : std::string("not known (no record was read)"));
  line("records:", std::to_string(outcome.recordsDelivered) + " delivered" +
                       (outcome.limitReached ? " (the --limit)" : ""));
  line("deleted:", outcome.deletedRecords >= 0
                       ? std::to_string(outcome.deletedRecords) + " passed over"
                       : std::string("not known"));
  if (outcome.damagedRecordsSkipped > 0)
    line("damaged:", std::to_string(outcome.damagedRecordsSkipped) + " passed over");
  std::string end = "at byte " + std::to_string(outcome.stoppedAt) + ": ";
  if (outcome.limitReached)
    end += "the --limit was reached";
  else if (outcome.endedEarly)
    end += outcome.recordLengthUnknown
               ? "the record there could not be read (and its length is not known), before "
                 "the end of the data"
               : "the record there could not be read, before the end of the data";
  else if (outcome.dataFileSize >= 0 && outcome.stoppedAt >= outcome.dataFileSize)
    end += "the end of the data file";
  else
    end += "the end of the data (an end marker)";
  line("reading ended:", end);
  line("fields:", std::to_string(info_.fields.size()) +
                      (info_.fieldListComplete ? "" : " (the field list broke off)"));
  out_.Put(text);
  out_.Put(FieldTable(info_));
  out_.Flush();
}

}  // namespace de4writers
