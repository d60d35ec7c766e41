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
    return next_.Record(record) && !cancel_.load(std::memory_order_relaxed);
  }
  // Called off before a record came, or after the last: cancelled all the
  // same, so that a writer does not commit what the host no longer wants.
  void End(const ReadOutcome &outcome) override { next_.End(Marked(outcome)); }
  ReadOutcome Marked(ReadOutcome outcome) const {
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
  return check.Marked(reader.Read(check, read));
}

}  // namespace

ExportPipeline::ExportPipeline(const FilterEntries &entries, FileProvider &files,
                               const std::string &path, TextDecoder &decoder, ExportOptions options)
    : entries_(entries),
      files_(files),
      path_(path),
      options_(std::move(options)),
      reader_(std::make_unique<DocumentReader>(entries, files, path, decoder, options_.dataFile,
                                               options_.definitionAlone)) {
  if (options_.columns) columns_ = SelectColumns(reader_->info().fields, *options_.columns);
  if (!options_.types.empty())
    options_.typed.columnKinds = de4reader::ResolveColumnKinds(options_.types, info().fields);
  // The typed values, and the survey, see the chosen columns only.
  columnOptions_ = options_.typed;
  if (columns_) {
    for (std::size_t field : *columns_) columnFields_.push_back(info().fields[field]);
    if (!columnOptions_.columnKinds.empty()) {
      columnOptions_.columnKinds.clear();
      for (std::size_t field : *columns_)
        columnOptions_.columnKinds.push_back(options_.typed.KindOf(field));
    }
  } else {
    columnFields_ = info().fields;
  }
}

ExportPipeline::~ExportPipeline() = default;

const DocumentInfo &ExportPipeline::info() const { return reader_->info(); }

void ExportPipeline::Survey(const std::atomic<bool> *cancel) {
  if (surveyed_) return;
  surveyed_ = true;
  if (options_.readings && options_.readings->size() == columnFields_.size()) {
    readings_ = *options_.readings;
    return;
  }
  std::vector<de4reader::SurveyOf> plan = de4reader::SurveyPlan(columnOptions_, columnFields_);
  std::vector<de4reader::DateColumnFinding> dates;
  std::vector<de4reader::NumberFormFinding> numbers;
  // Without the data file there are no values to tell anything.
  if (de4reader::NeedsSurvey(plan) && info().dataFileMissing.empty()) {
    // A decoder of its own, and one that converts nothing: the values it
    // looks at are the filter's date texts, which are ASCII in every code
    // page; a text with any other byte is no date (ValueSurvey), as it is
    // not once converted.
    TextDecoder decoder(kRawEncoding);
    DocumentReader reader(entries_, files_, path_, decoder, options_.dataFile,
                          options_.definitionAlone);
    de4reader::ValueSurvey survey(std::move(plan), columnOptions_.dates.centuryPivot);
    std::optional<ColumnSelection> selection;
    if (columns_) selection.emplace(survey, *columns_);
    RecordSink &front = selection ? static_cast<RecordSink &>(*selection) : survey;
    ReadOptions read;
    read.limit = options_.limit;
    read.skipDamaged = options_.skipDamaged;
    ReadThrough(reader, front, read, cancel != nullptr ? cancel : options_.cancel);
    dates = survey.dates();
    numbers = survey.numbers();
  }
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
  if (!options_.handOff) {
    read.observer = options_.readObserver;
    return ReadThrough(*reader_, sink, read, options_.cancel);
  }
  // The cancel check stays with the reader: a read called off ends at its
  // next record, and the records it delivered still reach the sink.
  return ReadHandingOver(
      [&](RecordSink &packer, ReadObserver &observer) {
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

void ExportPipeline::Describe(RecordSink &writer, de4reader::Target target) {
  WriterChain chain(*this, writer, target);
  chain.Begin(info());
  chain.End(ReadOutcome{});
}

WriterChain::WriterChain(ExportPipeline &pipeline, RecordSink &writer, de4reader::Target target)
    : head_(&writer) {
  const ExportOptions &options = pipeline.options();
  if (options.names != NameStyle::AsIs) {
    names_.emplace(*head_, options.names);
    head_ = &*names_;
  }
  if (options.typed.any()) {
    de4reader::MisfitObserver &observer = options.misfitObserver != nullptr
                                              ? *options.misfitObserver
                                              : ignore_;
    // The typed values see the chosen columns only.
    typed_.emplace(*head_, pipeline.columnOptions(), target, pipeline.readings(), observer);
    head_ = &*typed_;
  }
  if (pipeline.columns()) {
    selection_.emplace(*head_, *pipeline.columns());
    head_ = &*selection_;
  }
}

WriterChain::~WriterChain() = default;

}  // namespace de4reader
