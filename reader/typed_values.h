// What a stored value means, when the user says so: dates and times as
// ISO texts, stored number bytes as IEEE 754 floating point.  The filter
// hands over what is stored; these turn it into a typed value or say why
// it does not fit.  Nothing here allocates: results go into the caller's
// buffers, so a writer can call them once per value.
#ifndef DE4_CLI_TYPED_TYPED_VALUES_H
#define DE4_CLI_TYPED_TYPED_VALUES_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/named_values.h"
#include "reader/stored_numbers.h"

namespace de4reader {

// Outcome of one conversion.  A value of blanks is Missing (the user left
// the field empty); DoesNotFit is a value that is there but cannot be the
// type asked for, and is reported.
enum class Fit : uint8_t { Ok, Missing, DoesNotFit };

// ---------------------------------------------------------------------------
// Dates and times.  The filter gives both as 8 characters: two, a separator
// ("/" for a date, ":" for a time), two, the separator, two.

enum class DateOrder : uint8_t { Mdy, Dmy, Ymd };

// The orders by their names, as users give them.
inline constexpr de4reader::Named<DateOrder> kDateOrders[] = {
    {DateOrder::Mdy, "mdy"}, {DateOrder::Dmy, "dmy"}, {DateOrder::Ymd, "ymd"}};

// How dates and times come out (--dates): ISO dates in the order each
// column's values tell (and checked times), ISO dates in the order asked
// for, or the stored texts.
enum class DateForm : uint8_t { Auto, Iso, Stored };
inline constexpr de4reader::Named<DateForm> kDateForms[] = {
    {DateForm::Auto, "auto"}, {DateForm::Iso, "iso"}, {DateForm::Stored, "stored"}};
// How stored number bytes come out (--numbers): read in the one form each
// column's values fit (number_form_survey.h), as their hex digits (hex is
// today's name of stored), or read in one form for every column: IEEE 754,
// Microsoft Binary Format (of the width of each column), or a 64-bit
// integer (8-byte columns only; 4-byte ones stay as stored).
enum class NumberForm : uint8_t { Auto, Stored, Ieee, Mbf, Int64 };
inline constexpr de4reader::Named<NumberForm> kNumberForms[] = {
    {NumberForm::Auto, "auto"}, {NumberForm::Stored, "stored"}, {NumberForm::Stored, "hex"},
    {NumberForm::Ieee, "ieee"}, {NumberForm::Mbf, "mbf"},       {NumberForm::Int64, "int64"}};

// Two-digit years below the pivot are 20NN, the others 19NN.  0 makes
// every year 19NN, kMaxCenturyPivot every year 20NN.
inline constexpr int kDefaultCenturyPivot = 30;
inline constexpr int kMaxCenturyPivot = 100;

struct DateSettings {
  DateOrder order = DateOrder::Mdy;
  int centuryPivot = kDefaultCenturyPivot;  // 0 to kMaxCenturyPivot
};

// A name of kDateOrders; false for anything else (`order` left as it was).
[[nodiscard]] bool ParseDateOrder(std::string_view name, DateOrder *order);
// The order's name in kDateOrders.
const char *DateOrderName(DateOrder order);

inline constexpr std::size_t kDateTimeTextLength = 8;  // "ab/cd/ef"
inline constexpr char kDateSeparator = '/';
inline constexpr char kTimeSeparator = ':';

// The filter's date (or time) texts: eight characters with the separator
// after the second and the fifth.
inline bool HasShape(std::string_view text, char separator) {
  return text.size() == kDateTimeTextLength && text[2] == separator && text[5] == separator;
}
inline constexpr std::size_t kIsoDateLength = 10;  // "YYYY-MM-DD"

// Ok: `iso` holds the calendar date (no terminating 0).  Missing: the text
// holds nothing but blanks and separators.  DoesNotFit: anything else that
// is not a real day of the calendar (letters, month 13, February 30).
Fit DateToIso(std::string_view text, const DateSettings &settings, char (&iso)[kIsoDateLength]);

// Ok when `text` is a time of day HH:MM:SS (00:00:00 to 23:59:59), which
// is then its own ISO form; Missing and DoesNotFit as for dates.
Fit CheckTime(std::string_view text);

// Whether a column holds dates, times or other texts.  The field list does
// not tell a date field from a text field of the same width, so a column
// is typed only when every value in it has the shape the filter gives
// dates (or times): the writer looks at all of them before it starts.
enum class Shape : uint8_t { Unseen, Date, Time, Text };

class ColumnShape {
 public:
  // Null values say nothing about the column and are not observed; empty
  // texts are passed over.  Inline: it sees every value of the columns
  // that may hold dates.
  void Observe(std::string_view text) {
    // A text field hands over a blank value as the empty text: it tells
    // nothing about the column, and a date column reads it as missing.
    if (shape_ == Shape::Text || text.empty()) return;
    const Shape seen = HasShape(text, kDateSeparator)   ? Shape::Date
                       : HasShape(text, kTimeSeparator) ? Shape::Time
                                                        : Shape::Text;
    if (shape_ == Shape::Unseen)
      shape_ = seen;
    else if (shape_ != seen)
      shape_ = Shape::Text;
  }
  // Unseen when no value was observed.
  Shape shape() const { return shape_; }

 private:
  Shape shape_ = Shape::Unseen;
};

// ---------------------------------------------------------------------------
// Numbers from stored bytes: 8 bytes are a little-endian IEEE 754 double,
// 4 a single-precision float.

// The values a target can hold besides the finite ones.
struct NonFinite {
  bool nan;
  bool infinity;
};
// PostgreSQL takes 'NaN' and 'Infinity' in double precision and real;
// SQLite holds infinities but turns NaN into NULL; JSON has neither.  Text
// outputs write all of them.
inline constexpr NonFinite kTextTarget{true, true};
inline constexpr NonFinite kPostgresTarget{true, true};
inline constexpr NonFinite kSqliteTarget{false, true};
inline constexpr NonFinite kJsonTarget{false, false};

// Room for the longest shortest form of a double ("-2.2250738585072014e-308")
// and for "-Infinity".
inline constexpr std::size_t kNumberTextCapacity = 32;

struct IeeeNumber {
  double value = 0;  // a float's value is the double of its shortest text
  char text[kNumberTextCapacity] = {};
  uint8_t length = 0;   // of `text`: the shortest form that reads back to
                        // the same value; NaN, Infinity, -Infinity otherwise
  bool single = false;  // read from 4 bytes

  std::string_view view() const { return {text, length}; }
  bool finite() const;
};

// `count` is 8 or 4; any other count does not fit.  The result is Ok or
// DoesNotFit (a non-finite value the target cannot hold); `number` is
// filled in either case when `count` is right.
Fit DecodeIeee(const uint8_t *bytes, std::size_t count, NonFinite target, IeeeNumber *number);

// The same for the forms of stored_numbers.h: `count` must be the form's
// width.  A 4-byte form's value is the double of its shortest text, as
// with DecodeIeee; a 64-bit integer's text is its decimal digits, its
// value the nearest double.
Fit DecodeStoredNumber(NumberEncoding encoding, const uint8_t *bytes, std::size_t count,
                       NonFinite target, IeeeNumber *number);

}  // namespace de4reader

#endif
