// What the commands share: the filter module found, the output a command
// writes to, the export options made of the command line, and the one run
// of the commands that write a document with one writer (info, csv, ...).
#ifndef DE4_CLI_EXPORT_RUN_H
#define DE4_CLI_EXPORT_RUN_H

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "reader/encoding_choice.h"
#include "reader/export_pipeline.h"
#include "reader/filter_module.h"
#include "report.h"
#include "writers/byte_sink.h"
#include "writers/atomic_file.h"

namespace de4cli {

// What the text outputs (info, show, csv, tsv) can hold: every number.
inline constexpr de4reader::Target kTextValues{de4reader::kTextTarget, "text"};

// The module --filter names, else the first found beside de4 and in the
// install's library directory.
std::unique_ptr<de4reader::FilterModule> LoadFilter(const Options &options, const char *argv0);

// Standard output (no -o, or -o -), or what -o names (writers/atomic_file.h
// tells how each kind of file is written).  A link at a name de4 made
// (`links`: kReplaced) is replaced by the file, which Commit says.
class Destination {
 public:
  explicit Destination(const std::optional<std::string> &path,
                       de4writers::LinkAtName links = de4writers::LinkAtName::kFollowed);
  de4writers::ByteSink &out() { return *out_; }
  // Refuses (de4reader::Error, Failure) an output that is the file `input`.
  void RefuseToOverwrite(const std::string &input) const;
  void Complete();
  // Complete() in steps, for a file put in place later than it is written:
  // Prepare writes out what is buffered and lets the buffer go; Sync (on
  // any thread) syncs the file; Commit puts it in place.
  void Prepare();
  void Sync();
  void Commit();

  // One output that several forms write into, a block per form (info and
  // fields): `separator` goes between two blocks.
  void SeparateBlocksWith(const char *separator) { separator_ = separator; }
  // Called when a form's block is about to be written.
  de4writers::ByteSink &StartBlock() {
    if (blocks_++ > 0) out_->Put(separator_);
    return *out_;
  }

 private:
  std::optional<de4writers::AtomicFile> file_;
  std::optional<de4writers::ByteSink> out_;
  const char *separator_ = "";
  std::size_t blocks_ = 0;
};

// A form's output file that waits, written, to be put in place once the
// forms before it are done, while forms run at once (form_jobs.h).  It is
// synced on a thread of its own meanwhile: the disk's waits overlap, and
// the form's thread goes on to the next form.
struct HeldFile {
  std::unique_ptr<Destination> destination;
  // Waited for before the file is put in place; none when it was synced
  // on the form's thread.
  std::future<void> synced;
  std::size_t saidBefore = 0;  // how much of the form's messages came before
};

// The export options the command line asks for, told to `reporters`;
// `cancel`, when given, calls the read off.
struct Reporters {
  ReadReporter read;
  MisfitReporter misfits;
  bool quiet;  // -q: what was chosen is not said
  // The survey's readings are said on stderr: not for a command that
  // writes no values (its output tells them).
  bool readingsSaid;
  explicit Reporters(const Options &options);
};
// The run's date orders (one run a process): those decided in its forms
// break the ties of the others.
de4reader::RunDateOrders &TheRunDateOrders();

de4reader::ExportOptions ExportOptionsFor(const Options &options, Reporters &reporters,
                                          const std::atomic<bool> *cancel = nullptr);

// The pipeline's survey made, and the form's line of what was chosen said
// (form_choices.h): `encoding`, the form's code page, and the readings.
void SurveyAndReport(de4reader::ExportPipeline &pipeline, const Reporters &reporters,
                     const de4reader::EncodingChoice &encoding);

// The pipeline's document read into `writer`, progress shown as the
// options ask; SurveyAndReport comes first.
de4reader::ExportOutcome ReadShowingProgress(de4reader::ExportPipeline &pipeline,
                                             Reporters &reporters, de4reader::RecordSink &writer,
                                             de4reader::Target target);

// The closing lines of an export on stderr; the exit code they ask for.
int ReportExport(const de4reader::DocumentInfo &info, const de4reader::ExportOutcome &outcome,
                 bool quiet);

// The one FILE.DBS into the writer `makeWriter` makes for the output, which
// appears only once the read is done; the command's record tells what else
// its export does (CommandSpec: handOff, reportsColumnNames,
// outputTellsReading).
using WriterMaker = std::function<std::unique_ptr<de4reader::RecordSink>(de4writers::ByteSink &)>;
int ExportDocument(const Options &options, RunContext &context, de4reader::Target target,
                   const WriterMaker &makeWriter);

// Notes the form for the run's line on the data files found by a name that
// matched but for case (report.h), unless quiet, or --data named it.
void ReportDataFile(const de4reader::DocumentInfo &info, const Options &options);

// Says on stderr each document whose table is not the one it asked for
// (`wanted`: its file's stem, or --table), and why: an earlier document
// has that name, or the name is longer than `maxBytes`.
void ReportTableNames(const std::vector<std::string> &inputs,
                      const std::vector<std::string> &wanted,
                      const std::vector<std::string> &tables, std::size_t maxBytes,
                      de4reader::NameStyle style);

// Says on stderr each chosen field whose column (an SQL column or a JSON
// key) is not its own name, and why: it has none, an earlier field has it
// (without regard to case), or it is longer than `maxBytes`.
void ReportColumnNames(const de4reader::ExportPipeline &pipeline, std::size_t maxBytes);

}  // namespace de4cli

#endif
