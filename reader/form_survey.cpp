#include "reader/form_survey.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "reader/document_reader.h"
#include "reader/text_decoder.h"

namespace de4reader {

namespace {

constexpr unsigned kMostParts = 64;

bool Cancelled(const std::atomic<bool> *cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The records of one part: their texts to the scorer (those RankingTakes
// takes), their values to the survey.
class PartSink : public RecordSink {
 public:
  PartSink(EncodingScorer *scorer, ValueSurvey *survey, bool names, int64_t recordLength,
           const std::atomic<bool> *cancel)
      : scorer_(scorer),
        survey_(survey),
        names_(names),
        recordLength_(recordLength),
        cancel_(cancel),
        surveying_(survey != nullptr) {}

  void Begin(const DocumentInfo &info) override {
    if (scorer_ != nullptr && names_)
      for (const Field &field : info.fields) scorer_->Add(field.name);
    if (survey_ != nullptr) survey_->Begin(info);
  }
  bool Record(const RecordView &record) override {
    if (scorer_ != nullptr) {
      const uint64_t index = recordLength_ > 0
                                 ? static_cast<uint64_t>(record.offset / recordLength_)
                                 : seen_++;
      if (RankingTakes(index))
        for (const ValueView &value : record.values)
          if (value.kind == ValueKind::Text) scorer_->Add(value.text);
    }
    if (surveying_) surveying_ = survey_->Record(record);
    // Nothing left to rank nor to survey: the rest cannot change a finding.
    if (scorer_ == nullptr && !surveying_) {
      enough_ = true;
      return false;
    }
    // Called off: the read ends at the next record, as the export's does.
    return !Cancelled(cancel_);
  }
  void End(const ReadOutcome &) override {}

  bool enough() const { return enough_; }

 private:
  EncodingScorer *scorer_;
  ValueSurvey *survey_;
  bool names_;
  int64_t recordLength_;
  const std::atomic<bool> *cancel_;
  bool surveying_;
  bool enough_ = false;
  uint64_t seen_ = 0;
};

struct Part {
  int64_t from = 0;
  std::optional<int64_t> before;  // none: to the end
  std::optional<EncodingScorer> scorer;
  std::optional<ValueSurvey> survey;
  ReadOutcome outcome;
  bool enough = false;
  bool failed = false;
};

// Whether the part ended where the next begins (the last: at the end of
// the data), as one read from the first record would have gone on.
bool EndedWhereTheNextBegins(const Part &part) {
  const ReadOutcome &o = part.outcome;
  if (part.failed || o.endedEarly || o.readError || o.dataAfterEndMarker ||
      o.damagedRecordsSkipped != 0 || o.endMarkersPassed != 0)
    return false;
  if (part.enough || o.cancelled) return true;
  return part.before ? o.rangeEnded : !o.rangeEnded;
}

void ReadPart(DocumentReader &reader, Part &part, bool names, const FormSurveyRequest &request) {
  PartSink sink(part.scorer ? &*part.scorer : nullptr, part.survey ? &*part.survey : nullptr, names,
                reader.recordLength(), request.cancel);
  ReadOptions read;
  read.limit = request.limit;
  read.skipDamaged = request.skipDamaged;
  read.from = part.from;
  read.before = part.before;
  part.outcome = reader.Read(sink, read);
  part.enough = sink.enough();
}

// How many parts the data file of `reader` is read in.
unsigned PartsFor(const DocumentReader &reader, const FormSurveyRequest &request) {
  const int64_t length = reader.recordLength();
  const int64_t size = reader.info().dataFileSize;
  const int64_t least = std::max<int64_t>(request.partBytes, 1);
  if (request.limit || !request.moreFiles || request.threads < 2 || length <= 0 ||
      size / 2 < least || size > INT32_MAX)
    return 1;
  return static_cast<unsigned>(std::min<int64_t>({request.threads, size / least, kMostParts}));
}

void MakeParts(std::vector<Part> &parts, const std::vector<SurveyOf> &plan, bool survey,
               const FormSurveyRequest &request) {
  for (Part &part : parts) {
    if (request.rankTexts) part.scorer.emplace();
    if (survey) part.survey.emplace(plan, request.centuryPivot);
  }
}

}  // namespace

FormSurvey SurveyForm(const FilterEntries &entries, FileProvider &files, const std::string &path,
                      const FormSurveyRequest &request) {
  // The texts as stored: the ranking weighs the bytes, and a date is ASCII
  // in every code page.
  TextDecoder raw(kRawEncoding);
  auto reader = std::make_unique<DocumentReader>(entries, files, path, raw, request.dataFile,
                                                 /*definitionAlone=*/true);
  reader->RecoverDeleted(request.deleted);
  const DocumentInfo info = reader->info();
  FormSurvey found;
  found.noDataFile = !info.dataFileMissing.empty();
  std::vector<SurveyOf> plan;
  if (request.plan && !found.noDataFile) plan = request.plan(info);
  plan.resize(info.fields.size(), SurveyOf::Nothing);
  const bool survey = NeedsSurvey(plan);
  if (survey) found.plan = plan;
  if (!survey && !request.rankTexts) return found;

  std::vector<Part> parts(PartsFor(*reader, request));
  MakeParts(parts, plan, survey, request);
  if (parts.size() > 1) {
    const int64_t length = reader->recordLength();
    const int64_t records = info.dataFileSize / length;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      parts[k].from = records * static_cast<int64_t>(k) / static_cast<int64_t>(parts.size()) *
                      length;
      if (k > 0) parts[k - 1].before = parts[k].from;
    }
    auto readPart = [&](std::size_t k) {
      Part &part = parts[k];
      try {
        std::unique_ptr<FileProvider> own = request.moreFiles();
        TextDecoder decoder(kRawEncoding);
        DocumentReader partReader(entries, *own, path, decoder, info.dataFile);
        partReader.RecoverDeleted(request.deleted);
        // The same file as the first part's, or the parts do not add up.
        if (partReader.info().dataFileSize != info.dataFileSize ||
            partReader.info().fields.size() != info.fields.size() ||
            partReader.recordLength() != length) {
          part.failed = true;
          return;
        }
        ReadPart(partReader, part, false, request);
      } catch (const std::exception &) {
        part.failed = true;  // the read in one pass tells what is wrong
      }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts.size(); ++k) {
      try {
        threads.emplace_back(readPart, k);
      } catch (const std::system_error &) {
        readPart(k);  // no thread to be had: read it here, after the others
      }
    }
    try {
      ReadPart(*reader, parts[0], true, request);
    } catch (const std::exception &) {
      parts[0].failed = true;
    }
    for (std::thread &thread : threads) thread.join();
    const bool whole = std::all_of(parts.begin(), parts.end(), EndedWhereTheNextBegins);
    if (!whole && !Cancelled(request.cancel)) {
      // Read again as the export reads it, which also tells any failure.
      parts.assign(1, Part{});
      MakeParts(parts, plan, survey, request);
      reader = std::make_unique<DocumentReader>(entries, files, path, raw, request.dataFile, true);
      reader->RecoverDeleted(request.deleted);
    }
  }
  if (parts.size() == 1) ReadPart(*reader, parts[0], true, request);
  found.parts = static_cast<unsigned>(parts.size());

  Part &first = parts[0];
  for (std::size_t k = 1; k < parts.size(); ++k) {
    if (first.scorer) first.scorer->Follow(*parts[k].scorer);
    if (first.survey) first.survey->Follow(*parts[k].survey);
  }
  if (first.scorer) found.ranking = first.scorer->Ranking();
  if (first.survey) {
    found.dates = first.survey->dates();
    found.numbers = first.survey->numbers();
  }
  return found;
}

EncodingRanking RankEncodings(const FilterEntries &entries, FileProvider &files,
                              const std::string &path, std::optional<uint64_t> limit,
                              const std::optional<std::string> &dataFile,
                              const std::atomic<bool> *cancel) {
  FormSurveyRequest request;
  request.rankTexts = true;
  request.limit = limit;
  request.skipDamaged = true;
  request.dataFile = dataFile;
  request.cancel = cancel;
  return std::move(*SurveyForm(entries, files, path, request).ranking);
}

}  // namespace de4reader
