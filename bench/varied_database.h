// The scan benchmarks' second database, unlike the first in every way the
// first is narrow: texts of 1 to 80 bytes that are mostly full or mostly
// empty, formatted texts of styles 3, 4 and 127, stored numbers of 8 and 4
// bytes, integers of 1, 2 and 4 bytes, dates and times with blanks and
// missing values, and choices of 2 and of 20 entries.
//
// The fields repeat a palette of fifteen kinds: 8 fields take eight of
// them, 60 fields take all fifteen four times.  `deletedPercent` of the
// records (0 to 100) are deleted, spread evenly.  The content comes from a
// fixed seed: the same arguments always give the same bytes.
#ifndef DE4_BENCH_VARIED_DATABASE_H
#define DE4_BENCH_VARIED_DATABASE_H

#include <string>
#include <vector>

#include "support/database_builder.h"

namespace de4bench {

namespace varied {

using de4test::Bytes;
using de4test::DatabaseBuilder;

enum Kind {
  kLetter,     // text, 1 byte, nearly always full
  kLongEmpty,  // text, 80 bytes, mostly empty
  kLongFull,   // text, 60 bytes, mostly full to the end
  kShortText,  // text, 12 bytes, words of any length
  kDashes,     // formatted text, style 3
  kBrackets,   // formatted text, style 4
  kMasked,     // formatted text, style 127
  kNumber8,    // stored number, 8 bytes (subtype 1)
  kNumber4,    // stored number, 4 bytes (subtype 2)
  kInteger1,   // integer, 1 byte
  kInteger2,   // integer, 2 bytes
  kInteger4,   // integer, 4 bytes
  kDate,       // date, with blanks and missing values
  kTime,       // time, likewise
  kChoice2,    // a choice of two
  kChoice20,   // a choice of twenty
  kKinds
};

// The eight kinds of the narrow form: none of them is a field the first
// database has in that shape.
constexpr Kind kNarrow[] = {kLongEmpty, kLetter, kMasked,   kNumber8,
                            kInteger1,  kTime,   kChoice20, kBrackets};
// The palette the wide form repeats.
constexpr Kind kPalette[] = {kLetter,   kLongEmpty, kLongFull, kDashes,   kBrackets,
                             kMasked,   kNumber8,   kNumber4,  kInteger1, kInteger2,
                             kInteger4, kDate,      kTime,     kChoice2,  kChoice20};

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // splitmix64: the same numbers on every platform.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t bound) { return static_cast<uint32_t>((Next() >> 32) * bound >> 32); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

 private:
  uint64_t state_;
};

inline void Letters(Random &random, Bytes &out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    out.push_back(static_cast<uint8_t>(i % 6 == 5 ? ' ' : 'a' + random.Below(26)));
}

inline void Digits(Random &random, Bytes &out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>('0' + random.Below(10)));
}

// Six characters of a date or time: two digits each, now and then a blank
// pair, and now and then no value at all (a 0 byte first).
inline Bytes DateOrTime(Random &random, uint32_t first, uint32_t second, uint32_t third) {
  uint32_t shape = random.Below(20);
  if (shape < 3) return Bytes(6, 0);
  Bytes out;
  for (uint32_t bound : {first, second, third}) {
    if (shape == 3 || (shape == 4 && bound == third)) {
      out.push_back(' ');
      out.push_back(' ');
      continue;
    }
    uint32_t v = random.Below(bound);
    out.push_back(static_cast<uint8_t>('0' + v / 10));
    out.push_back(static_cast<uint8_t>('0' + v % 10));
  }
  return out;
}

inline Bytes Value(Kind kind, Random &random) {
  Bytes out;
  switch (kind) {
    case kLetter:
      if (!random.OneIn(50)) out.push_back(static_cast<uint8_t>('A' + random.Below(26)));
      break;
    case kLongEmpty:
      if (random.OneIn(8))
        Letters(random, out, 1 + random.Below(79));
      else if (random.OneIn(2))
        out.assign(80, ' ');
      break;
    case kLongFull:
      if (!random.OneIn(20)) Letters(random, out, 52 + random.Below(9));
      break;
    case kShortText: Letters(random, out, random.Below(13)); break;
    case kDashes: Digits(random, out, random.OneIn(10) ? random.Below(9) : 9); break;
    case kBrackets: Digits(random, out, random.OneIn(10) ? random.Below(10) : 10); break;
    case kMasked: Digits(random, out, random.OneIn(10) ? random.Below(8) : 8); break;
    case kNumber8:
      out = de4test::LeDouble(static_cast<double>(random.Below(100000000)) / 100);
      break;
    case kNumber4: out = de4test::LeFloat(static_cast<float>(random.Below(1000000)) / 100); break;
    case kInteger1:
      out.push_back(static_cast<uint8_t>(random.OneIn(10) ? 0x80 : random.Below(256)));
      break;
    case kInteger2:
      out = de4test::Le16(random.OneIn(10) ? -32768
                                           : static_cast<int32_t>(random.Below(65535)) - 32767);
      break;
    case kInteger4: {
      auto v = static_cast<uint32_t>(random.Next());
      out = de4test::Le32(random.OneIn(10) || v == 0x80000000u ? 0x80000000u : v);
      break;
    }
    case kDate: out = DateOrTime(random, 13, 29, 100); break;
    case kTime: out = DateOrTime(random, 24, 60, 60); break;
    case kChoice2:
      out.push_back(static_cast<uint8_t>(random.OneIn(10) ? 0 : 1 + random.Below(2)));
      break;
    case kChoice20:
      out.push_back(static_cast<uint8_t>(random.OneIn(10) ? 0 : 1 + random.Below(20)));
      break;
    case kKinds: break;
  }
  return out;
}

}  // namespace varied

