#include "reader/value_survey.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace de4reader {

namespace {

// A column whose dates the survey tells apart: under --dates auto or iso,
// and when --type asks for dates, times or auto.
bool LooksAtDates(const TypedOptions &options, const Field &field, ColumnKind kind) {
  if (field.type != ValueType::Text) return false;
  switch (kind) {
    case ColumnKind::Date:
    case ColumnKind::Time: return true;
    case ColumnKind::Auto: return MayHoldDates(field);
    case ColumnKind::AsFlags: return options.dateForm != DateForm::Stored && MayHoldDates(field);
    default: return false;
  }
}

bool IsStoredBytes(const Field &field) {
  return field.type == ValueType::Bytes8 || field.type == ValueType::Bytes4;
}

// A column of stored numbers whose form the survey weighs: under --numbers
// auto, and when --type asks for auto.
bool LooksAtNumbers(const TypedOptions &options, const Field &field, ColumnKind kind) {
  if (!IsStoredBytes(field)) return false;
  return kind == ColumnKind::Auto ||
         (kind == ColumnKind::AsFlags && options.numberForm == NumberForm::Auto);
}

}  // namespace

std::vector<SurveyOf> SurveyPlan(const TypedOptions &options, const std::vector<Field> &fields) {
  std::vector<SurveyOf> plan(fields.size(), SurveyOf::Nothing);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ColumnKind kind = options.KindOf(i);
    if (LooksAtDates(options, fields[i], kind))
      plan[i] = SurveyOf::Dates;
    else if (LooksAtNumbers(options, fields[i], kind))
      plan[i] = SurveyOf::Numbers;
  }
  return plan;
}

namespace {

// The texts the survey sees are as stored (the bytes, not converted): one
// with a byte beyond ASCII is no date nor time, as it has more than their
// 8 bytes once converted.  The code pages keep ASCII as it is; a text of
// the date shape that one would change (a yen sign for a backslash) is no
// date either way.
bool Ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool NeedsSurvey(const std::vector<SurveyOf> &plan) {
  return std::any_of(plan.begin(), plan.end(), [](SurveyOf of) { return of != SurveyOf::Nothing; });
}

ValueSurvey::ValueSurvey(std::vector<SurveyOf> plan, int centuryPivot)
    : plan_(std::move(plan)), centuryPivot_(centuryPivot) {}

void ValueSurvey::Begin(const DocumentInfo &info) {
  plan_.resize(info.fields.size(), SurveyOf::Nothing);
  dateSurveys_.assign(plan_.size(), DateColumnSurvey(centuryPivot_));
  numberSurveys_.assign(plan_.size(), std::nullopt);
  open_.clear();
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    if (plan_[i] == SurveyOf::Nothing) continue;
    if (plan_[i] == SurveyOf::Numbers)
      numberSurveys_[i].emplace(info.fields[i].type == ValueType::Bytes8 ? 8 : 4);
    open_.push_back(i);
  }
}

bool ValueSurvey::Record(const RecordView &record) {
  const ValueView *values = record.values.data();
  const std::size_t count = record.values.size();
  const auto offset = static_cast<uint64_t>(record.offset);
  for (std::size_t k = 0; k < open_.size();) {
    const std::size_t column = open_[k];
    bool closed = false;
    if (column < count && values[column].kind == ValueKind::Text &&
        plan_[column] == SurveyOf::Dates) {
      DateColumnSurvey &survey = dateSurveys_[column];
      const std::string_view text = values[column].text;
      survey.Observe(Ascii(text) ? text : std::string_view("not a date"), offset);
      // Texts of another shape: the rest of the column cannot make it dates.
      closed = survey.shape() == Shape::Text;
    } else if (column < count && values[column].kind == ValueKind::Bytes &&
               plan_[column] == SurveyOf::Numbers) {
      numberSurveys_[column]->Observe(values[column].bytes, offset);
    }
    if (closed) {
      open_[k] = open_.back();
      open_.pop_back();
      continue;
    }
    ++k;
  }
  // Once no column is open, the other records cannot change a finding.
  return !open_.empty();
}

std::vector<DateColumnFinding> ValueSurvey::dates() const {
  std::vector<DateColumnFinding> dates(plan_.size());
  for (std::size_t i = 0; i < plan_.size(); ++i)
    if (plan_[i] == SurveyOf::Dates) dates[i] = dateSurveys_[i].finding();
  return dates;
}

