/*
 * Converts date and time texts and stored number bytes into typed results, with a verdict for the
 * caller. A text goes through the blank test, the shape test, its digits and then the calendar or
 * clock limits, and the first failure ends it. Number bytes become a double and its text, and the
 * verdict comes last, from what the target can hold. No state outlives a call.
 */
#include "reader/typed_values.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "reader/stored_numbers.h"

namespace de4reader {

namespace {

// Nothing but blanks and the separator: a value the user left empty.
bool IsBlank(std::string_view text, char separator) {
  for (char c : text)
    if (c != ' ' && c != separator) return false;
  return true;
}

// The two digits at `at`, or -1.
int TwoDigits(std::string_view text, std::size_t at) {
  // Reads two characters unchecked, so the caller must have tested the length first; the eight
  // characters of HasShape cover the offsets 0, 3 and 6. A blank is no digit: " 7" gives -1.
  const char high = text[at];
  const char low = text[at + 1];
  if (high < '0' || high > '9' || low < '0' || low > '9') return -1;
  return (high - '0') * 10 + (low - '0');
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12 here, as it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

void PutDigits(char *out, int value, int digits) {
  // Fills from the last digit backwards, so a short value gets leading zeros: 7 in two digits is
  // 07.
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

template <typename Float>
void WriteShortest(Float value, IeeeNumber *number) {
  const char *text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-Infinity" : "Infinity";
  } else {
    // The shortest form for the value's own precision, so that a float
    // reads 0.1 rather than 0.10000000149011612.
    auto result = std::to_chars(number->text, number->text + kNumberTextCapacity, value);
    number->length = static_cast<uint8_t>(result.ptr - number->text);
    return;
  }
  number->length = static_cast<uint8_t>(std::strlen(text));
  std::memcpy(number->text, text, number->length);
}

}  // namespace

bool ParseDateOrder(std::string_view name, DateOrder *order) {
  return de4reader::ParseNamed(kDateOrders, name, order);
}

const char *DateOrderName(DateOrder order) {
  const char *name = de4reader::NameIn(kDateOrders, order);
  return name != nullptr ? name : "?";
}

Fit DateToIso(std::string_view text, const DateSettings &settings, char (&iso)[kIsoDateLength]) {
  // Comes before the shape test, so that an empty text is Missing rather than DoesNotFit.
  if (IsBlank(text, kDateSeparator)) return Fit::Missing;
  if (!HasShape(text, kDateSeparator)) return Fit::DoesNotFit;
  const int first = TwoDigits(text, 0);
  const int second = TwoDigits(text, 3);
  const int third = TwoDigits(text, 6);
  if (first < 0 || second < 0 || third < 0) return Fit::DoesNotFit;

  int yy = third, month = first, day = second;
  switch (settings.order) {
    case DateOrder::Mdy: break;
    case DateOrder::Dmy:
      month = second;
      day = first;
      break;
    case DateOrder::Ymd:
      yy = first;
      month = second;
      day = third;
      break;
  }
  // With a pivot of 30, 29 becomes 2029 and 30 becomes 1930.
  const int year = yy < settings.centuryPivot ? 2000 + yy : 1900 + yy;
  // The month is tested before DaysInMonth uses it. The century matters too: 02/29/00 is a real
  // day in 2000, but with a pivot of 0 it falls in 1900, which is no leap year, and does not fit.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return Fit::DoesNotFit;

  PutDigits(iso, year, 4);
  iso[4] = '-';
  PutDigits(iso + 5, month, 2);
  iso[7] = '-';
  PutDigits(iso + 8, day, 2);
  return Fit::Ok;
}

Fit CheckTime(std::string_view text) {
  if (IsBlank(text, kTimeSeparator)) return Fit::Missing;
  if (!HasShape(text, kTimeSeparator)) return Fit::DoesNotFit;
  const int hour = TwoDigits(text, 0);
  const int minute = TwoDigits(text, 3);
  const int second = TwoDigits(text, 6);
  // The -1 of TwoDigits fails the same tests as a number out of range.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    return Fit::DoesNotFit;
  return Fit::Ok;
}

namespace {

// The float's own value widened would show its binary tail in every
// target that holds doubles; its shortest text is what the user sees.
void WriteSingle(float value, IeeeNumber *number) {
  number->single = true;
  WriteShortest(value, number);
  // Reading the text back turns a float 0.1 into the double nearest to 0.1. NaN and the infinities
  // are widened directly.
  if (std::isfinite(value))
    std::from_chars(number->text, number->text + number->length, number->value);
  else
    number->value = static_cast<double>(value);
}

Fit ForTarget(const IeeeNumber &number, NonFinite target) {
  if (std::isnan(number.value)) return target.nan ? Fit::Ok : Fit::DoesNotFit;
  if (std::isinf(number.value)) return target.infinity ? Fit::Ok : Fit::DoesNotFit;
  return Fit::Ok;
}

}  // namespace

Fit DecodeStoredNumber(NumberEncoding encoding, const uint8_t *bytes, std::size_t count,
                       NonFinite target, IeeeNumber *number) {
  *number = IeeeNumber{};
  // Tested before any byte is read; a wrong width leaves the number in its reset state.
  if (count != EncodingWidth(encoding)) return Fit::DoesNotFit;
  switch (encoding) {
    case NumberEncoding::IeeeDouble:
    // DecodeIeee applies the target itself, so this case skips the check at the end.
    case NumberEncoding::IeeeSingle: return DecodeIeee(bytes, count, target, number);
    case NumberEncoding::MbfDouble:
      number->value = MbfValue(bytes, 8);
      WriteShortest(number->value, number);
      break;
    case NumberEncoding::MbfSingle:
      // 24 bits of mantissa: a float holds it exactly.
      WriteSingle(static_cast<float>(MbfValue(bytes, 4)), number);
      break;
    case NumberEncoding::Int64: {
      const int64_t value = Int64Value(bytes);
      number->value = static_cast<double>(value);
      // Written from the integer, as a double rounds beyond 2^53: 9007199254740993 keeps its
      // digits in the text while the value becomes 9007199254740992.
      auto result = std::to_chars(number->text, number->text + kNumberTextCapacity, value);
      number->length = static_cast<uint8_t>(result.ptr - number->text);
      break;
    }
  }
  return ForTarget(*number, target);
}

bool IeeeNumber::finite() const { return std::isfinite(value); }

Fit DecodeIeee(const uint8_t *bytes, std::size_t count, NonFinite target, IeeeNumber *number) {
  *number = IeeeNumber{};
  if (count == 8) {
    const double value = IeeeDoubleValue(bytes);
    number->value = value;
    WriteShortest(value, number);
  } else if (count == 4) {
    WriteSingle(IeeeSingleValue(bytes), number);
  } else {
    return Fit::DoesNotFit;
  }
  return ForTarget(*number, target);
}

}  // namespace de4reader
