// How fast the filter walks a database, side by side with SQLite reading
// the same rows, in one process and one run.
//
// The filter's databases are the mixes of bench/scan_mixes.h: eight mixed
// fields at 1,000, 100,000 and 1,000,000 records; eight fields of other
// kinds and widths, none deleted, at 100,000 and 1,000,000; sixty fields of
// fifteen kinds, 30% deleted, at 100,000; the 81-byte records of people,
// one in twenty deleted, at 100,000 and 1,000,000.  They are served from memory by
// a host that folds every value into a checksum (bench/memory_host.h).  The SQLite
// table holds exactly the values the filter delivers (it is filled from a
// scan), in memory, and is read with SELECT * and sqlite3_column_*.  After
// the run the ratio of the two costs per value is printed.
//
// Run: build/release/bench/scan_benchmark
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/memory_host.h"
#include "bench/scan_mixes.h"
#include "filter/platform/fixed_memory.h"
#include "filter/stream/buffered_stream.h"
#include "support/test_host.h"

using namespace de4bench;

namespace {

// Mix (its index in kMixNames) and record count of every run.
const std::pair<int, int> kRuns[] = {{0, 1000},    {0, 100000}, {0, 1000000}, {1, 100000},
                                     {1, 1000000}, {2, 100000}, {3, 100000},  {3, 1000000}};

void AddRuns(benchmark::internal::Benchmark *b) {
  for (auto [mix, records] : kRuns) b->Args({mix, records});
}

std::string MixName(int mix) { return kMixNames[mix]; }

struct Scanned {
  MemoryHost host;
  int64_t liveRecords = 0;
  int64_t values = 0;
  uint64_t checksum = 0;
};

// The mix at `records` records on its own host, scanned once.
Scanned &Database(int mix, int records) {
  static std::map<std::pair<int, int>, std::unique_ptr<Scanned>> cache;
  auto &slot = cache[{mix, records}];
  if (!slot) {
    slot = std::make_unique<Scanned>();
    DatabaseBuilder db = *ScanMix(MixName(mix), records);
    slot->host.definitionName = "MIX.DBS";
    slot->host.dataName = "MIX.dbm";
    slot->host.definition = db.Definition();
    slot->host.data = std::move(db.data);
    Fold fold;
    OpenScan scan(slot->host, fold);
    scan.ReadAll();
    slot->liveRecords = fold.records;
    slot->values = fold.values;
    slot->checksum = fold.checksum;
  }
  return *slot;
}

// Nanoseconds per value of each benchmark, the best of its runs (every
// repetition, and the runs that find the iteration count): on a busy
// machine the best run is the one least disturbed.
std::map<std::tuple<std::string, int, int>, double> nsPerValue;

void Report(benchmark::State &state, const std::string &engine, int mix, int records,
            double seconds, int64_t recordsPerPass, int64_t valuesPerPass, std::size_t bytes) {
  auto passes = static_cast<double>(state.iterations());
  double allRecords = passes * static_cast<double>(recordsPerPass);
  double allValues = passes * static_cast<double>(valuesPerPass);
  if (allRecords == 0 || allValues == 0) return;
  state.counters["ns_per_record"] = seconds * 1e9 / allRecords;
  state.counters["ns_per_value"] = seconds * 1e9 / allValues;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  double ns = seconds * 1e9 / allValues;
  auto [best, fresh] = nsPerValue.try_emplace({engine, mix, records}, ns);
  if (!fresh && ns < best->second) best->second = ns;
}

void BM_FilterScan(benchmark::State &state) {
  auto mix = static_cast<int>(state.range(0));
  auto records = static_cast<int>(state.range(1));
  state.SetLabel(MixName(mix));
  Scanned &db = Database(mix, records);
  Fold fold;
  OpenScan scan(db.host, fold);
  if (!scan.opened) {
    state.SkipWithError("the database does not open");
    return;
  }
  int64_t readsBefore = db.host.dataReads;
  long blocksBefore = de4filter::FixedBlocksAllocated();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    fold.records = 0;
    fold.values = 0;
    scan.ReadAll();
    benchmark::DoNotOptimize(fold.checksum);
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (fold.records != db.liveRecords || fold.values != db.values)
    state.SkipWithError("the scan delivered other records than the first");
  auto passes = static_cast<double>(state.iterations());
  double misses = static_cast<double>(db.host.dataReads - readsBefore) / passes;
  state.counters["window_misses"] = misses;
  state.counters["allocations_per_miss"] = static_cast<double>(de4filter::FixedBlocksAllocated() -
                                                               blocksBefore) /
                                           passes / misses;
  Report(state, "filter", mix, records, elapsed.count(), fold.records, fold.values,
         db.host.data.size());
}
BENCHMARK(BM_FilterScan)->Apply(AddRuns)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The same rows in SQLite.

struct SqliteTable {
  sqlite3 *db = nullptr;
  int64_t rows = 0;
  int64_t values = 0;
  ~SqliteTable() { sqlite3_close(db); }
};

// Fills the table from a scan of the filter, so that it holds exactly what
// the filter delivers: texts as text, numbers as integers (eight stored
// bytes as a 64-bit one), no value as NULL.
struct Loader {
  sqlite3_stmt *insert = nullptr;
  std::vector<uint32_t> valueTypes;
  int column = 0;
  static Loader *&Current() {
    static Loader *current = nullptr;
    return current;
  }
  static int32_t DE4_CALL Break(int32_t code, int32_t, uint32_t, uint32_t) {
    Loader *l = Current();
    l->column = 0;
    if (code != DE4_BREAK_RECORD) return 1;
    sqlite3_step(l->insert);
    sqlite3_reset(l->insert);
    sqlite3_clear_bindings(l->insert);
    return 0;
  }
  static int32_t DE4_CALL Value(const void *value, uint32_t, uint32_t) {
    Loader *l = Current();
    int index = l->column++;
    if (value == nullptr) return 0;  // NULL, as cleared
    uint32_t type = l->valueTypes[static_cast<std::size_t>(index)];
    if (type == DE4_VALUE_TEXT) {
      sqlite3_bind_text(l->insert, index + 1, static_cast<const char *>(value), -1,
                        SQLITE_TRANSIENT);
    } else if (type == DE4_VALUE_BYTES8) {
      sqlite3_int64 v;
      std::memcpy(&v, value, 8);
      sqlite3_bind_int64(l->insert, index + 1, v);
    } else {
      int32_t v;
      std::memcpy(&v, value, 4);
      sqlite3_bind_int(l->insert, index + 1, v);
    }
    return 0;
  }
  static int32_t DE4_CALL FieldDef(const FieldDefinition *def, uint32_t, uint32_t) {
    Current()->valueTypes.push_back(def->valueType);
    return 0;
  }
};

SqliteTable &Table(int mix, int records) {
  static std::map<std::pair<int, int>, std::unique_ptr<SqliteTable>> cache;
  auto &slot = cache[{mix, records}];
  if (slot) return *slot;
  slot = std::make_unique<SqliteTable>();
  SqliteTable &t = *slot;
  Scanned &source = Database(mix, records);
  // One column per field, typed as the filter's value types say.
  std::vector<uint32_t> types;
  {
    Fold fold;
    OpenScan scan(source.host, fold);
    types.assign(fold.valueTypes, fold.valueTypes + fold.fields);
  }
  std::string create = "CREATE TABLE mix(";
  std::string insert = "INSERT INTO mix VALUES(";
  for (std::size_t c = 0; c < types.size(); ++c) {
    create += (c ? ", c" : "c") + std::to_string(c) +
              (types[c] == DE4_VALUE_TEXT ? " TEXT" : " INTEGER");
    insert += c ? ",?" : "?";
  }
  create += "); BEGIN;";
  insert += ")";
  sqlite3_open(":memory:", &t.db);
  sqlite3_exec(t.db, create.c_str(), nullptr, nullptr, nullptr);
  Loader loader;
  Loader::Current() = &loader;
  sqlite3_prepare_v2(t.db, insert.c_str(), -1, &loader.insert, nullptr);
  {
    Fold unused;
    OpenScan scan(source.host, unused);
    VwSetSoRtn(DE4_ROUTINE_BREAK, reinterpret_cast<De4Routine>(&Loader::Break), scan.block);
    VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&Loader::Value), scan.block);
    VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&Loader::FieldDef), scan.block);
    VwStreamSection(scan.stream, scan.block);
    scan.ReadAll();
  }
  sqlite3_finalize(loader.insert);
  sqlite3_exec(t.db, "COMMIT;", nullptr, nullptr, nullptr);
  return t;
}

