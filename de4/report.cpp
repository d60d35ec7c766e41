#include "report.h"

#include <bit>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli_error.h"
#include "messages.h"
#include "platform.h"
#include "reader/read_end.h"
#include "reader/read_texts.h"
#include "reader/text_decoder.h"
#include "writers/text_table.h"

namespace de4cli {

using Clock = std::chrono::steady_clock;

ReadReporter::ReadReporter(bool progress)
    : progress_(progress), start_(Clock::now()), block_(CurrentBlock()) {}

void ReadReporter::Start(const de4reader::DocumentInfo &info) {
  info_ = &info;
  start_ = Clock::now();
  lastShown_ = {};
  shown_ = false;
  lineLength_ = 0;
  offset_ = 0;
  records_ = 0;
}

void ReadReporter::Clear() {
  if (!shown_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(lineLength_), "");
  shown_ = false;
  NoteProgressLineOpen(false);
}

void ReadReporter::Skipped(int64_t offset, int64_t length) {
  Clear();
  SayTo(block_, "de4: warning: " + info_->path + ": " +
                    de4reader::SkippedText(*info_, offset, length) + "\n");
}

void ReadReporter::PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) {
  Clear();
  SayTo(block_, "de4: warning: " + info_->path + ": " +
                    de4reader::PassedEndMarkerText(*info_, offset, bytesAfter, length) + "\n");
}

void ReadReporter::Progress(int64_t offset, uint64_t records) {
  offset_ = offset;
  records_ = records;
  if (!progress_) return;
  Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::milliseconds(500)) return;
  if (shown_ && now - lastShown_ < std::chrono::milliseconds(200)) return;
  lastShown_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  char line[256];
  int n;
  if (info_->dataFileSize > 0) {
    double percent = 100.0 * static_cast<double>(offset) / static_cast<double>(info_->dataFileSize);
    if (percent > 100) percent = 100;
    n = std::snprintf(line, sizeof line,
                      "de4: %5.1f%% of the data file, %llu records, %.0f records/s", percent,
                      static_cast<unsigned long long>(records),
                      static_cast<double>(records) / seconds);
  } else {
    n = std::snprintf(line, sizeof line, "de4: %llu records, %.0f records/s",
                      static_cast<unsigned long long>(records),
                      static_cast<double>(records) / seconds);
  }
  std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  // Noted first: a signal between the two finds the line said open, and
  // at worst ends a line that is already ended.
  NoteProgressLineOpen(true);
  std::fprintf(stderr, "\r%s%*s", line,
               lineLength_ > length ? static_cast<int>(lineLength_ - length) : 0, "");
  lineLength_ = std::max(lineLength_, length);
  shown_ = true;
}

void ReadReporter::Finish() {
  if (!shown_) return;
  double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  char line[256];
  int n = std::snprintf(line, sizeof line, "de4: %llu records in %.1f s, %.0f records/s",
                        static_cast<unsigned long long>(records_), seconds,
                        seconds > 0 ? static_cast<double>(records_) / seconds : 0.0);
  std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::fprintf(stderr, "\r%s%*s\n", line,
               lineLength_ > length ? static_cast<int>(lineLength_ - length) : 0, "");
  shown_ = false;
  NoteProgressLineOpen(false);
}

void MisfitReporter::DoesNotFit(const de4reader::Misfit &misfit) {
  const std::string line = "de4: warning: " + de4reader::DescribeMisfit(misfit) +
                           "; written as missing\n";
  SayTo(block_, line);
}

void MisfitReporter::MoreDidNotFit(const std::string &path, const std::string &field, uint64_t more,
                                   std::string_view why) {
  SayTo(block_, "de4: warning: " + path + ": field \"" + de4writers::Printable(field) + "\": " +
                    std::to_string(more) + " more value(s) not told one by one (the last " +
                    std::string(why) + ") were written as missing\n");
}

int ReportMisfits(const de4reader::DocumentInfo &info, uint64_t misfits) {
  if (misfits == 0) return kExitOk;
  SayFormatted(
      "de4: warning: %s: %llu value(s) did not fit the types asked for and were "
      "written as missing (--strict makes that an error)\n",
      info.path.c_str(), static_cast<unsigned long long>(misfits));
  return kExitIncomplete;
}

void ReportPositionLimit(const de4reader::DocumentInfo &info) {
  if (info.dataFileSize <= de4reader::kLastFilterPosition) return;
  SayFormatted(
      "de4: warning: %s is %lld bytes, but the filter's positions end at 2 GiB "
      "(byte %lld): records past that cannot be read\n",
      info.dataFile.c_str(), static_cast<long long>(info.dataFileSize),
      static_cast<long long>(de4reader::kLastFilterPosition));
}

void ReportFieldList(const de4reader::DocumentInfo &info) {
  if (!info.fieldListComplete)
    SayFormatted("de4: warning: %s: the field list broke off after %zu fields\n", info.path.c_str(),
                 info.fields.size());
}

