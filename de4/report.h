// What de4 tells on stderr while and after reading a document: progress on
// a terminal, each damaged record passed over, how many records it
// delivered and every way in which the output may be short of the data.
#ifndef DE4_CLI_REPORT_H
#define DE4_CLI_REPORT_H

#include <chrono>
#include <string>

#include "messages.h"
#include "reader/document_reader.h"
#include "reader/typed_records.h"

namespace de4cli {

class ReadReporter : public de4reader::ReadObserver {
 public:
  // Progress is shown only when `progress` is set (stderr is a terminal
  // and de4 is not quiet), and only once the read has lasted half a second.
  explicit ReadReporter(bool progress);

  // The read of `info` begins now; `info` must outlive the read.
  void Start(const de4reader::DocumentInfo &info);

  void Skipped(int64_t offset, int64_t length) override;
  void PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) override;
  void Progress(int64_t offset, uint64_t records) override;
  // Ends the progress line, if one was shown.
  void Finish();

 private:
  void Clear();
  const de4reader::DocumentInfo *info_ = nullptr;
  bool progress_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_{};
  bool shown_ = false;
  std::size_t lineLength_ = 0;
  int64_t offset_ = 0;
  uint64_t records_ = 0;
  // Where its warnings go: the block of the thread it was made on.
  MessageBlock *block_;
};

// Writes the closing lines and returns the exit code the run ends with:
// kExitIncomplete when records were missed, else kExitOk.  `quiet` leaves
// out the count, but never a warning that records were missed.
int ReportReading(const de4reader::DocumentInfo &info, const de4reader::ReadOutcome &outcome,
                  bool quiet);

// Each value that did not fit the type asked for, one line on stderr.
// A column's misfits past the first ten, one line with their count.
class MisfitReporter : public de4reader::MisfitObserver {
 public:
  void DoesNotFit(const de4reader::Misfit &misfit) override;
  void MoreDidNotFit(const std::string &path, const std::string &field, uint64_t more,
                     std::string_view why) override;

 private:
  MessageBlock *block_ = CurrentBlock();
};

// The closing line for values written as missing because they did not
// fit; kExitIncomplete when there were any, else kExitOk.
int ReportMisfits(const de4reader::DocumentInfo &info, uint64_t misfits);

// A warning, before the read, for a data file larger than the filter's
// positions reach.
void ReportPositionLimit(const de4reader::DocumentInfo &info);

// A warning for a field list that broke off, and for stored bytes without
// a character.
void ReportFieldList(const de4reader::DocumentInfo &info);

// For a form opened for its definition alone (info, fields, sql
// --schema-only) that has no data file: says so on stderr and returns the
// exit code.  What needs only the definition is whole (kExitOk; nothing
// said when `quiet`); what tells of the records too (`recordsTold`: info)
// ends with the data file's own code, 5 (not found) or 1 (there but it
// could not be opened).  kExitOk for a form with its data file.
int ReportMissingDataFile(const de4reader::DocumentInfo &info, bool recordsTold, bool quiet);

// The forms whose data file answered by a name that differs in case from
// the ones the filter asks for (NAME.dbm, NAME.DBM), as forms copied from
// DOS disks mostly do: noted per form, on any thread, and told in one line
// once the run is done (unless `quiet`): the form and its data file when
// there is one, else how many (de4 list shows each).
void NoteDataFileFoundByCase(const de4reader::DocumentInfo &info);
void ReportDataFilesFoundByCase(bool quiet);

}  // namespace de4cli

#endif
