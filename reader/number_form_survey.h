// Which form a column of stored number bytes was written in, told from
// its values alone: the file says only that a field holds 8 (or 4) bytes.
// Each value is read in every form of its width (stored_numbers.h) and
// judged plausible or not in each; a column is typed in a form only when
// every value makes sense in that form and the column makes sense in no
// other.  One extra pass over every value: Observe allocates nothing and
// costs a few conversions.
#ifndef DE4_READER_NUMBER_FORM_SURVEY_H
#define DE4_READER_NUMBER_FORM_SURVEY_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/stored_numbers.h"

namespace de4reader {

// What one value says about one form.
enum class Reading : uint8_t {
  Zero,         // reads 0 as the form writes 0: no evidence either way
  Plausible,    // a number such as a user keeps in a number field
  Implausible,  // not a number anyone stored: the value rules the form out
};

// Plausible: finite, below 10^12 in magnitude, and a decimal of at most 4
// places (so at least 0.0001) that the form stores as these bytes, with at
// most SignificantDigitsFor(form) digits from its first to its last that
// is not 0: what prices, quantities, rates and measures are.  A 4-byte
// form holds 6 such digits for sure (a float's guarantee), an 8-byte one
// 12 here; a larger count is what the bytes of something else spell.  A
// 4-byte value must be the nearest the form has to the decimal; an 8-byte
// one may be a few units of its last place away, as a sum or a product
// stored is.  The integer form holds any whole number below 10^12.  Zero
// is a Zero only as the form writes it: all bytes 0 (IEEE's -0 too); an
// MBF exponent of 0 under other bytes reads 0 but is no zero a program
// wrote.
//
// The forms of one width place the same magnitudes at different bytes:
// for these magnitudes the last byte is 63-66 or 191-194 in an IEEE
// double, 115-168 in MBF, 0 or 255 in an integer (a single: 56-83 or
// 184-211 against MBF's 115-168).  So no value is plausible in two forms,
// and (as only the bytes of IEEE's -0, MBF's 0.5, read as 0 in one form
// and plausibly in another) no column fits two.
inline constexpr double kPlausibleMagnitude = 1e12;
inline constexpr int kPlausibleDecimals = 4;
constexpr int SignificantDigitsFor(NumberEncoding encoding) {
  return EncodingWidth(encoding) == 4 ? 6 : 12;
}

// `bytes` holds EncodingWidth(encoding) bytes.
Reading JudgeStoredNumber(NumberEncoding encoding, const uint8_t *bytes);

enum class NumberVerdict : uint8_t {
  Zero,    // every value reads 0 (or is missing) in every form: the number 0
  Typed,   // one form fits: read the column in it
  Stored,  // no form fits, or more than one: keep the bytes as stored
};

// How one form fared over the column.
struct EncodingTally {
  NumberEncoding encoding = NumberEncoding::IeeeDouble;
  uint64_t plausible = 0;
  uint64_t zeros = 0;
  uint64_t implausible = 0;
  // The record (as the caller numbers them) of the first implausible value.
  uint64_t firstImplausibleRecord = 0;

  // Every value makes sense in the form, and at least one says so.
  bool fits() const { return implausible == 0 && plausible > 0; }
};

struct NumberFormFinding {
  NumberVerdict verdict = NumberVerdict::Zero;
  NumberEncoding encoding = NumberEncoding::IeeeDouble;  // with Typed
  // With Stored, the forms that came close: all that fit when more than
  // one does; otherwise those in which most values that are not 0 made
  // sense, the fewest misfits first.
  NumberEncoding close[3] = {};
  std::size_t closeCount = 0;
  // Every form of the width, in EncodingsFor's order.
  EncodingTally tallies[3] = {};
  std::size_t tallyCount = 0;
};

class NumberFormSurvey {
 public:
  // `width`: the stored bytes of the column's values, 8 or 4.
  explicit NumberFormSurvey(std::size_t width);

  // One value that is there (a missing value is no evidence and is not
  // observed); `record` is kept for the first misfit of each form.  A value
  // of another width than the column's fits no form.
  void Observe(std::span<const uint8_t> bytes, uint64_t record);

  NumberFormFinding finding() const;

  // Adds the values `later` observed, as if they came after this survey's
  // own: a column surveyed in parts, one after the other.
  void Follow(const NumberFormSurvey &later);

 private:
  std::size_t width_;
  std::size_t forms_ = 0;
  EncodingTally tallies_[3] = {};
};

}  // namespace de4reader

#endif