int ReportReading(const de4reader::DocumentInfo &info, const de4reader::ReadOutcome &outcome,
                  bool quiet) {
  if (!quiet) {
    std::string line = "de4: " + info.path + ": " + std::to_string(outcome.recordsDelivered) +
                       " record" + (outcome.recordsDelivered == 1 ? "" : "s") + " delivered";
    if (!info.dataFile.empty()) line += " from " + info.dataFile;
    if (outcome.limitReached) line += " (the --limit)";
    if (info.encoding == de4reader::kRawEncoding)
      line += "; texts passed through as stored (encoding raw)\n";
    else
      line += "; texts converted from " + info.encoding + " to UTF-8\n";
    Say(line);
  }
  ReportFieldList(info);
  if (const std::string text = de4reader::UnconvertibleText(info, outcome); !text.empty())
    Say("de4: warning: " + text + "\n");
  int exitCode = kExitOk;
  if (outcome.damagedRecordsSkipped > 0) {
    SayFormatted("de4: warning: %s: %llu damaged record(s) passed over\n", info.path.c_str(),
                 static_cast<unsigned long long>(outcome.damagedRecordsSkipped));
    exitCode = kExitIncomplete;
  }
  if (outcome.endMarkersPassed > 0) {
    SayFormatted(
        "de4: warning: %s: read on past %llu end marker(s) that records followed; "
        "the record at each marker was not delivered\n",
        info.path.c_str(), static_cast<unsigned long long>(outcome.endMarkersPassed));
    exitCode = kExitIncomplete;
  }
  const std::string ended = de4reader::ReadEndText(info, outcome);
  if (ended.empty()) return exitCode;
  // Records after an end marker are the document's; a stop is told by
  // the data file it names.
  Say("de4: warning: " + (outcome.dataAfterEndMarker ? info.path + ": " : std::string()) + ended +
      "\n");
  return kExitIncomplete;
}

namespace {

const char *OrderWords(de4reader::DateOrder order) {
  switch (order) {
    case de4reader::DateOrder::Mdy: return "month first";
    case de4reader::DateOrder::Dmy: return "day first";
    case de4reader::DateOrder::Ymd: return "year first";
  }
  return "?";
}

// "mdy and dmy", "mdy, dmy and ymd".
std::string OrdersListed(de4reader::DateOrders orders) {
  de4reader::DateOrder in[3];
  const std::size_t count = de4reader::OrdersIn(orders, in);
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0           ? ""
                        : i + 1 == count ? " and "
                                         : ", ") +
            de4reader::DateOrderName(in[i]);
  return list;
}

// "SINCE dates day first (dmy), pivot 30", with the tie and how it was
// broken when the values fit several orders.
std::string DatePart(const std::string &name, const de4reader::ColumnReading &reading) {
  const de4reader::DateOrder order = reading.dates.order;
  std::string part = name + " dates " + OrderWords(order) + " (" + de4reader::DateOrderName(order);
  if (std::popcount(reading.fits) > 1) {
    part += std::string(": every value fits ") + OrdersListed(reading.fits) + "; ";
    switch (reading.tieBreak) {
      case de4reader::TieBreak::Asked: part += "--date-order"; break;
      case de4reader::TieBreak::OtherColumns: part += "as the run's other date columns"; break;
      case de4reader::TieBreak::Default:
        part += order == de4reader::DateOrder::Mdy ? "month first by default"
                                                   : "the first of them by default";
        break;
    }
  }
  return part + "), pivot " + std::to_string(reading.dates.centuryPivot);
}

// "IEEE double, MBF double".
std::string EncodingsListed(const de4reader::NumberEncoding *encodings, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0 ? "" : ", ") + de4reader::NumberEncodingName(encodings[i]);
  return list;
}

// The number columns the survey left as stored: the part of the form's
// line, and a line of their own with the forms that came close and how to
// read the column in one.
void KeptNumbers(const std::string &path, const std::string &name, const de4reader::Field &field,
                 const de4reader::NumberFormFinding &finding, std::vector<std::string> &parts,
                 std::vector<std::string> &details) {
  std::size_t fitting = 0;
  for (std::size_t i = 0; i < finding.tallyCount; ++i)
    if (finding.tallies[i].fits()) ++fitting;
  if (fitting > 1) {
    parts.push_back(name + " kept as stored (more than one form fits)");
    details.push_back(path + ": " + name + ": every value makes sense as " +
                      EncodingsListed(finding.close, finding.closeCount) + "; --type \"" + name +
                      "=FORM\" reads the column in one");
    return;
  }
  parts.push_back(name + " kept as stored (no form fits)");
  std::string detail = path + ": " + name + ": no form makes sense of every value";
  if (finding.closeCount > 0) {
    detail += " (close: ";
    for (std::size_t c = 0; c < finding.closeCount; ++c) {
      for (std::size_t i = 0; i < finding.tallyCount; ++i) {
        const de4reader::EncodingTally &tally = finding.tallies[i];
        if (tally.encoding != finding.close[c]) continue;
        detail += std::string(c == 0 ? "" : "; ") + de4reader::NumberEncodingName(tally.encoding) +
                  ", " + std::to_string(tally.implausible) + " of " +
                  std::to_string(tally.plausible + tally.zeros + tally.implausible) +
                  " values not, the first at byte " + std::to_string(tally.firstImplausibleRecord);
      }
    }
    detail += ")";
  }
  detail += "; --type \"" + name + "=FORM\" reads the column in one (" +
            (field.type == de4reader::ValueType::Bytes8 ? "ieee, mbf or int64" : "ieee or mbf") +
            "), the values as that form reads them";
  details.push_back(detail);
}

}  // namespace

