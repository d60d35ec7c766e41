// How fast the filter walks a large database, opens a document and reads
// the definition file's stream.
//
// The host is the in-memory test host, so the figures include its own
// bookkeeping (it logs every call) but no disk.  Each read also reports the
// host calls per 2048-byte window of the data file.
#include <benchmark/benchmark.h>

#include <string>

#include "support/database_builder.h"
#include "support/test_host.h"
#include "stream/buffered_stream.h"

using namespace de4test;

namespace {

constexpr int kRecords = 100000;
constexpr char kName[] = "BIG.DBS";

// Ten fields of every kind that decodes a value.
const DatabaseBuilder &BigDatabase() {
  static const DatabaseBuilder db = [] {
    DatabaseBuilder b;
    uint8_t phone = b.AddMask("(000) 000-0000");
    uint8_t colours = b.AddChoiceList({"red", "green", "blue", "cyan", "magenta"});
    b.Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
        .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
        .Field({.name = "ID", .kind = 3, .displayLength = 11, .width = 4})
        .Field({.name = "COUNT", .kind = 3, .displayLength = 6, .width = 2})
        .Field({.name = "AMOUNT", .kind = 3, .displayLength = 12, .width = 8,
                .subtype = 1, .integerDigits = 9})
        .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
        .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
        .Field({.name = "COLOUR", .kind = 8, .displayLength = 7, .width = 1,
                .style = colours})
        .Field({.name = "CITY", .kind = 1, .displayLength = 12, .width = 12})
        .Field({.name = "PHONE", .kind = 2, .displayLength = 14, .width = 10,
                .subtype = phone, .style = 127});
    b.data.reserve(static_cast<std::size_t>(b.RecordLength()) * (kRecords + 1));
    for (int i = 0; i < kRecords; ++i) {
      std::string n = std::to_string(i);
      auto u = static_cast<uint32_t>(i);
      // One record in sixteen is deleted.
      b.AddRecord(i % 16 == 15 ? 1 : 0,
                  {Text("  Person " + n + "  "), Text("12345" + n), Le32(u),
                   Le16(i % 30000), Le32(u * 7), Text("0102" + n.substr(0, 2)),
                   Text("1230" + n.substr(n.size() - 1) + "0"),
                   {static_cast<uint8_t>(1 + i % 5)}, Text("City " + n),
                   Text("5551234" + n)});
    }
    b.AddRaw({0x1A});
    return b;
  }();
  return db;
}

// Output routines that only count.
struct Counts {
  int64_t records = 0;
  int64_t values = 0;
  int64_t fields = 0;
};
Counts counts;

int32_t DE4_CALL Break(int32_t code, int32_t, uint32_t, uint32_t) {
  if (code == DE4_BREAK_RECORD) ++counts.records;
  return code == DE4_BREAK_END ? 1 : 0;
}
int32_t DE4_CALL Value(const void *, uint32_t, uint32_t) {
  ++counts.values;
  return 0;
}
int32_t DE4_CALL FieldDef(const FieldDefinition *, uint32_t, uint32_t) {
  ++counts.fields;
  return 0;
}

void Register(InstanceBlock *block) {
  VwSetSoRtn(DE4_ROUTINE_BREAK, reinterpret_cast<De4Routine>(&Break), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&Value), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&FieldDef), block);
  VwSetUser(1, 2, block);
}

// One document on the host, opened up to the field list.
struct OpenDocument {
  explicit OpenDocument(TestHost &host) {
    block = VwAllocProc();
    VwLocalUp(host.OpenAsHost(kName), &stream, block);
    Register(block);
    opened = VwStreamOpen(stream, 0, kName, &info, block) == 0;
  }
  ~OpenDocument() {
    HostFile *file = nullptr;
    VwLocalDown(stream, &file);
    VwFreeProc(block);
  }
  OpenDocument(const OpenDocument &) = delete;
  OpenDocument &operator=(const OpenDocument &) = delete;
  InstanceBlock *block = nullptr;
  BufferedStream *stream = nullptr;
  FilterInfo info{};
  bool opened = false;
};

// The log entries of one kind that name `file`.
double CallsOn(const TestHost &host, Call kind, const std::string &file) {
  int n = 0;
  for (const std::string &entry : host.LogOf(kind))
    if (entry.find(" " + file) != std::string::npos) ++n;
  return n;
}

void BM_StreamReadWholeDatabase(benchmark::State &state) {
  const DatabaseBuilder &db = BigDatabase();
  TestHost host;
  db.Install(host, kName);
  int64_t recordsPerPass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    host.ClearLog();
    OpenDocument doc(host);
    if (!doc.opened) {
      state.SkipWithError("the database does not open");
      break;
    }
    VwStreamSection(doc.stream, doc.block);
    host.ClearLog();
    counts = {};
    state.ResumeTiming();
    VwStreamRead(doc.stream, doc.block);
    state.PauseTiming();
    recordsPerPass = counts.records;
    // Calls per window of the data file: each window is one Read of it.
    double windows = CallsOn(host, Call::Read, "BIG.dbm");
    if (windows > 0) {
      state.counters["data_open_per_window"] = CallsOn(host, Call::Open, "BIG.dbm") / windows;
      state.counters["data_seek_per_window"] = CallsOn(host, Call::Seek, "BIG.dbm") / windows;
      state.counters["data_close_per_window"] = CallsOn(host, Call::Close, "BIG.dbm") / windows;
      state.counters["def_calls_per_window"] =
          (CallsOn(host, Call::Read, "BIG.DBS") + CallsOn(host, Call::Seek, "BIG.DBS") +
           CallsOn(host, Call::Tell, "BIG.DBS")) / windows;
      state.counters["windows"] = windows;
    }
    state.ResumeTiming();
  }
  if (recordsPerPass != kRecords - kRecords / 16)
    state.SkipWithError("not every live record was delivered");
  state.SetItemsProcessed(state.iterations() * recordsPerPass);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(db.data.size()));
}
BENCHMARK(BM_StreamReadWholeDatabase)->Unit(benchmark::kMillisecond);

void BM_StreamOpenAndSection(benchmark::State &state) {
  const DatabaseBuilder &db = BigDatabase();
  TestHost host;
  db.Install(host, kName);
  std::size_t hostCalls = 0;
  for (auto _ : state) {
    OpenDocument doc(host);
    VwStreamSection(doc.stream, doc.block);
    hostCalls = host.Log().size();
    host.ClearLog();
  }
  // The definition file's reads and the data file probe's open and close.
  state.counters["host_calls"] = static_cast<double>(hostCalls);
}
BENCHMARK(BM_StreamOpenAndSection);

void BM_BufferGetByte(benchmark::State &state) {
  Bytes bytes(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31);
  TestHost host;
  host.AddFile("BYTES.DBS", bytes);
  BufferedStream *stream = de4::BufferWrap(host.OpenAsHost("BYTES.DBS"));
  for (auto _ : state) {
    de4::BufferSeek(stream, 0, 0);
    uint32_t sum = 0;
    for (int16_t b = de4::BufferGetByte(stream); b >= 0; b = de4::BufferGetByte(stream))
      sum += static_cast<uint16_t>(b);
    benchmark::DoNotOptimize(sum);
    host.ClearLog();
  }
  de4::BufferRelease(stream);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BufferGetByte)->Arg(1 << 20);

}  // namespace
