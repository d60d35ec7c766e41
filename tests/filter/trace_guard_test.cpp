// Everything a host can observe of the filter, kept fixed.
//
// Every kept input (the fuzz seeds, the regression inputs, the bundled
// sample and small copies of the benchmark's databases) is driven through
// the exported entry points under a range of host behaviours: whole and
// short reads, a file object handed over elsewhere, no routine 5, and
// every kind of host failure at several points.  Each run records every
// call on a host file with its arguments and results, every output routine
// call with its arguments and the bytes of its value, every entry point's
// result and the fixed blocks allocated so far.  tests/filter/traces/digests.txt
// holds one digest per run; a run whose calls differ fails the test.
//
// To see what changed, write the full traces of the old and the new build
// and compare them:
//   DE4_TRACE_DIR=/tmp/old build/release/tests/trace_guard_test   (old)
//   DE4_TRACE_DIR=/tmp/new build/release/tests/trace_guard_test   (new)
//   diff -r /tmp/old /tmp/new
// DE4_TRACE_SHOW=NAME prints the trace of the runs whose name contains NAME.
// After a deliberate change of behaviour, DE4_TRACE_UPDATE=1 rewrites the
// digest table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "support/document_driver.h"
#include "support/files.h"
#include "support/scan_databases.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = DE4_SOURCE_ROOT;
const fs::path kDigestTable = kSourceDir / "tests" / "filter" / "traces" / "digests.txt";

struct Input {
  std::string name;
  PackedDocument document;
};

void AddPackedInputs(const fs::path &directory, const std::string &prefix,
                     std::vector<Input> &inputs) {
  for (const fs::path &file : InputsIn(directory)) {
    Bytes bytes = ReadBytes(file);
    inputs.push_back({prefix + file.filename().string(),
                      UnpackDocument(bytes.data(), bytes.size())});
  }
}

std::vector<Input> KeptInputs() {
  std::vector<Input> inputs;
  AddPackedInputs(kSourceDir / "fuzz" / "corpus", "corpus/", inputs);
  AddPackedInputs(kSourceDir / "tests" / "regressions", "regressions/", inputs);
  PackedDocument sample;
  sample.definition = ReadBytes(kSourceDir / "samples" / "CUSTOMER.DBS");
  sample.data = ReadBytes(kSourceDir / "samples" / "CUSTOMER.dbm");
  inputs.push_back({"sample/CUSTOMER", sample});
  for (auto [name, db] : {std::pair{"bench/mixed_300", de4test::MixedDatabase(300)},
                          std::pair{"bench/wide_200", de4test::WideDatabase(200)}})
    inputs.push_back({name, PackedDocument{.definition = db.Definition(), .data = db.data}});
  return inputs;
}

// How the host behaves in one run.
struct Variant {
  std::string name;
  std::function<void(HostBehaviour &)> apply;
};

std::vector<Variant> Variants() {
  std::vector<Variant> variants = {
      {"kept", [](HostBehaviour &) {}},
      {"plain", [](HostBehaviour &b) { b = HostBehaviour{}; }},
      {"definition_reads_1", [](HostBehaviour &b) { b = {.definitionReadLimit = 1}; }},
      {"definition_reads_7_at_2048",
       [](HostBehaviour &b) { b = {.definitionReadLimit = 7, .startPosition = 2048}; }},
      {"data_reads_7", [](HostBehaviour &b) { b = {.dataReadLimit = 7}; }},
      {"data_reads_512", [](HostBehaviour &b) { b = {.dataReadLimit = 512}; }},
      {"start_100000", [](HostBehaviour &b) { b = {.startPosition = 100000}; }},
      {"upper_case_data_name", [](HostBehaviour &b) { b = {.upperCaseDataName = true}; }},
      {"no_routine_5", [](HostBehaviour &b) { b = {.withBreak = false}; }},
  };
  const std::pair<const char *, HostFault> kinds[] = {
      {"read", HostFault::Read},   {"seek", HostFault::Seek},
      {"tell", HostFault::Tell},   {"open", HostFault::Open},
      {"close", HostFault::Close}, {"allocation", HostFault::Allocation}};
  for (const auto &kind : kinds) {
    const std::string kindName = kind.first;
    const HostFault fault = kind.second;
    for (int at : {1, 2, 3, 5, 8, 13}) {
      variants.push_back({kindName + "_fails_" + std::to_string(at),
                          [fault, at](HostBehaviour &b) { b = {.fault = fault, .faultAt = at}; }});
    }
    for (int at : {3, 8}) {
      variants.push_back({kindName + "_fails_from_" + std::to_string(at),
                          [fault, at](HostBehaviour &b) {
                            b = {.fault = fault, .faultAt = at, .persistent = true};
                          }});
    }
  }
  return variants;
}

// ---------------------------------------------------------------------------
// A host that saves and restores the reading position, with VwGetData and
// VwSetData, and opens a second document on the same block.

struct PositionHost {
  std::vector<uint32_t> valueTypes;
  std::size_t valueIndex = 0;
  int stopAfter = 0;  // routine 5 answers 1 after this many records; 0: never
  int records = 0;
  int breaks = 0;
};
PositionHost *positionHost = nullptr;

