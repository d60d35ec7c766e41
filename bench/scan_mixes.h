// The mixes of fields the scan benchmarks walk, by name:
//   mixed     eight fields, one record in twenty deleted (support/scan_databases.h)
//   varied8   eight fields of other kinds and widths, none deleted
//   varied60  sixty fields of fifteen kinds, 30% deleted (varied_database.h)
//   people    names, addresses, numbers, dates, a choice and a code in 81-byte
//             records, one in twenty deleted (people_database.h)
#ifndef DE4_BENCH_SCAN_MIXES_H
#define DE4_BENCH_SCAN_MIXES_H

#include <optional>
#include <string>

#include "bench/people_database.h"
#include "bench/varied_database.h"
#include "support/scan_databases.h"

namespace de4bench {

using de4test::DatabaseBuilder;
using de4test::MixedDatabase;

inline constexpr const char *kMixNames[] = {"mixed", "varied8", "varied60", "people"};

// The mix of that name at `records` records; nothing for an unknown name.
inline std::optional<DatabaseBuilder> ScanMix(const std::string &name, int records) {
  if (name == "mixed") return MixedDatabase(records);
  if (name == "varied8") return VariedDatabase(records, 8, 0);
  if (name == "varied60") return VariedDatabase(records, 60, 30);
  if (name == "people") return PeopleDatabase(records);
  return std::nullopt;
}

}  // namespace de4bench

#endif
