/*
 * Opens a document, settles how each chosen column is read and passes the records on to a writer.
 * Building a WriterChain with typed values asks the pipeline for its readings, so the survey is
 * over before ReadInto starts the reader. Two numberings meet here: the reader and the survey
 * count the document's fields, while readings and typed options count the chosen columns; ByField
 * and Survey translate between them.
 */
#include "reader/export_pipeline.h"

#include <utility>

#include "reader/reader_error.h"
#include "reader/record_handoff.h"

namespace de4reader {

namespace {

// Ends a read at the next record once the host has called it off.
class CancelCheck : public RecordSink {
 public:
  CancelCheck(RecordSink &next, const std::atomic<bool> &cancel) : next_(next), cancel_(cancel) {}
  void Begin(const DocumentInfo &info) override { next_.Begin(info); }
  bool Record(const RecordView &record) override {
    // The record goes on before the flag is looked at, so the one in hand still reaches next_ when
    // the read is called off. Relaxed order is enough, since the flag carries no other data with
    // it.
    return next_.Record(record) && !cancel_.load(std::memory_order_relaxed);
  }
  // Called off before a record came, or after the last: cancelled all the
  // same, so that a writer does not commit what the host no longer wants.
  void End(const ReadOutcome &outcome) override { next_.End(Marked(outcome)); }
  ReadOutcome Marked(ReadOutcome outcome) const {
    // A read that had its full limit is complete, so a flag set by then does not turn it into a
    // cancelled one.
    if (cancel_.load(std::memory_order_relaxed) && !outcome.limitReached) outcome.cancelled = true;
    return outcome;
  }