int32_t DE4_CALL PositionBreak(int32_t code, int32_t value, uint32_t, uint32_t) {
  PositionHost &h = *positionHost;
  h.valueIndex = 0;
  int32_t answer = 0;
  if (code != DE4_BREAK_RECORD || ++h.breaks > 4000) answer = 1;
  if (code == DE4_BREAK_RECORD && h.stopAfter != 0 && ++h.records >= h.stopAfter) answer = 1;
  TraceLine("5(" + std::to_string(code) + "," + std::to_string(value) + ") -> " +
            std::to_string(answer));
  return answer;
}

int32_t DE4_CALL PositionValue(const void *value, uint32_t, uint32_t) {
  PositionHost &h = *positionHost;
  std::size_t index = h.valueIndex++;
  if (value == nullptr) {
    TraceLine("9 null");
  } else if (index >= h.valueTypes.size()) {
    TraceLine("9 unannounced");
  } else {
    switch (h.valueTypes[index]) {
      case DE4_VALUE_INT32:
      case DE4_VALUE_BYTES4: TraceLine("9 b:" + Hex(value, 4)); break;
      case DE4_VALUE_BYTES8: TraceLine("9 b:" + Hex(value, 8)); break;
      default:
        TraceLine("9 t:" + Hex(value, strnlen(static_cast<const char *>(value), 256)));
        break;
    }
  }
  return 0;
}

int32_t DE4_CALL PositionFieldDef(const FieldDefinition *def, uint32_t, uint32_t) {
  positionHost->valueTypes.push_back(def->valueType);
  TraceLine("15 " + Hex(def, sizeof *def));
  return 0;
}

void PositionRun(const PackedDocument &document) {
  TestHost host;
  const char *dataName = document.behaviour.upperCaseDataName ? "F.DBM" : "F.dbm";
  host.AddFile("F.DBS", document.definition);
  host.AddFile(dataName, document.data);
  PositionHost h;
  positionHost = &h;
  InstanceBlock *block = VwAllocProc();
  BufferedStream *stream = nullptr;
  VwLocalUp(host.OpenAsHost("F.DBS"), &stream, block);
  VwSetSoRtn(DE4_ROUTINE_BREAK, reinterpret_cast<De4Routine>(&PositionBreak), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&PositionValue), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&PositionFieldDef), block);
  VwSetUser(7, 8, block);

  auto open = [&] {
    FilterInfo info{};
    int16_t result = VwStreamOpen(stream, 0, "F.DBS", &info, block);
    TraceLine("VwStreamOpen -> " + std::to_string(result));
    if (result != 0) return false;
    h.valueTypes.clear();
    TraceLine("VwStreamSection -> " + std::to_string(VwStreamSection(stream, block)));
    return true;
  };
  auto read = [&](int stopAfter) {
    h.stopAfter = stopAfter;
    h.records = 0;
    h.valueIndex = 0;
    TraceLine("VwStreamRead -> " + std::to_string(VwStreamRead(stream, block)));
  };
  auto readRecord = [&](int32_t position) {
    h.valueIndex = 0;
    TraceLine("VwStreamReadRecord " + std::to_string(position) + " -> " +
              std::to_string(VwStreamReadRecord(stream, position, block)));
  };
  auto get = [&] {
    PositionData data{};
    VwGetData(&data, block);
    TraceLine("VwGetData " + std::to_string(data.recordOffset) + " " +
              std::to_string(data.recordsDelivered));
    return data;
  };
  auto set = [&](PositionData data) {
    TraceLine("VwSetData " + std::to_string(data.recordOffset) + " " +
              std::to_string(data.recordsDelivered));
    VwSetData(&data, block);
  };

  if (open()) {
    read(2);
    PositionData saved = get();
    read(0);
    PositionData end = get();
    set(saved);
    read(1);
    get();
    // A position the host made up, between two records.
    set({saved.recordOffset + 1, 5});
    read(1);
    readRecord(saved.recordOffset);
    get();
    set(end);
    read(0);
    readRecord(0);
    get();
    // The same block, opened again: nothing of the first document stays.
    if (open()) {
      read(1);
      get();
    }
  }
  HostFile *returned = nullptr;
  VwLocalDown(stream, &returned);
  VwFreeProc(block);
  positionHost = nullptr;
}

// ---------------------------------------------------------------------------

uint64_t Digest(const std::vector<std::string> &trace) {
  uint64_t hash = 14695981039346656037u;
  for (const std::string &line : trace) {
    for (char c : line) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
    hash = (hash ^ '\n') * 1099511628211u;
  }
  return hash;
}

struct TracedRun {
  std::string name;
  std::vector<std::string> trace;
};