// `fields` is 8 (the narrow form) or 60 (the wide form).
inline de4test::DatabaseBuilder VariedDatabase(int records, int fields, int deletedPercent) {
  using namespace varied;
  DatabaseBuilder b;
  const uint8_t phone = b.AddMask("(000) 00-000");
  const uint8_t yesNo = b.AddChoiceList({"no", "yes"});
  std::vector<std::string> months;
  for (const char *m :
       {"January", "February",  "March",   "April",    "May",      "June",   "July",
        "August",  "September", "October", "November", "December", "Spring", "Summer",
        "Autumn",  "Winter",    "Q1",      "Q2",       "Q3",       "Q4"})
    months.emplace_back(m);
  const uint8_t twenty = b.AddChoiceList(months);

  std::vector<Kind> kinds;
  for (int i = 0; i < fields; ++i)
    kinds.push_back(fields <= 8 ? kNarrow[i % 8]
                                : kPalette[static_cast<std::size_t>(i) % std::size(kPalette)]);
  // Every fourth long empty text of the wide form is a short one instead.
  for (std::size_t i = 0; fields > 8 && i < kinds.size(); ++i)
    if (kinds[i] == kLongEmpty && i % 4 == 1) kinds[i] = kShortText;

  int n = 0;
  for (Kind kind : kinds) {
    std::string name = "F";
    name += std::to_string(++n);
    switch (kind) {
      case kLetter: b.Field({.name = name, .kind = 1, .displayLength = 1, .width = 1}); break;
      case kLongEmpty: b.Field({.name = name, .kind = 1, .displayLength = 80, .width = 80}); break;
      case kLongFull: b.Field({.name = name, .kind = 1, .displayLength = 60, .width = 60}); break;
      case kShortText: b.Field({.name = name, .kind = 1, .displayLength = 12, .width = 12}); break;
      case kDashes:
        b.Field({.name = name, .kind = 2, .displayLength = 11, .width = 9, .style = 3});
        break;
      case kBrackets:
        b.Field({.name = name, .kind = 2, .displayLength = 14, .width = 10, .style = 4});
        break;
      case kMasked:
        b.Field({.name = name,
                 .kind = 2,
                 .displayLength = 12,
                 .width = 8,
                 .subtype = phone,
                 .style = 127});
        break;
      case kNumber8:
        b.Field({.name = name,
                 .kind = 3,
                 .displayLength = 12,
                 .width = 8,
                 .subtype = 1,
                 .integerDigits = 9});
        break;
      case kNumber4:
        b.Field({.name = name,
                 .kind = 3,
                 .displayLength = 10,
                 .width = 4,
                 .subtype = 2,
                 .integerDigits = 7});
        break;
      case kInteger1:
        b.Field({.name = name, .kind = 3, .displayLength = 4, .width = 1, .integerDigits = 3});
        break;
      case kInteger2:
        b.Field({.name = name, .kind = 3, .displayLength = 6, .width = 2, .integerDigits = 5});
        break;
      case kInteger4:
        b.Field({.name = name, .kind = 3, .displayLength = 11, .width = 4, .integerDigits = 10});
        break;
      case kDate: b.Field({.name = name, .kind = 4, .displayLength = 8, .width = 6}); break;
      case kTime: b.Field({.name = name, .kind = 5, .displayLength = 8, .width = 6}); break;
      case kChoice2:
        b.Field({.name = name, .kind = 8, .displayLength = 3, .width = 1, .style = yesNo});
        break;
      case kChoice20:
        b.Field({.name = name, .kind = 8, .displayLength = 9, .width = 1, .style = twenty});
        break;
      case kKinds: break;
    }
  }

  Random random(uint64_t{0x5ca9'0002'2026'1225} + static_cast<uint64_t>(fields));
  b.data.reserve(static_cast<std::size_t>(b.RecordLength()) * static_cast<std::size_t>(records) +
                 1);
  std::vector<Bytes> values(kinds.size());
  for (int i = 0; i < records; ++i) {
    for (std::size_t f = 0; f < kinds.size(); ++f) values[f] = Value(kinds[f], random);
    // Deleted records spread evenly: record i is deleted when the running
    // share of deleted records falls behind deletedPercent.
    bool deleted = (i + 1) * deletedPercent / 100 != i * deletedPercent / 100;
    b.AddRecord(deleted ? 1 : 0, values);
  }
  b.AddRaw({0x1A});
  return b;
}

}  // namespace de4bench

#endif
