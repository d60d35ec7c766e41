// The one way from a document to a writer, for every host of ours: open
// the document, look at the values of the columns whose type only they can
// tell (the survey, value_survey.h) and decide how each column is read,
// then read every record through the chosen columns and the typed values
// into the writer.
//
//   DocumentReader -> ColumnSelection -> TypedValues -> writer
//
// Each stage is there only when asked for.  With handOff the reader runs
// on a thread of its own and the rest on the calling thread, blocks of
// records handed between them (record_handoff.h).  The survey is a read of its
// own over the same records (the same columns, limit and damaged records
// passed over), made when the typed values need it and before the first
// record reaches a writer.
#ifndef DE4_READER_EXPORT_PIPELINE_H
#define DE4_READER_EXPORT_PIPELINE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/column_selection.h"
#include "reader/document_reader.h"
#include "reader/filter_entries.h"
#include "reader/form_survey.h"
#include "reader/host_files.h"
#include "reader/name_style.h"
#include "reader/records.h"
#include "reader/text_decoder.h"
#include "reader/typed_records.h"
#include "reader/value_survey.h"

namespace de4reader {

struct ExportOptions {
  de4reader::TypedOptions typed;  // none asked for: the values as stored
  // Only these fields, in this order (SelectColumns' list); none: all.
  std::optional<std::string> columns;
  // One field's type each (--type), over the survey and the flags.
  std::vector<de4reader::TypeRequest> types;
  NameStyle names = NameStyle::AsIs;  // how the columns are named
  std::optional<uint64_t> limit;      // the first N records only
  // The records that begin in [from, before) of the data file only
  // (ReadOptions' range; the survey reads them all).
  int64_t from = 0;
  std::optional<int64_t> before;
  bool skipDamaged = false;  // go on after a record that cannot be read
  // Deleted records read too, or alone, with a last column that tells
  // them (DocumentReader::RecoverDeleted).
  DeletedRecords deleted = DeletedRecords::Skip;
  // The data file named outright; none: the filter finds it beside the
  // definition file.
  std::optional<std::string> dataFile;
  // Open the definition alone when the data file cannot be found or
  // opened (DocumentReader's definitionAlone): for a host that needs only
  // the fields.
  bool definitionAlone = false;
  // Told of damaged records passed over and of the progress, in the read
  // that feeds the writer (not in the survey).  May be null.
  ReadObserver *readObserver = nullptr;
  // Told of each value that does not fit the type asked for.  May be null:
  // the values are then only counted.
  de4reader::MisfitObserver *misfitObserver = nullptr;
  // The date orders decided in the run's other forms, which break the ties
  // of this one's and are told its own.  May be null: this form alone.
  de4reader::RunDateOrders *runDateOrders = nullptr;
  // This form's place in the run (RunDateOrders): the forms before it
  // break its ties.
  std::size_t runForm = de4reader::RunDateOrders::kUnordered;
  // Each column's reading as an earlier pipeline of the same document and
  // options decided it (readings()): no survey is made again.
  std::optional<std::vector<de4reader::ColumnReading>> readings;
  // The survey of the same document made before (SurveyForm, with the
  // plan FieldSurveyPlan gives for these options): no survey is made
  // again.  One of another plan is not used.
  std::shared_ptr<const FormSurvey> survey;
  // The survey reads a large data file in up to this many parts at once,
  // each through a provider `moreFiles` makes (FormSurveyRequest).
  unsigned surveyThreads = 1;
  std::function<std::unique_ptr<FileProvider>()> moreFiles;
  // When given, the survey and the read end at the next record once it is
  // set (a host that reads on a thread of its own calls a read off).
  const std::atomic<bool> *cancel = nullptr;
  // Read on two threads: the filter's read (and the decoding of its
  // texts) on one of its own, the chain in front of the writer and the
  // writer on the calling thread, which also gets every observer call.
  // Without it everything runs on the calling thread, one record after the
  // other.  The survey runs on the calling thread either way.
  bool handOff = false;
};

// The columns `options` chooses of `fields`: their fields (none: all, in
// their order) and the typed options with the column kinds by chosen
// column.  Throws Error (Usage) for a column list or a --type that names
// no field.
struct ChosenColumns {
  std::optional<std::vector<std::size_t>> columns;
  std::vector<Field> fields;
  de4reader::TypedOptions typed;
};
ChosenColumns ChooseColumns(const ExportOptions &options, const std::vector<Field> &fields);

// What the survey looks at in each field of a document of `fields` for an
// export with `options` (what the chosen columns need).
std::vector<SurveyOf> FieldSurveyPlan(const ExportOptions &options,
                                      const std::vector<Field> &fields);
// The request that surveys for an export with `options` (the ranking of
// the code pages not asked for).
FormSurveyRequest SurveyRequestFor(const ExportOptions &options);

// How an export ended.
struct ExportOutcome {
  ReadOutcome read;
  // Values written as missing because they did not fit (0 without typed
  // values, and with options.typed.strict, which throws instead).
  uint64_t misfits = 0;
};

class ExportPipeline {
 public:
  // Opens the document at `path` and checks the columns asked for: throws
  // Error as DocumentReader does, and Error (Usage) for a column list that
  // names no field.  `entries`, `files`, `decoder` and the observers must
  // outlive the pipeline; the survey reads through `files` too, with a
  // decoder of its own.
  ExportPipeline(const FilterEntries &entries, FileProvider &files, const std::string &path,
                 TextDecoder &decoder, ExportOptions options);
  ~ExportPipeline();
  ExportPipeline(const ExportPipeline &) = delete;
  ExportPipeline &operator=(const ExportPipeline &) = delete;