void BM_SqliteScan(benchmark::State &state) {
  auto mix = static_cast<int>(state.range(0));
  auto records = static_cast<int>(state.range(1));
  state.SetLabel(MixName(mix));
  SqliteTable &t = Table(mix, records);
  sqlite3_stmt *select = nullptr;
  if (sqlite3_prepare_v2(t.db, "SELECT * FROM mix", -1, &select, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(t.db));
    return;
  }
  int64_t rows = 0;
  int64_t values = 0;
  uint64_t checksum = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    rows = 0;
    values = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      int columns = sqlite3_column_count(select);
      for (int c = 0; c < columns; ++c) {
        ++values;
        switch (sqlite3_column_type(select, c)) {
          case SQLITE_NULL: break;
          case SQLITE_INTEGER:
            checksum = checksum * 31 + static_cast<uint64_t>(sqlite3_column_int64(select, c));
            break;
          default: checksum = FoldText(checksum, sqlite3_column_text(select, c)); break;
        }
      }
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(checksum);
  }
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  sqlite3_finalize(select);
  if (rows != Database(mix, records).liveRecords)
    state.SkipWithError("the table holds other rows than the filter delivers");
  Report(state, "sqlite", mix, records, elapsed.count(), rows, values,
         Database(mix, records).host.data.size());
}
BENCHMARK(BM_SqliteScan)->Apply(AddRuns)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------

