// One scan of a benchmark database, for counting instructions:
// bench/scan_callgrind.sh runs it under callgrind and counts only what
// happens inside ScanOnce, the filter and the host's routines.
//   scan_once [records [mix]]    (mix: mixed, varied8, varied60 or people)
#include <cstdio>
#include <cstdlib>

#include "bench/memory_host.h"
#include "bench/scan_mixes.h"

using namespace de4bench;

extern "C" __attribute__((noinline)) void ScanOnce(OpenScan *scan) { scan->ReadAll(); }

int main(int argc, char **argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::string mix = argc > 2 ? argv[2] : "mixed";
  std::optional<DatabaseBuilder> db = ScanMix(mix, records);
  if (!db) {
    std::fprintf(stderr, "scan_once: no mix named %s\n", mix.c_str());
    return 2;
  }
  MemoryHost host;
  host.definitionName = "MIX.DBS";
  host.dataName = "MIX.dbm";
  host.definition = db->Definition();
  host.data = std::move(db->data);
  Fold fold;
  OpenScan scan(host, fold);
  if (!scan.opened) {
    std::fprintf(stderr, "scan_once: the database does not open\n");
    return 1;
  }
  ScanOnce(&scan);
  std::printf(
      "records %lld values %lld nulls %lld window_misses %lld checksum %016llx record_bytes %d\n",
      static_cast<long long>(fold.records), static_cast<long long>(fold.values),
      static_cast<long long>(fold.nulls), static_cast<long long>(host.dataReads),
      static_cast<unsigned long long>(fold.checksum), db->RecordLength());
  return 0;
}