 private:
  RecordSink &next_;
  const std::atomic<bool> &cancel_;
};

ReadOutcome ReadThrough(DocumentReader &reader, RecordSink &sink, const ReadOptions &read,
                        const std::atomic<bool> *cancel) {
  if (cancel == nullptr) return reader.Read(sink, read);
  CancelCheck check(sink, *cancel);
  // End marked only a copy on its way to the sink; what the reader returns is marked again for the
  // caller.
  return check.Marked(reader.Read(check, read));
}

}  // namespace

// Kinds are resolved against the document's fields first, then put in the order of the choice.
// With columns {3, 1}, fields becomes fields[3], fields[1] and columnKinds the kinds of 3 and 1,
// so position 0 stands for field 3 in both.
ChosenColumns ChooseColumns(const ExportOptions &options, const std::vector<Field> &fields) {
  ChosenColumns chosen;
  if (options.columns) chosen.columns = SelectColumns(fields, *options.columns);
  TypedOptions typed = options.typed;
  if (!options.types.empty())
    typed.columnKinds = de4reader::ResolveColumnKinds(options.types, fields);
  // The typed values, and the survey, see the chosen columns only.
  chosen.typed = typed;
  if (chosen.columns) {
    for (std::size_t field : *chosen.columns) chosen.fields.push_back(fields[field]);
    if (!chosen.typed.columnKinds.empty()) {
      // Only the copy in chosen is cleared: typed keeps the kinds by field, which KindOf still
      // needs below.
      chosen.typed.columnKinds.clear();
      for (std::size_t field : *chosen.columns)
        chosen.typed.columnKinds.push_back(typed.KindOf(field));
    }
  } else {
    chosen.fields = fields;
  }
  return chosen;
}

namespace {

// The plan of the chosen columns, by the field each delivers.
std::vector<SurveyOf> ByField(const ChosenColumns &chosen, std::size_t fieldCount) {
  const std::vector<SurveyOf> byColumn = SurveyPlan(chosen.typed, chosen.fields);
  std::vector<SurveyOf> plan(fieldCount, SurveyOf::Nothing);
  for (std::size_t c = 0; c < byColumn.size(); ++c) {
    const std::size_t field = chosen.columns ? (*chosen.columns)[c] : c;
    // With columns {2, 0} of four fields, byColumn[0] lands in plan[2] and byColumn[1] in plan[0];
    // 1 and 3 stay Nothing. Skipping Nothing keeps a column that needs no look from wiping out
    // what another column of the same field asked for.
    if (field < plan.size() && byColumn[c] != SurveyOf::Nothing) plan[field] = byColumn[c];
  }
  return plan;
}

}  // namespace

std::vector<SurveyOf> FieldSurveyPlan(const ExportOptions &options,
                                      const std::vector<Field> &fields) {
  return ByField(ChooseColumns(options, fields), fields.size());
}

FormSurveyRequest SurveyRequestFor(const ExportOptions &options) {
  FormSurveyRequest request;
  // Holds its own copy of the options, so the request may outlive the caller's.
  request.plan = [options](const DocumentInfo &info) {
    return FieldSurveyPlan(options, info.fields);
  };
  request.centuryPivot = options.typed.dates.centuryPivot;
  request.limit = options.limit;
  request.skipDamaged = options.skipDamaged;
  request.deleted = options.deleted;
  request.dataFile = options.dataFile;
  request.cancel = options.cancel;
  request.threads = options.surveyThreads;
  request.moreFiles = options.moreFiles;
  return request;
}

// The reader is built from options_, not from the parameter, which has been moved from by then;
// this relies on options_ being declared before reader_.
ExportPipeline::ExportPipeline(const FilterEntries &entries, FileProvider &files,
                               const std::string &path, TextDecoder &decoder, ExportOptions options)
    : entries_(entries),
      files_(files),
      path_(path),
      options_(std::move(options)),
      reader_(std::make_unique<DocumentReader>(entries, files, path, decoder, options_.dataFile,
                                               options_.definitionAlone)) {
  // Has to come before the fields are taken below, as it can add a last column that tells the
  // deleted records.
  reader_->RecoverDeleted(options_.deleted);
  ChosenColumns chosen = ChooseColumns(options_, reader_->info().fields);
  columns_ = std::move(chosen.columns);
  columnFields_ = std::move(chosen.fields);
  columnOptions_ = std::move(chosen.typed);
  if (!options_.types.empty())
    options_.typed.columnKinds = de4reader::ResolveColumnKinds(options_.types, info().fields);
}

ExportPipeline::~ExportPipeline() = default;

const DocumentInfo &ExportPipeline::info() const { return reader_->info(); }

int64_t ExportPipeline::recordLength() const { return reader_->recordLength(); }

void ExportPipeline::Survey(const std::atomic<bool> *cancel) {
  if (surveyed_) return;
  surveyed_ = true;
  // Readings of another count cannot be matched to the columns and are passed over for a survey.
  if (options_.readings && options_.readings->size() == columnFields_.size()) {
    readings_ = *options_.readings;
    return;
  }
  ChosenColumns chosen{columns_, columnFields_, columnOptions_};
  const std::vector<SurveyOf> plan = ByField(chosen, info().fields.size());
  std::vector<de4reader::DateColumnFinding> dates;
  std::vector<de4reader::NumberFormFinding> numbers;
  // Without the data file there are no values to tell anything.
  if (NeedsSurvey(plan) && info().dataFileMissing.empty()) {
    std::shared_ptr<const FormSurvey> found = options_.survey;
    // A survey handed in counts only if it looked at the same things in each field.
    if (!found || found->plan != plan) {
      FormSurveyRequest request = SurveyRequestFor(options_);
      // Captures the local plan by reference, which holds because the request ends with this
      // block.
      request.plan = [&plan](const DocumentInfo &) { return plan; };
      if (cancel != nullptr) request.cancel = cancel;
      // The file the reader settled on, so that survey and read see the same data.
      request.dataFile = info().dataFile;
      found = std::make_shared<FormSurvey>(SurveyForm(entries_, files_, path_, request));
    }
    // By column, from the fields they deliver.
    for (std::size_t c = 0; c < columnFields_.size(); ++c) {
      // Findings come by field and go out by column; a field beyond what was found gets an empty
      // finding, which keeps both lists in step with columnFields_.
      const std::size_t field = columns_ ? (*columns_)[c] : c;
      dates.push_back(field < found->dates.size() ? found->dates[field] : DateColumnFinding{});
      numbers.push_back(field < found->numbers.size() ? found->numbers[field]
                                                      : NumberFormFinding{});
    }
  }
  // Reached without a survey too, then with both lists empty, so the columns still get their
  // readings.
  readings_ = de4reader::DecideReadings(columnOptions_, columnFields_, dates, numbers,
                                        options_.runDateOrders, options_.runForm);
}

const std::vector<de4reader::ColumnReading> &ExportPipeline::readings() {
  Survey();
  return readings_;
}

ReadOutcome ExportPipeline::ReadInto(RecordSink &sink) {
  if (read_) throw Error(Cause::Failure, "a document is read once per export");
  read_ = true;
  ReadOptions read;
  read.limit = options_.limit;
  read.skipDamaged = options_.skipDamaged;
  read.from = options_.from;
  read.before = options_.before;
  if (!options_.handOff) {
    read.observer = options_.readObserver;
    return ReadThrough(*reader_, sink, read, options_.cancel);
  }
  // The cancel check stays with the reader: a read called off ends at its
  // next record, and the records it delivered still reach the sink.
  return ReadHandingOver(
      [&](RecordSink &packer, ReadObserver &observer) {
        // A copy with the hand-over's observer in place of the host's, which ReadHandingOver is
        // given separately to call on the calling thread.
        ReadOptions handed = read;
        handed.observer = &observer;
        return ReadThrough(*reader_, packer, handed, options_.cancel);
      },
      sink, options_.readObserver);
}

ExportOutcome ExportPipeline::Read(RecordSink &writer, de4reader::Target target) {
  WriterChain chain(*this, writer, target);
  ExportOutcome outcome;
  outcome.read = ReadInto(chain);
  outcome.misfits = chain.misfits();
  return outcome;
}

// Leaves read_ alone, so a Read may still follow.
void ExportPipeline::Describe(RecordSink &writer, de4reader::Target target) {
  WriterChain chain(*this, writer, target);
  chain.Begin(info());
  chain.End(ReadOutcome{});
}

// Built from the writer backwards, each stage wrapping the head so far: records pass the
// selection, the typed values, the names, then the writer. As head_ may point into the chain
// itself, a copy would point into the old one.
WriterChain::WriterChain(ExportPipeline &pipeline, RecordSink &writer, de4reader::Target target)
    : head_(&writer) {
  const ExportOptions &options = pipeline.options();
  if (options.names != NameStyle::AsIs) {
    names_.emplace(*head_, options.names);
    head_ = &*names_;
  }
  // Only typed values ask for readings(), so a chain without them sets off no survey.
  if (options.typed.any()) {
    de4reader::MisfitObserver &observer = options.misfitObserver != nullptr
                                              ? *options.misfitObserver
                                              : ignore_;
    // The typed values see the chosen columns only.
    typed_.emplace(*head_, pipeline.columnOptions(), target, pipeline.readings(), observer);
    head_ = &*typed_;
  }
  // Outermost, because its list counts the document's fields, while the typed values behind it
  // count chosen columns.
  if (pipeline.columns()) {
    selection_.emplace(*head_, *pipeline.columns());
    head_ = &*selection_;
  }
}

WriterChain::~WriterChain() = default;

}  // namespace de4reader