void ValueSurvey::Follow(const ValueSurvey &later) {
  for (std::size_t i = 0; i < plan_.size() && i < later.plan_.size(); ++i) {
    if (plan_[i] == SurveyOf::Dates) dateSurveys_[i].Follow(later.dateSurveys_[i]);
    if (numberSurveys_[i] && later.numberSurveys_[i])
      numberSurveys_[i]->Follow(*later.numberSurveys_[i]);
  }
  // A date column that turned to texts of another shape is looked at no
  // more.
  std::erase_if(open_, [this](std::size_t column) {
    return plan_[column] == SurveyOf::Dates && dateSurveys_[column].shape() == Shape::Text;
  });
}

std::vector<NumberFormFinding> ValueSurvey::numbers() const {
  std::vector<NumberFormFinding> numbers(plan_.size());
  for (std::size_t i = 0; i < plan_.size() && i < numberSurveys_.size(); ++i)
    if (numberSurveys_[i]) numbers[i] = numberSurveys_[i]->finding();
  return numbers;
}

void RunDateOrders::Before(std::size_t form, std::size_t (&decided)[3]) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (form != kUnordered) settled_.wait(lock, [&] { return settledUpTo_ >= form; });
  for (std::size_t i = 0; i < 3; ++i) decided[i] = decided_[i];
}

void RunDateOrders::Settle(std::size_t form, const std::size_t (&decided)[3]) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (form != kUnordered) {
      if (forms_.size() <= form) forms_.resize(form + 1, false);
      if (forms_[form]) return;
      forms_[form] = true;
      while (settledUpTo_ < forms_.size() && forms_[settledUpTo_]) ++settledUpTo_;
    }
    for (std::size_t i = 0; i < 3; ++i) decided_[i] += decided[i];
  }
  settled_.notify_all();
}

namespace {

const DateColumnFinding *FindingOf(const std::vector<DateColumnFinding> &dates,
                                   std::size_t column) {
  return column < dates.size() ? &dates[column] : nullptr;
}

// A date column of orders `fits` (one or several), read in one of them.
void ReadAsDates(ColumnReading &reading, const TypedOptions &options, DateOrders fits,
                 const std::size_t (&decided)[3]) {
  reading.as = ReadAs::Date;
  reading.dates.centuryPivot = options.dates.centuryPivot;
  reading.fits = fits;
  if (std::popcount(fits) == 1) {
    DateOrder only[3];
    OrdersIn(fits, only);
    reading.dates.order = only[0];
    return;
  }
  const DateOrderChoice choice = BreakDateTie(
      fits, options.dateOrderGiven ? &options.dates.order : nullptr, decided);
  reading.dates.order = choice.order;
  reading.tieBreak = choice.by;
}

// The form of `number` (NumberForm::Ieee, Mbf or Int64) for a column of
// `field`'s width; false when the form has none of it.
bool EncodingOf(NumberForm form, const Field &field, NumberEncoding *encoding) {
  const bool wide = field.type == ValueType::Bytes8;
  switch (form) {
    case NumberForm::Ieee:
      *encoding = wide ? NumberEncoding::IeeeDouble : NumberEncoding::IeeeSingle;
      return true;
    case NumberForm::Mbf:
      *encoding = wide ? NumberEncoding::MbfDouble : NumberEncoding::MbfSingle;
      return true;
    case NumberForm::Int64: *encoding = NumberEncoding::Int64; return wide;
    default: return false;
  }
}

NumberForm FormOfKind(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Ieee: return NumberForm::Ieee;
    case ColumnKind::Mbf: return NumberForm::Mbf;
    case ColumnKind::Int64: return NumberForm::Int64;
    case ColumnKind::Auto: return NumberForm::Auto;
    default: return NumberForm::Stored;
  }
}

void DecideNumbers(ColumnReading &reading, const TypedOptions &options, const Field &field,
                   ColumnKind kind, const NumberFormFinding *finding) {
  const NumberForm form = kind == ColumnKind::AsFlags ? options.numberForm : FormOfKind(kind);
  if (form == NumberForm::Stored) return;
  if (form != NumberForm::Auto) {
    reading.by = kind == ColumnKind::AsFlags ? Decided::ByFlags : Decided::ByType;
    if (EncodingOf(form, field, &reading.encoding)) reading.as = ReadAs::Number;
    return;
  }
  reading.by = Decided::BySurvey;
  if (finding == nullptr) return;  // no survey made: nothing to go by
  reading.numberFinding = *finding;
  switch (finding->verdict) {
    case NumberVerdict::Typed:
      reading.as = ReadAs::Number;
      reading.encoding = finding->encoding;
      break;
    case NumberVerdict::Zero: reading.as = ReadAs::Zero; break;
    case NumberVerdict::Stored: reading.keptAsStored = true; break;
  }
}

}  // namespace