std::vector<TracedRun> AllRuns() {
  std::vector<TracedRun> runs;
  std::vector<Variant> variants = Variants();
  for (const Input &input : KeptInputs()) {
    for (const Variant &variant : variants) {
      PackedDocument document = input.document;
      variant.apply(document.behaviour);
      TracedRun run{input.name + "/" + variant.name, {}};
      SetCallTrace(&run.trace);
      DriveReport report = DriveDocument(document);
      SetCallTrace(nullptr);
      // The driver's own checks hold in every run the guard keeps.
      EXPECT_TRUE(report.problems.empty())
          << run.name << ": " << (report.problems.empty() ? "" : report.problems[0]);
      runs.push_back(std::move(run));
    }
    TracedRun run{input.name + "/saved_positions", {}};
    SetCallTrace(&run.trace);
    PositionRun(input.document);
    SetCallTrace(nullptr);
    runs.push_back(std::move(run));
  }
  return runs;
}

// Both tests look at the same runs; they are made once.
const std::vector<TracedRun> &TracedRuns() {
  static const std::vector<TracedRun> runs = AllRuns();
  return runs;
}

std::string FileNameOf(std::string name) {
  std::replace(name.begin(), name.end(), '/', '.');
  return name + ".trace";
}

std::map<std::string, std::string> ReadDigestTable() {
  std::map<std::string, std::string> table;
  std::ifstream in(kDigestTable);
  std::string name, rest;
  while (in >> name && std::getline(in, rest))
    if (name[0] != '#') table[name] = rest;
  return table;
}

std::string TableEntry(const TracedRun &run) {
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(Digest(run.trace)));
  return " " + std::to_string(run.trace.size()) + " " + digest;
}

}  // namespace

TEST(TraceGuard, EveryKeptInputMakesExactlyTheKeptHostVisibleCalls) {
  const std::vector<TracedRun> &runs = TracedRuns();

  if (const char *dir = std::getenv("DE4_TRACE_DIR")) {
    fs::create_directories(dir);
    for (const TracedRun &run : runs) {
      std::ofstream out(fs::path(dir) / FileNameOf(run.name));
      for (const std::string &line : run.trace) out << line << '\n';
    }
  }
  if (const char *show = std::getenv("DE4_TRACE_SHOW")) {
    for (const TracedRun &run : runs)
      if (run.name.find(show) != std::string::npos) {
        std::cout << "== " << run.name << '\n';
        for (const std::string &line : run.trace) std::cout << line << '\n';
      }
  }
  if (std::getenv("DE4_TRACE_UPDATE") != nullptr) {
    fs::create_directories(kDigestTable.parent_path());
    std::ofstream out(kDigestTable);
    out << "# run, lines of its trace, digest (tests/filter/trace_guard_test.cpp)\n";
    for (const TracedRun &run : runs) out << run.name << TableEntry(run) << '\n';
    GTEST_SKIP() << "digest table rewritten: " << kDigestTable;
  }

  std::map<std::string, std::string> table = ReadDigestTable();
  ASSERT_FALSE(table.empty()) << "no digests in " << kDigestTable;
  std::vector<std::string> changed;
  for (const TracedRun &run : runs) {
    auto kept = table.find(run.name);
    if (kept == table.end()) {
      changed.push_back(run.name + " (not in the table)");
    } else if (kept->second != TableEntry(run)) {
      changed.push_back(run.name + ": kept" + kept->second + ", now" + TableEntry(run));
    }
    table.erase(run.name);
  }
  for (const auto &[name, entry] : table) changed.push_back(name + " (no longer run)");
  std::string list;
  for (const std::string &c : changed) list += "  " + c + "\n";
  EXPECT_TRUE(changed.empty())
      << changed.size() << " of " << runs.size() << " runs differ from the kept traces:\n"
      << list
      << "Compare full traces with DE4_TRACE_DIR (see the top of this test).  A new kept"
         " input, or a deliberate change of behaviour, is recorded by running the test"
         " with DE4_TRACE_UPDATE=1.";
}

// A guard that records nothing would pass every change: the runs must hold
// the calls they are meant to watch.
TEST(TraceGuard, RunsRecordHostCallsValuesAndEveryReadPath) {
  const std::vector<TracedRun> &runs = TracedRuns();
  auto contains = [&](const std::string &run, const std::string &prefix) {
    for (const TracedRun &r : runs)
      if (r.name == run)
        return std::any_of(r.trace.begin(), r.trace.end(),
                           [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    ADD_FAILURE() << "no run " << run;
    return false;
  };
  for (const char *line : {"Open 1 F.dbm -> 0", "Seek F.dbm 0 0 -> 0", "Read F.dbm 2048 -> 0 n=",
                           "Close F.dbm -> 0", "Tell F.DBS -> 0", "15 44000000",
                           "9 t:", "9 b:", "9 null", "5(5,0) -> 0", "VwStreamReadRecord"})
    EXPECT_TRUE(contains("sample/CUSTOMER/plain", line)) << line;
  EXPECT_TRUE(contains("bench/mixed_300/saved_positions", "VwSetData"));
  EXPECT_TRUE(contains("bench/mixed_300/read_fails_8", "Read F.dbm 2048 -> 1"));
  EXPECT_TRUE(contains("bench/mixed_300/open_fails_5", "Open 1 F.dbm -> 1"));
}
