// One scan of the 100,000-record benchmark database, for counting
// instructions: bench/scan_callgrind.sh runs it under callgrind and counts
// only what happens inside ScanOnce, the filter and the host's routines.
#include <cstdio>
#include <cstdlib>

#include "bench/memory_host.h"
#include "bench/scan_database.h"

using namespace de4bench;

extern "C" __attribute__((noinline)) void ScanOnce(OpenScan *scan) { scan->ReadAll(); }

int main(int argc, char **argv) {
  int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  MemoryHost host;
  DatabaseBuilder db = MixedDatabase(records);
  host.definitionName = "MIXED.DBS";
  host.dataName = "MIXED.dbm";
  host.definition = db.Definition();
  host.data = std::move(db.data);
  Fold fold;
  OpenScan scan(host, fold);
  if (!scan.opened) {
    std::fprintf(stderr, "scan_once: the database does not open\n");
    return 1;
  }
  ScanOnce(&scan);
  std::printf("records %lld values %lld nulls %lld window_misses %lld checksum %016llx\n",
              static_cast<long long>(fold.records), static_cast<long long>(fold.values),
              static_cast<long long>(fold.nulls), static_cast<long long>(host.dataReads),
              static_cast<unsigned long long>(fold.checksum));
  return 0;
}