void ReportReadings(const std::string &path, const std::vector<de4reader::Field> &fields,
                    const std::vector<de4reader::ColumnReading> &readings) {
  std::vector<std::string> parts;
  std::vector<std::string> details;
  for (std::size_t i = 0; i < fields.size() && i < readings.size(); ++i) {
    const de4reader::ColumnReading &reading = readings[i];
    const std::string name = de4writers::Printable(fields[i].name);
    const bool bytes = fields[i].type == de4reader::ValueType::Bytes8 ||
                       fields[i].type == de4reader::ValueType::Bytes4;
    if (reading.by != de4reader::Decided::BySurvey) continue;
    if (bytes) {
      if (reading.keptAsStored)
        KeptNumbers(path, name, fields[i], reading.numberFinding, parts, details);
      else if (reading.as == de4reader::ReadAs::Zero)
        parts.push_back(name + " numbers (every value 0)");
      else if (reading.as == de4reader::ReadAs::Number)
        parts.push_back(name + " numbers (" + de4reader::NumberEncodingName(reading.encoding) +
                        ")");
      continue;
    }
    if (reading.keptAsStored) {
      const de4reader::DateColumnFinding &finding = reading.dateFinding;
      const bool times = finding.shape == de4reader::Shape::Time;
      parts.push_back(name + " kept as stored (" +
                      (times ? "not every value a time of day" : "no date order fits") + ")");
      std::string detail = path + ": " + name + ": \"" +
                           de4writers::Printable(std::string(finding.misfit.view())) +
                           "\" (record at byte " + std::to_string(finding.misfit.record) + ") ";
      detail += times ? "is no time of day; --type \"" + name +
                            "=time\" reads the column as times, the values that are none "
                            "written as missing"
                      : "fits no date order that the values before it fit; --type \"" + name +
                            "=date\" with --date-order ORDER reads the column in ORDER, the "
                            "values that do not fit written as missing";
      details.push_back(detail);
    } else if (reading.as == de4reader::ReadAs::Date) {
      parts.push_back(DatePart(name, reading));
    } else if (reading.as == de4reader::ReadAs::Time) {
      parts.push_back(name + " times of day");
    }
  }
  if (parts.empty()) return;
  std::string line = "de4: " + path + ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? "" : "; ") + parts[i];
  Say(line + "\n");
  for (const std::string &detail : details) Say("de4: " + detail + "\n");
}

int ReportMissingDataFile(const de4reader::DocumentInfo &info, bool recordsTold, bool quiet) {
  if (info.dataFileMissing.empty()) return kExitOk;
  if (!recordsTold) {
    if (!quiet)
      Say("de4: " + info.path + ": " + info.dataFileMissing +
          "; written from the definition file alone, which is all it needs\n");
    return kExitOk;
  }
  Say("de4: warning: " + info.path + ": " + info.dataFileMissing +
      "; the fields are the definition file's, the records unknown" + info.dataFileMissingResult +
      "\n");
  return info.dataFileRefused ? kExitFailure : kExitNoDataFile;
}

namespace {

struct FoundByCase {
  std::mutex mutex;
  std::vector<de4reader::DocumentInfo> forms;
};

FoundByCase &DataFilesFoundByCase() {
  static FoundByCase found;
  return found;
}

}  // namespace

void NoteDataFileFoundByCase(const de4reader::DocumentInfo &info) {
  FoundByCase &found = DataFilesFoundByCase();
  std::lock_guard<std::mutex> lock(found.mutex);
  de4reader::DocumentInfo form;
  form.path = info.path;
  form.dataFile = info.dataFile;
  form.dataFileAskedFor = info.dataFileAskedFor;
  found.forms.push_back(std::move(form));
}

void ReportDataFilesFoundByCase(bool quiet) {
  FoundByCase &found = DataFilesFoundByCase();
  std::lock_guard<std::mutex> lock(found.mutex);
  // Told once: a run after it starts afresh.
  const std::vector<de4reader::DocumentInfo> forms = std::exchange(found.forms, {});
  if (quiet || forms.empty()) return;
  if (forms.size() == 1) {
    const de4reader::DocumentInfo &form = forms.front();
    SayFormatted("de4: %s: its data file is %s, the one file named like %s but for case\n",
                 form.path.c_str(), form.dataFile.c_str(), form.dataFileAskedFor.c_str());
    return;
  }
  SayFormatted(
      "de4: %zu forms took as their data file the one file named like NAME.dbm but for "
      "case (de4 list shows each)\n",
      forms.size());
}

}  // namespace de4cli
