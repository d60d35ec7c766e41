#include "reader/number_form_survey.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace de4reader {

namespace {

constexpr double kPowersOfTen[kPlausibleDecimals + 1] = {1, 10, 100, 1000, 10000};
constexpr double kSmallestDecimal = 1 / kPowersOfTen[kPlausibleDecimals];
// The MBF exponent bytes of magnitudes from kSmallestDecimal / 2 (2^-15
// and a bit) to kPlausibleMagnitude (below 2^40).
constexpr int kMbfExponents[2] = {129 - 15, 128 + 40};

// Bits of mantissa, the leading one included, of the forms that have one.
int Precision(NumberEncoding encoding) {
  switch (encoding) {
    case NumberEncoding::IeeeSingle:
    case NumberEncoding::MbfSingle: return 24;
    case NumberEncoding::MbfDouble: return 56;
    default: return 53;
  }
}

// 2^exponent for the exponents of normal doubles.
double PowerOfTwo(int exponent) {
  return std::bit_cast<double>(static_cast<uint64_t>(exponent + 1023) << 52);
}

// The exponent of a normal double: 2^e <= |value| < 2^(e+1).
int BinaryExponent(double value) {
  return static_cast<int>((std::bit_cast<uint64_t>(value) >> 52) & 0x7ff) - 1023;
}

// Whether `units`, less its trailing zeros, has at most `digits` digits.
bool FewDigits(int64_t units, int digits) {
  static constexpr int64_t kLimits[] = {
      1,        10,        100,        1000,        10000,        100000,       1000000,
      10000000, 100000000, 1000000000, 10000000000, 100000000000, 1000000000000};
  const int64_t limit = kLimits[digits];
  if (units < limit) return true;  // the common case, without a division
  while (units % 10 == 0) units /= 10;
  return units < limit;
}

bool AllZero(const uint8_t *bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// `magnitude` is finite, above 0 and below kPlausibleMagnitude.
Reading JudgeMagnitude(double magnitude, NumberEncoding encoding) {
  // How far the value may lie from the decimal it stands for, in the
  // decimal's own units: half a unit in the last place of a 4-byte form
  // (the nearest it has), four of a double's in an 8-byte one (an MBF
  // value has already lost 3 bits on its way to a double).
  const int precision = Precision(encoding);
  const int exponent = BinaryExponent(magnitude);
  const double slack = precision < 53 ? PowerOfTwo(exponent - precision)
                                      : PowerOfTwo(exponent - 50);
  // A decimal of fewer places is one of kPlausibleDecimals places too, so
  // one look at that many tells most values that are none.  Its tolerance
  // is a little wider, for the roundings of two products.  Where it is
  // below half a unit, only one decimal is near: its digits, less the
  // trailing zeros, are the decimal of the fewest places.
  const double most = magnitude * kPowersOfTen[kPlausibleDecimals];
  const double mostTolerance = slack * kPowersOfTen[kPlausibleDecimals] + most * 0x1p-50;
  const auto nearest = static_cast<int64_t>(most + 0.5);
  if (std::fabs(most - static_cast<double>(nearest)) > mostTolerance) return Reading::Implausible;
  if (mostTolerance < 0.5)
    return FewDigits(nearest, SignificantDigitsFor(encoding)) ? Reading::Plausible
                                                              : Reading::Implausible;
  // The value is too coarse for so many places: several decimals are near.
  // The fewest places first: the first decimal found near enough is the
  // one with the fewest digits.
  for (int places = 0; places <= kPlausibleDecimals; ++places) {
    const double scaled = magnitude * kPowersOfTen[places];
    // Below 10^16: a signed conversion holds it, and is the quick one.
    const auto units = static_cast<int64_t>(scaled + 0.5);
    if (units == 0) continue;
    // Beside the slack, the rounding of the product itself.
    const double tolerance = slack * kPowersOfTen[places] + scaled * 0x1p-52;
    if (std::fabs(scaled - static_cast<double>(units)) > tolerance) continue;
    return FewDigits(units, SignificantDigitsFor(encoding)) ? Reading::Plausible
                                                            : Reading::Implausible;
  }
  return Reading::Implausible;
}

}  // namespace

Reading JudgeStoredNumber(NumberEncoding encoding, const uint8_t *bytes) {
  if (encoding == NumberEncoding::Int64) {
    const int64_t value = Int64Value(bytes);
    if (value == 0) return Reading::Zero;
    constexpr auto kLimit = static_cast<int64_t>(kPlausibleMagnitude);
    return value > -kLimit && value < kLimit ? Reading::Plausible : Reading::Implausible;
  }
  const bool mbf = encoding == NumberEncoding::MbfDouble || encoding == NumberEncoding::MbfSingle;
  if (mbf) {
    // The exponent byte alone puts the magnitude in [2^(e-129), 2^(e-128)):
    // most bytes of other forms are told without reading the rest.
    const int exponent = bytes[EncodingWidth(encoding) - 1];
    if (exponent != 0 && (exponent < kMbfExponents[0] || exponent > kMbfExponents[1]))
      return Reading::Implausible;
  }
  const double value = EncodedValue(encoding, bytes);
  if (value == 0) {
    // IEEE reads 0 only from a 0 (or -0) as written; MBF's exponent byte
    // of 0 makes any mantissa 0, but a program writes its zero whole.
    return !mbf || AllZero(bytes, EncodingWidth(encoding) - 1) ? Reading::Zero
                                                               : Reading::Implausible;
  }
  const double magnitude = std::fabs(value);
  // NaN fails this as well.  Below half the smallest decimal, no decimal
  // is near.  One branch for both ends: another form's bytes read as far
  // too large or far too small by turns.
  const bool inRange = (magnitude < kPlausibleMagnitude) & (magnitude >= kSmallestDecimal / 2);
  if (!inRange) return Reading::Implausible;
  return JudgeMagnitude(magnitude, encoding);
}

NumberFormSurvey::NumberFormSurvey(std::size_t width) : width_(width) {
  const EncodingsOfWidth encodings = EncodingsFor(width);
  forms_ = encodings.count;
  for (std::size_t i = 0; i < forms_; ++i) tallies_[i].encoding = encodings.encodings[i];
}

void NumberFormSurvey::Observe(std::span<const uint8_t> bytes, uint64_t record) {
  const bool rightWidth = bytes.size() == width_;
  for (std::size_t i = 0; i < forms_; ++i) {
    EncodingTally &tally = tallies_[i];
    const Reading reading = rightWidth ? JudgeStoredNumber(tally.encoding, bytes.data())
                                       : Reading::Implausible;
    if (reading == Reading::Plausible) {
      ++tally.plausible;
    } else if (reading == Reading::Zero) {
      ++tally.zeros;
    } else {
      if (tally.implausible == 0) tally.firstImplausibleRecord = record;
      ++tally.implausible;
    }
  }
}

void NumberFormSurvey::Follow(const NumberFormSurvey &later) {
  for (std::size_t i = 0; i < forms_ && i < later.forms_; ++i) {
    EncodingTally &tally = tallies_[i];
    const EncodingTally &more = later.tallies_[i];
    if (tally.implausible == 0) tally.firstImplausibleRecord = more.firstImplausibleRecord;
    tally.plausible += more.plausible;
    tally.zeros += more.zeros;
    tally.implausible += more.implausible;
  }
}

NumberFormFinding NumberFormSurvey::finding() const {
  NumberFormFinding finding;
  finding.tallyCount = forms_;
  std::size_t fitting = 0;
  bool anyNonZero = false;
  for (std::size_t i = 0; i < forms_; ++i) {
    const EncodingTally &tally = tallies_[i];
    finding.tallies[i] = tally;
    if (tally.plausible > 0 || tally.implausible > 0) anyNonZero = true;
    if (tally.fits()) finding.close[fitting++] = tally.encoding;
  }
  if (!anyNonZero) {
    finding.verdict = NumberVerdict::Zero;
  } else if (fitting == 1) {
    finding.verdict = NumberVerdict::Typed;
    finding.encoding = finding.close[0];
  } else {
    finding.verdict = NumberVerdict::Stored;
    if (fitting > 1) {
      finding.closeCount = fitting;
    } else {
      EncodingTally near[3];
      std::size_t count = 0;
      for (std::size_t i = 0; i < forms_; ++i)
        if (tallies_[i].plausible > tallies_[i].implausible) near[count++] = tallies_[i];
      std::stable_sort(near, near + count, [](const EncodingTally &a, const EncodingTally &b) {
        return a.implausible < b.implausible;
      });
      for (std::size_t i = 0; i < count; ++i) finding.close[i] = near[i].encoding;
      finding.closeCount = count;
    }
  }
  return finding;
}

}  // namespace de4reader