void BM_StreamOpenAndSection(benchmark::State &state) {
  Scanned &db = Database(0, 1000);
  for (auto _ : state) {
    Fold fold;
    OpenScan scan(db.host, fold);
    benchmark::DoNotOptimize(scan.opened);
  }
}
BENCHMARK(BM_StreamOpenAndSection);

void BM_BufferGetByte(benchmark::State &state) {
  MemoryHost host;
  host.definition.resize(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < host.definition.size(); ++i)
    host.definition[i] = static_cast<uint8_t>(i * 31);
  BufferedStream *stream = de4filter::BufferWrap(host.Definition());
  for (auto _ : state) {
    de4filter::BufferSeek(stream, 0, 0);
    uint32_t sum = 0;
    for (int16_t b = de4filter::BufferGetByte(stream); b >= 0; b = de4filter::BufferGetByte(stream))
      sum += static_cast<uint16_t>(b);
    benchmark::DoNotOptimize(sum);
  }
  de4filter::BufferRelease(stream);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BufferGetByte)->Arg(1 << 20);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bool header = false;
  for (auto [mix, records] : kRuns) {
    auto filter = nsPerValue.find({"filter", mix, records});
    auto sqlite = nsPerValue.find({"sqlite", mix, records});
    if (filter == nsPerValue.end() || sqlite == nsPerValue.end()) continue;
    if (!header) {
      std::printf("\nbest runs:\n%-9s %10s %18s %18s %14s\n", "mix", "records", "filter ns/value",
                  "SQLite ns/value", "filter/SQLite");
      header = true;
    }
    std::printf("%-9s %10d %18.2f %18.2f %14.3f\n", kMixNames[mix], records, filter->second,
                sqlite->second, filter->second / sqlite->second);
  }
  return 0;
}
