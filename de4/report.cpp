/*
 * Turns the events and the outcome of a read into messages, and the outcome into the run's exit
 * code. ReadReporter redraws one progress line in place and wipes it before a warning; Start has
 * to come before its callbacks, which use the document it stores, and Finish after them. The
 * Report functions tell the rest, some returning an exit code for the caller to combine. Data
 * files found by case are gathered in one process-wide list under a mutex until the closing report
 * empties it.
 */
#include "report.h"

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
#include "reader/printable_text.h"

namespace de4cli {

using Clock = std::chrono::steady_clock;

ReadReporter::ReadReporter(bool progress)
    : progress_(progress), start_(Clock::now()), block_(CurrentBlock()) {}

// Keeps only a pointer to `info`. The reset lets one reporter serve several reads in turn, but it
// forgets a line still shown without ending it, so Finish belongs before the next Start.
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
  // Returns to the first column, overwrites the widest line drawn so far with blanks and returns
  // again, so that the next text starts on an empty line.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(lineLength_), "");
  shown_ = false;
  NoteProgressLineOpen(false);
}

void ReadReporter::Skipped(int64_t offset, int64_t length) {
  // Without this the warning would be appended to the progress line.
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
  // Stored ahead of the early returns, so that Finish has the latest count even when this call
  // draws nothing.
  offset_ = offset;
  records_ = records;
  if (!progress_) return;
  Clock::time_point now = Clock::now();
  // Also keeps `seconds` at 0.5 or more, so the rates below never divide by zero.
  if (now - start_ < std::chrono::milliseconds(500)) return;
  // At most five redraws a second. After Clear, `shown_` is false and the next call draws at once,
  // which brings the line back after a warning.
  if (shown_ && now - lastShown_ < std::chrono::milliseconds(200)) return;
  lastShown_ = now;
  double seconds = std::chrono::duration<double>(now - start_).count();
  char line[256];
  int n;
  // A size of 0 gives no percentage and would be a division by zero, so the line then has counts
  // only.
  if (info_->dataFileSize > 0) {
    double percent = 100.0 * static_cast<double>(offset) / static_cast<double>(info_->dataFileSize);
    // An offset beyond the recorded size, say 1100 of 1000 bytes, would otherwise show as 110%.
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
  // Blanks cover what a longer earlier line left behind: after 60 characters, a line of 55 is
  // followed by 5 blanks.
  std::fprintf(stderr, "\r%s%*s", line,
               lineLength_ > length ? static_cast<int>(lineLength_ - length) : 0, "");
  // Keeps the maximum, not the last length, so that Clear wipes the widest line.
  lineLength_ = std::max(lineLength_, length);
  shown_ = true;
}

void ReadReporter::Finish() {
  // A read too short to have shown progress gets no closing line, nor does one whose line a
  // warning cleared and no later call redrew.
  if (!shown_) return;
  double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  char line[256];
  int n = std::snprintf(line, sizeof line, "de4: %llu records in %.1f s, %.0f records/s",
                        static_cast<unsigned long long>(records_), seconds,
                        seconds > 0 ? static_cast<double>(records_) / seconds : 0.0);
  std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
  // The line break leaves this summary standing, and with `shown_` reset a second Finish does
  // nothing.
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

// `why` is the reason of the last value only; the others may have had different ones.
void MisfitReporter::MoreDidNotFit(const std::string &path, const std::string &field, uint64_t more,
                                   std::string_view why) {
  SayTo(block_, "de4: warning: " + path + ": field \"" + de4reader::Printable(field) + "\": " +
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
  // A file that ends exactly at the last position gets no warning. Nothing is returned, so a
  // larger file does not by itself change the exit code.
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

// Damaged records, passed end markers and an early end each lead to kExitIncomplete. A broken
// field list and unconvertible texts are told as warnings but leave the code as it is.
int ReportReading(const de4reader::DocumentInfo &info, const de4reader::ReadOutcome &outcome,
                  bool quiet) {
  if (!quiet) {
    std::string line = "de4: " + info.path + ": " + std::to_string(outcome.recordsDelivered) +
                       " record" + (outcome.recordsDelivered == 1 ? "" : "s") + " delivered";
    // With 5 delivered, 2 recovered reads "(2 of them deleted and recovered)" and 5 reads "(all
    // deleted and recovered)"; a single recovered record reads "(deleted and recovered)".
    if (outcome.deletedRecovered > 0)
      line += " (" +
              (outcome.deletedRecovered == outcome.recordsDelivered
                   ? std::string(outcome.deletedRecovered == 1 ? "deleted" : "all deleted")
                   : std::to_string(outcome.deletedRecovered) + " of them deleted") +
              " and recovered)";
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
  // Empty text means there is nothing to tell about the end, and the code gathered above stands.
  const std::string ended = de4reader::ReadEndText(info, outcome);
  if (ended.empty()) return exitCode;
  // Records after an end marker are the document's; a stop is told by
  // the data file it names.
  Say("de4: warning: " + (outcome.dataAfterEndMarker ? info.path + ": " : std::string()) + ended +
      "\n");
  return kExitIncomplete;
}

int ReportMissingDataFile(const de4reader::DocumentInfo &info, bool recordsTold, bool quiet) {
  if (info.dataFileMissing.empty()) return kExitOk;
  // A command that needs only the definition succeeds without the data file; one that tells of
  // records warns even when `quiet` is set.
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

// A local static is built on first use, and the language makes that safe when several threads
// arrive together.
FoundByCase &DataFilesFoundByCase() {
  static FoundByCase found;
  return found;
}

}  // namespace

void NoteDataFileFoundByCase(const de4reader::DocumentInfo &info) {
  FoundByCase &found = DataFilesFoundByCase();
  std::lock_guard<std::mutex> lock(found.mutex);
  // Copies just the three names the report prints, so the list stays small and does not depend on
  // `info` living until the end of the run.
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
  // Tested after the exchange, so a quiet run empties the list too and leaves nothing for the next
  // report.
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
