// In which order a column's dates were written, told from its values: the
// file gives a date as three pairs of digits and nothing says which is the
// day.  Every order (kDateOrders) starts as possible and each value rules
// out those in which it is no day of the calendar: a first pair above 12
// is no month, so not month-first; a second pair above 12 not day-first; a
// pair above 31 can only be the year.  A column of times is checked as
// HH:MM:SS.  One extra pass over every value: Observe allocates nothing.
#ifndef DE4_READER_DATE_ORDER_SURVEY_H
#define DE4_READER_DATE_ORDER_SURVEY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/typed_values.h"

namespace de4reader {

// A set of date orders, one bit each.
using DateOrders = uint8_t;
constexpr DateOrders OrderBit(DateOrder order) {
  return static_cast<DateOrders>(1u << static_cast<unsigned>(order));
}
inline constexpr DateOrders kEveryDateOrder = OrderBit(DateOrder::Mdy) | OrderBit(DateOrder::Dmy) |
                                              OrderBit(DateOrder::Ymd);
// The orders of the set, in kDateOrders order; the count is the result.
std::size_t OrdersIn(DateOrders orders, DateOrder (&out)[3]);

enum class DateVerdict : uint8_t {
  NoEvidence,  // no value that is there: nothing but missing or blank ones
  One,         // dates: every value fits this one order; times: all are times
  Several,     // every value fits each of these orders (BreakDateTie)
  None,        // no order fits every value (or a time is none)
};

// A value as the filter gave it (its first 8 characters), kept without
// allocating.
struct KeptValue {
  char text[kDateTimeTextLength] = {};
  uint8_t length = 0;
  uint64_t record = 0;  // as the caller numbers them
  std::string_view view() const { return {text, length}; }
};

struct DateColumnFinding {
  // Date or Time when every value has that shape; Text when they mix or
  // some are other texts; Unseen when no value was observed.
  Shape shape = Shape::Unseen;
  DateVerdict verdict = DateVerdict::NoEvidence;
  DateOrders orders = 0;             // dates, One and Several: the orders that fit
  DateOrder order = DateOrder::Mdy;  // dates, One: the order
  uint64_t values = 0;               // values that told something: not missing, not blank
  // None: the first value after which no order was left (for times, the
  // first that is no time of day; for Text, the first of another shape).
  KeptValue misfit;
};

class DateColumnSurvey {
 public:
  // The century pivot decides the two-digit years, and so the leap days.
  explicit DateColumnSurvey(int centuryPivot = kDefaultCenturyPivot)
      : centuryPivot_(centuryPivot) {}

  // One value that is there (null values are not observed; an empty text,
  // as a text field gives a blank, is passed over, and so is a date of
  // blanks); `record` is kept with the first misfit.
  void Observe(std::string_view text, uint64_t record);

  DateColumnFinding finding() const;
  // The shape so far: Text once a value of another shape was seen.
  Shape shape() const { return shape_.shape(); }

  // Goes on with the values `later` observed, as if they came after this
  // survey's own: a column surveyed in parts, one after the other.
  void Follow(const DateColumnSurvey &later);

 private:
  void KeepMisfit(std::string_view text, uint64_t record);
  void Look(std::string_view text, uint64_t record);

  // The values that changed what the survey knows (the first one, and
  // each after which the shape, the orders left or the times changed):
  // those are all that can change it for a survey that has seen earlier
  // values, because what that one knows is no more than what this one
  // does.  At most one per change, and each of them happens once.
  struct Turn {
    std::string text;
    uint64_t record = 0;
  };
  std::vector<Turn> turns_;

  int centuryPivot_;
  ColumnShape shape_;
  DateOrders orders_ = kEveryDateOrder;
  bool timeMisfit_ = false;
  bool misfitKept_ = false;
  uint64_t values_ = 0;
  KeptValue misfit_;
};

// How a tie was broken.
enum class TieBreak : uint8_t {
  Asked,         // the order the user gave (--date-order)
  OtherColumns,  // the order most of the run's other date columns have
  Default,       // month-first, or the first of the tie in kDateOrders
};
struct DateOrderChoice {
  DateOrder order = DateOrder::Mdy;
  TieBreak by = TieBreak::Default;
};

// The order of a column that fits all of `orders` (more than one): the one
// asked for (null: none given) when it is among them; else the one that
// most of the run's other date columns were decided in alone
// (`decidedColumns`, a count by DateOrder), one of the tie; else
// month-first when it is one of them, else the first of the tie.
DateOrderChoice BreakDateTie(DateOrders orders, const DateOrder *asked,
                             const std::size_t (&decidedColumns)[3]);

}  // namespace de4reader

#endif
