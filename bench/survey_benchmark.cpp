// What the survey of a column costs per value: the number form survey on
// 8- and 4-byte columns (numbers in their form, and random bytes, which
// every form turns down only after trying each number of places), and the
// date order survey on dates of one order, dates that fit every order
// (each value is read three times), dates already left with no order,
// and times.  The values are made once and observed again and again, as
// a pass over the records hands them over.
//
// Run: build/release/bench/survey_benchmark
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reader/date_order_survey.h"
#include "reader/number_form_survey.h"

using namespace de4reader;

namespace {

constexpr std::size_t kValues = 4096;

enum class NumberColumn {
  IeeeDoublePrices,
  MbfDoublePrices,
  Int64Counts,
  IeeeSinglePrices,
  MbfSinglePrices,
  Random8,
  Random4
};
const char *const kNumberColumnNames[] = {
    "IEEE double prices", "MBF double prices", "64-bit integer counts", "IEEE single prices",
    "MBF single prices",  "random 8 bytes",    "random 4 bytes"};

void Put(uint64_t word, std::size_t width, uint8_t *out) {
  for (std::size_t i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(word >> (8 * i));
}

// An MBF value from a double, truncated: enough for a benchmark's values,
// which need only be plausible in the form.
uint64_t MbfFromDouble(double value, std::size_t width) {
  if (value == 0) return 0;
  const auto bits = std::bit_cast<uint64_t>(value);
  const uint64_t exponent = ((bits >> 52) & 0x7ff) - 1023 + 129;
  const uint64_t sign = bits >> 63;
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (width == 8) return exponent << 56 | sign << 55 | fraction << 3;
  return exponent << 24 | sign << 23 | fraction >> 29;
}

std::vector<uint8_t> NumberValues(NumberColumn column, std::size_t *width) {
  const bool narrow = column == NumberColumn::IeeeSinglePrices ||
                      column == NumberColumn::MbfSinglePrices || column == NumberColumn::Random4;
  *width = narrow ? 4 : 8;
  std::vector<uint8_t> bytes(kValues * *width);
  std::mt19937_64 random(42);
  for (std::size_t i = 0; i < kValues; ++i) {
    const auto cents = static_cast<int64_t>(random() % (narrow ? 999999 : 1000000000));
    const double price = static_cast<double>(cents) / 100;
    uint64_t word = 0;
    switch (column) {
      case NumberColumn::IeeeDoublePrices: word = std::bit_cast<uint64_t>(price); break;
      case NumberColumn::MbfDoublePrices: word = MbfFromDouble(price, 8); break;
      case NumberColumn::Int64Counts: word = static_cast<uint64_t>(cents % 1000000); break;
      case NumberColumn::IeeeSinglePrices:
        word = std::bit_cast<uint32_t>(static_cast<float>(price));
        break;
      case NumberColumn::MbfSinglePrices: word = MbfFromDouble(static_cast<float>(price), 4); break;
      case NumberColumn::Random8:
      case NumberColumn::Random4: word = random(); break;
    }
    Put(word, *width, bytes.data() + i * *width);
  }
  return bytes;
}

void BM_NumberFormSurvey(benchmark::State &state) {
  const auto column = static_cast<NumberColumn>(state.range(0));
  state.SetLabel(kNumberColumnNames[static_cast<std::size_t>(state.range(0))]);
  std::size_t width = 0;
  const std::vector<uint8_t> bytes = NumberValues(column, &width);
  NumberFormSurvey survey(width);
  uint64_t record = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kValues; ++i)
      survey.Observe(std::span<const uint8_t>(bytes.data() + i * width, width), record++);
    benchmark::ClobberMemory();
  }
  const NumberFormFinding finding = survey.finding();
  benchmark::DoNotOptimize(finding);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kValues));
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kValues,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NumberFormSurvey)->DenseRange(0, 6);

enum class DateColumn { OneOrder, EveryOrder, NoOrderLeft, Times };
const char *const kDateColumnNames[] = {"day-first dates", "dates that fit every order",
                                        "dates with no order left", "times"};

std::vector<std::string> DateValues(DateColumn column) {
  std::vector<std::string> texts;
  std::mt19937_64 random(7);
  char text[16];
  for (std::size_t i = 0; i < kValues; ++i) {
    const auto a = static_cast<unsigned>(random() % 12 + 1);
    const auto b = static_cast<unsigned>(random() % 28 + 1);
    const auto c = static_cast<unsigned>(random() % 100);
    switch (column) {
      case DateColumn::OneOrder: std::snprintf(text, sizeof text, "%02u/%02u/%02u", b, a, c); break;
      case DateColumn::EveryOrder:
        std::snprintf(text, sizeof text, "%02u/%02u/%02u", a, a % 12 + 1, b % 12 + 1);
        break;
      case DateColumn::NoOrderLeft:
        std::snprintf(text, sizeof text, "%02u/%02u/%02u", i == 0 ? 13u : a, i == 0 ? 13u : b, c);
        break;
      case DateColumn::Times:
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", a + 11, b + 30, c % 60);
        break;
    }
    texts.emplace_back(text);
  }
  if (column == DateColumn::OneOrder) texts[0] = "25/12/99";  // the order found at once
  return texts;
}

void BM_DateColumnSurvey(benchmark::State &state) {
  const auto column = static_cast<DateColumn>(state.range(0));
  state.SetLabel(kDateColumnNames[static_cast<std::size_t>(state.range(0))]);
  const std::vector<std::string> texts = DateValues(column);
  DateColumnSurvey survey;
  uint64_t record = 0;
  for (auto _ : state) {
    for (const std::string &text : texts) survey.Observe(text, record++);
    benchmark::ClobberMemory();
  }
  const DateColumnFinding finding = survey.finding();
  benchmark::DoNotOptimize(finding);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kValues));
  state.counters["per_value"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kValues,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DateColumnSurvey)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
