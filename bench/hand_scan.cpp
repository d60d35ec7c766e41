// The floor of the record scan: a decoding loop written by hand for the
// fields of a mix, over the same data file bytes, with no stream, no host
// calls and no routine table.  Each live record's values are decoded as
// the filter delivers them (texts trimmed and ended with a 0 byte,
// integers widened with their no-value markers, dates and times with their
// separators, a choice's entry, a style 3 text with its dashes) and folded
// into the checksum the scan benchmarks' host keeps, so that the figure
// compares with bench/scan_callgrind.sh's.
//   hand_scan [records [mix]]    (mix: mixed or people: the mixes whose
//                                 kinds it decodes)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/memory_host.h"
#include "bench/scan_mixes.h"

using namespace de4bench;

namespace {

enum class Step : uint8_t { kText, kInteger2, kInteger4, kDate, kTime, kChoice, kDashes };

struct Field {
  Step step;
  int32_t offset;
  int32_t width;
  // A choice's entries, each ended with a 0 byte.
  std::vector<std::string> entries;
};

struct Totals {
  int64_t records = 0;
  int64_t values = 0;
  int64_t nulls = 0;
  uint64_t checksum = 0;
};

// The fields of the mix, or none when one is of a kind this loop does not
// decode.
std::vector<Field> FieldsOf(const DatabaseBuilder &db) {
  std::vector<Field> out;
  for (std::size_t i = 0; i < db.fields.size(); ++i) {
    const de4test::FieldSpec &spec = db.fields[i];
    Field field{Step::kText, db.FieldOffsetOf(i), spec.width, {}};
    if (spec.kind == 1) {
      field.step = Step::kText;
    } else if (spec.kind == 3 && spec.subtype == 0 && (spec.width == 2 || spec.width == 4)) {
      field.step = spec.width == 2 ? Step::kInteger2 : Step::kInteger4;
    } else if (spec.kind == 4 || spec.kind == 5) {
      field.step = spec.kind == 4 ? Step::kDate : Step::kTime;
    } else if (spec.kind == 8) {
      field.step = Step::kChoice;
      std::size_t at = static_cast<std::size_t>(db.choiceDirectory[spec.style].listOffset);
      int count = db.textPool[at++];
      for (int e = 0; e < count; ++e) {
        std::string entry(reinterpret_cast<const char *>(db.textPool.data() + at));
        at += entry.size() + 1;
        field.entries.push_back(entry);
      }
    } else if (spec.kind == 2 && spec.style == 3 && spec.width == 9) {
      field.step = Step::kDashes;
    } else {
      return {};
    }
    out.push_back(std::move(field));
  }
  return out;
}

uint64_t FoldNumber(uint64_t h, uint32_t v) { return h * 31 + v; }

}  // namespace

extern "C" __attribute__((noinline)) void HandScan(const uint8_t *data, std::size_t size,
                                                   int32_t length, const Field *fields,
                                                   int32_t fieldCount, Totals *totals) {
  char text[256];
  uint64_t h = totals->checksum;
  const auto step = static_cast<std::size_t>(length);
  for (std::size_t at = 0; at + step <= size; at += step) {
    const uint8_t *record = data + at;
    if (record[0] >= 16) break;
    if (record[0] & 1) continue;
    ++totals->records;
    for (int32_t f = 0; f < fieldCount; ++f) {
      const Field &field = fields[f];
      const uint8_t *bytes = record + field.offset;
      ++totals->values;
      switch (field.step) {
        case Step::kText: {
          int32_t start = 0;
          while (start < field.width && bytes[start] == ' ') ++start;
          int32_t end = start;
          while (end < field.width && bytes[end] != 0) ++end;
          while (end > start && bytes[end - 1] == ' ') --end;
          std::memcpy(text, bytes + start, static_cast<std::size_t>(end - start));
          text[end - start] = '\0';
          h = FoldText(h, text);
          break;
        }
        case Step::kInteger2: {
          auto v = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
          if (v == INT16_MIN) {
            ++totals->nulls;
            break;
          }
          h = FoldNumber(h, static_cast<uint32_t>(int32_t{v}));
          break;
        }
        case Step::kInteger4: {
          uint32_t v;
          std::memcpy(&v, bytes, 4);
          if (v == 0x80000000u) {
            ++totals->nulls;
            break;
          }
          h = FoldNumber(h, v);
          break;
        }
        case Step::kDate:
        case Step::kTime: {
          if (std::memchr(bytes, 0, 6) != nullptr) {
            ++totals->nulls;
            break;
          }
          char separator = field.step == Step::kDate ? '/' : ':';
          text[0] = static_cast<char>(bytes[0]);
          text[1] = static_cast<char>(bytes[1]);
          text[2] = separator;
          text[3] = static_cast<char>(bytes[2]);
          text[4] = static_cast<char>(bytes[3]);
          text[5] = separator;
          text[6] = static_cast<char>(bytes[4]);
          text[7] = static_cast<char>(bytes[5]);
          text[8] = '\0';
          h = FoldText(h, text);
          break;
        }
        case Step::kChoice: {
          uint8_t selector = bytes[0];
          if (selector == 0 || selector > field.entries.size()) {
            ++totals->nulls;
            break;
          }
          const std::string &entry = field.entries[selector - 1u];
          std::memcpy(text, entry.c_str(), entry.size() + 1);
          h = FoldText(h, text);
          break;
        }
        case Step::kDashes: {
          std::memcpy(text, bytes, 3);
          text[3] = '-';
          std::memcpy(text + 4, bytes + 3, 2);
          text[6] = '-';
          std::memcpy(text + 7, bytes + 5, 4);
          text[11] = '\0';
          h = FoldText(h, text);
          break;
        }
      }
    }
  }
  totals->checksum = h;
}

int main(int argc, char **argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string mix = argc > 2 ? argv[2] : "people";
  std::optional<DatabaseBuilder> db = ScanMix(mix, records);
  if (!db) {
    std::fprintf(stderr, "hand_scan: no mix named %s\n", mix.c_str());
    return 2;
  }
  std::vector<Field> fields = FieldsOf(*db);
  if (fields.empty()) {
    std::fprintf(stderr, "hand_scan: the mix %s has fields it does not decode\n", mix.c_str());
    return 2;
  }
  Totals totals;
  HandScan(db->data.data(), db->data.size(), db->RecordLength(), fields.data(),
           static_cast<int32_t>(fields.size()), &totals);
  std::printf("records %lld values %lld nulls %lld\n", static_cast<long long>(totals.records),
              static_cast<long long>(totals.values), static_cast<long long>(totals.nulls));
  return 0;
}