  // The document as opened: every field, before the selection.
  const DocumentInfo &info() const;
  const ExportOptions &options() const { return options_; }
  // The length of a record by the definition file; 0 when it does not tell.
  int64_t recordLength() const;

  // Makes the survey now, if the typed values need one and it was not made
  // yet, and decides every column's reading; Read and Describe make it
  // otherwise.  Throws Error when the filter breaks its contract.  Called
  // off (`cancel` when given, else options.cancel), it leaves the readings
  // of what it saw.
  void Survey(const std::atomic<bool> *cancel = nullptr);

  // How each chosen column (all fields without a choice) is read, and the
  // fields as the chosen columns deliver them.  They make the survey.
  const std::vector<de4reader::ColumnReading> &readings();
  const std::vector<Field> &columnFields() const { return columnFields_; }

  // Reads every record into `writer`, which can hold the values `target`
  // tells.  One read per pipeline.  Throws what the reader, the typed
  // values (with strict) and the writer throw.
  ExportOutcome Read(RecordSink &writer, de4reader::Target target);

  // The writer's Begin and End without a record: it sees the columns as
  // the records would give them (a table's schema alone).
  void Describe(RecordSink &writer, de4reader::Target target);

  // For a host that feeds several writers from one read: the read alone,
  // into `sink`, which puts a WriterChain in front of each writer.
  ReadOutcome ReadInto(RecordSink &sink);

  // The chosen columns (none: all), for WriterChain.
  const std::optional<std::vector<std::size_t>> &columns() const { return columns_; }
  // The typed options with their column kinds by chosen column.
  const de4reader::TypedOptions &columnOptions() const { return columnOptions_; }

 private:
  const FilterEntries &entries_;
  FileProvider &files_;
  std::string path_;
  ExportOptions options_;
  std::unique_ptr<DocumentReader> reader_;
  std::optional<std::vector<std::size_t>> columns_;
  std::vector<Field> columnFields_;
  de4reader::TypedOptions columnOptions_;
  bool surveyed_ = false;
  std::vector<de4reader::ColumnReading> readings_;
  bool read_ = false;
};

// What stands in front of one writer: the chosen columns, then the typed
// values, as the pipeline's options ask.  It surveys the document first
// when the typed values need it.  `pipeline` and `writer` must outlive it.
class WriterChain : public RecordSink {
 public:
  WriterChain(ExportPipeline &pipeline, RecordSink &writer, de4reader::Target target);
  ~WriterChain() override;
  WriterChain(const WriterChain &) = delete;
  WriterChain &operator=(const WriterChain &) = delete;

  void Begin(const DocumentInfo &info) override { head_->Begin(info); }
  bool Record(const RecordView &record) override { return head_->Record(record); }
  void End(const ReadOutcome &outcome) override { head_->End(outcome); }

  // Values written as missing because they did not fit.
  uint64_t misfits() const { return typed_ ? typed_->misfits() : 0; }

 private:
  class IgnoreMisfits : public de4reader::MisfitObserver {
   public:
    void DoesNotFit(const de4reader::Misfit &) override {}
    void MoreDidNotFit(const std::string &, const std::string &, uint64_t,
                       std::string_view) override {}
  };
  IgnoreMisfits ignore_;
  std::optional<de4reader::TypedValues> typed_;
  std::optional<StyledNames> names_;
  std::optional<ColumnSelection> selection_;
  RecordSink *head_;
};

}  // namespace de4reader

#endif