std::vector<ColumnReading> DecideReadings(const TypedOptions &options,
                                          const std::vector<Field> &fields,
                                          const std::vector<DateColumnFinding> &dates,
                                          const std::vector<NumberFormFinding> &numbers,
                                          RunDateOrders *run, std::size_t form) {
  std::vector<ColumnReading> readings(fields.size());
  // The columns decided alone first: they break the ties of the others.
  std::size_t decidedHere[3] = {};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const DateColumnFinding *finding = FindingOf(dates, i);
    const ColumnKind kind = options.KindOf(i);
    const bool byValues = kind == ColumnKind::Auto ||
                          (kind == ColumnKind::AsFlags && options.dateForm == DateForm::Auto);
    if (finding != nullptr && finding->shape == Shape::Date &&
        finding->verdict == DateVerdict::One && byValues)
      ++decidedHere[static_cast<std::size_t>(finding->order)];
  }
  std::size_t decided[3] = {};
  if (run != nullptr) run->Before(form, decided);
  for (std::size_t i = 0; i < 3; ++i) decided[i] += decidedHere[i];

  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field &field = fields[i];
    ColumnReading &reading = readings[i];
    const ColumnKind kind = options.KindOf(i);
    const DateColumnFinding *finding = FindingOf(dates, i);
    if (finding != nullptr) reading.dateFinding = *finding;
    const Shape shape = finding != nullptr ? finding->shape : Shape::Unseen;
    if (field.type == ValueType::Bytes8 || field.type == ValueType::Bytes4) {
      if (kind == ColumnKind::Text) {
        reading.as = ReadAs::Text;
        reading.by = Decided::ByType;
      } else if (kind == ColumnKind::Stored) {
        reading.by = Decided::ByType;
      } else {
        const NumberFormFinding *number = i < numbers.size() ? &numbers[i] : nullptr;
        DecideNumbers(reading, options, field, kind, number);
      }
      continue;
    }
    switch (kind) {
      case ColumnKind::Text:
        if (field.type != ValueType::Text) reading.as = ReadAs::Text;
        reading.by = Decided::ByType;
        continue;
      case ColumnKind::Date: {
        reading.by = Decided::ByType;
        // --date-order when given; else the order the values fit (or the
        // tie broken), else month-first.
        const bool fitsSome = finding != nullptr && finding->shape == Shape::Date &&
                              (finding->verdict == DateVerdict::One ||
                               finding->verdict == DateVerdict::Several);
        if (options.dateOrderGiven || !fitsSome) {
          reading.as = ReadAs::Date;
          reading.dates = options.dates;
        } else {
          ReadAsDates(reading, options, finding->orders, decided);
        }
        continue;
      }
      case ColumnKind::Time:
        reading.as = ReadAs::Time;
        reading.by = Decided::ByType;
        continue;
      case ColumnKind::Stored: reading.by = Decided::ByType; continue;
      default: break;
    }
    const DateForm dateForm = kind == ColumnKind::Auto ? DateForm::Auto : options.dateForm;
    if (!MayHoldDates(field) || dateForm == DateForm::Stored) continue;
    if (dateForm == DateForm::Iso) {
      // Every column of dates in the order asked for, as the flags say.
      if (shape == Shape::Date) {
        reading.as = ReadAs::Date;
        reading.dates = options.dates;
        reading.by = Decided::ByFlags;
      } else if (shape == Shape::Time) {
        reading.as = ReadAs::Time;
        reading.by = Decided::ByFlags;
      }
      continue;
    }
    // --dates auto: a column of texts too is one the values told.
    reading.by = Decided::BySurvey;
    if (shape != Shape::Date && shape != Shape::Time) continue;
    if (finding->verdict == DateVerdict::None) {
      reading.keptAsStored = true;
      continue;
    }
    if (shape == Shape::Time) {
      reading.as = ReadAs::Time;
      continue;
    }
    // Blanks alone tell nothing: every order fits them.
    const DateOrders fits = finding->verdict == DateVerdict::NoEvidence ? kEveryDateOrder
                                                                        : finding->orders;
    ReadAsDates(reading, options, fits, decided);
  }
  if (run != nullptr) run->Settle(form, decidedHere);
  return readings;
}

}  // namespace de4reader
