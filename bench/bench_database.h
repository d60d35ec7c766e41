// The database that de4's throughput benchmark (and whoever wants the same
// rows) reads: eight mixed fields, about one record in twenty deleted, and
// content drawn from a fixed seed, so that a given record count always
// gives the same bytes.
//
// Fields, in record order (81-byte records):
//   NAME    text, 30 bytes: quotes, commas, code page 437 letters,
//           leading spaces, and some empty texts
//   CITY    text, 20 bytes: the same kinds of characters
//   COUNT   2-byte integer, with its no-value marker now and then
//   ID      4-byte integer, likewise
//   BORN    date (six characters), sometimes missing
//   AT      time, sometimes missing
//   COLOUR  a choice of five, sometimes none
//   CODE    text with dashes (style 3), some shorter than the layout
#ifndef DE4_BENCH_BENCH_DATABASE_H
#define DE4_BENCH_BENCH_DATABASE_H

#include <cstdint>

#include "support/database_builder.h"

namespace de4bench {

// The fields and the text pool; no records.
de4test::DatabaseBuilder BenchDefinition();

// The records of the benchmark database, one after the other.  Record i of
// one generator is always the same bytes.
class RecordGenerator {
 public:
  explicit RecordGenerator(const de4test::DatabaseBuilder &definition, uint64_t seed = kSeed);

  // The next record, status byte first, RecordLength() bytes.
  de4test::Bytes Next();
  // Whether the last record Next() gave is a deleted one.
  bool LastDeleted() const { return lastDeleted_; }

  static constexpr uint64_t kSeed = 0x0de4'5eed'2026'1223ULL;

 private:
  uint64_t Random();
  uint32_t Below(uint32_t bound);
  bool OneIn(uint32_t n) { return Below(n) == 0; }

  const de4test::DatabaseBuilder &definition_;
  uint64_t state_;
  uint64_t index_ = 0;
  bool lastDeleted_ = false;
};

}  // namespace de4bench

#endif
