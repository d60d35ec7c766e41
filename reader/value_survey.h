// The survey: one read over the records that will be written (the same
// columns, limit and damaged records passed over), made before the first
// of them reaches a writer, that looks at every value of the columns whose
// type only the values can tell, and then the reading decided for each
// column from what it saw and what the user asked for.
//
// A text field of 8 characters may hold dates or times (MayHoldDates): the
// date order survey (date_order_survey.h) finds its shape and the orders
// its dates fit.  The reading takes the one order that fits; a tie goes to
// --date-order, else to the order most other date columns of the run were
// decided in, else to month-first; a column that fits no order stays as
// stored.  A field of 8 or 4 stored bytes: the number form survey
// (number_form_survey.h) weighs every form of its width, and the column is
// read in the one form all its values make sense in, as the number 0 when
// every value reads 0 in every form, else as stored.
#ifndef DE4_READER_VALUE_SURVEY_H
#define DE4_READER_VALUE_SURVEY_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "reader/column_readings.h"
#include "reader/date_order_survey.h"
#include "reader/number_form_survey.h"
#include "reader/records.h"
#include "reader/typed_records.h"

namespace de4reader {

// What is looked at in one column.
enum class SurveyOf : uint8_t { Nothing, Dates, Numbers };

// Per column: what the survey must look at for `options` (whose
// columnKinds are by column too).
std::vector<SurveyOf> SurveyPlan(const TypedOptions &options, const std::vector<Field> &fields);
// Whether the plan looks at any column.
bool NeedsSurvey(const std::vector<SurveyOf> &plan);

// The first pass.  Begin takes the fields as the columns deliver them, and
// Record the texts as stored (a reader with the raw encoding).
class ValueSurvey : public RecordSink {
 public:
  ValueSurvey(std::vector<SurveyOf> plan, int centuryPivot);

  void Begin(const DocumentInfo &info) override;
  bool Record(const RecordView &record) override;
  void End(const ReadOutcome &) override {}

  // Per column; the findings of the columns not looked at are empty.
  std::vector<DateColumnFinding> dates() const;
  std::vector<NumberFormFinding> numbers() const;

  // Goes on with what `later` saw, as if its records came after this
  // survey's: the records read in parts, one after the other, each by a
  // survey of the same plan.
  void Follow(const ValueSurvey &later);

 private:
  std::vector<SurveyOf> plan_;
  int centuryPivot_;
  std::vector<DateColumnSurvey> dateSurveys_;
  std::vector<std::optional<NumberFormSurvey>> numberSurveys_;
  // The columns still looked at: a date column until it holds texts of
  // another shape, every number column (a form's count of the values that
  // make no sense in it is told, and is the same however the records are
  // read).
  std::vector<std::size_t> open_;
};

// The date orders decided alone (one order fitting) in the forms of one
// run, so that a form whose dates fit several takes the one the others
// were written in.  A form takes those of the forms before it in the run:
// when forms are read at once, it waits until each of them has settled,
// so that the run decides as one form after the other does.
class RunDateOrders {
 public:
  // A form outside the run's order: it takes what has settled so far.
  static constexpr std::size_t kUnordered = SIZE_MAX;

  // The orders of forms [0, form) once all of them have settled.
  void Before(std::size_t form, std::size_t (&decided)[3]);
  // The form's own orders; a form settles once (a later call adds nothing).
  // Every form of the run must settle, with nothing when it decided none.
  void Settle(std::size_t form, const std::size_t (&decided)[3]);

 private:
  std::mutex mutex_;
  std::condition_variable settled_;
  std::vector<bool> forms_;      // by form: settled
  std::size_t settledUpTo_ = 0;  // forms [0, settledUpTo_) have all settled
  std::size_t decided_[3] = {};
};

// The reading of every column from the survey (`dates` and `numbers` by
// column, as ValueSurvey gives them, or empty when none was made).  `run` (may be
// null) gives the orders decided in the run's forms before `form` and is
// told those decided here (the form settles).
std::vector<ColumnReading> DecideReadings(
    const TypedOptions &options, const std::vector<Field> &fields,
    const std::vector<DateColumnFinding> &dates, const std::vector<NumberFormFinding> &numbers,
    RunDateOrders *run, std::size_t form = RunDateOrders::kUnordered);

}  // namespace de4reader

#endif
