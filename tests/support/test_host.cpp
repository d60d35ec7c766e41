/*
 * Plays both ends of the filter's boundary inside one process. On the file side, static routines
 * get from the HostFile pointer they are handed to its TestFile and on to the TestHost, which
 * decides about faults, logs the call and serves bytes from memory. On the output side, static
 * callbacks find their Recorder by a pair of user words and store what arrives as events, values
 * and records. Session joins the two for one document. The current host, the call trace, the
 * recorder list and the word counter are plain globals without locks, so all of this belongs on
 * one thread.
 */
#include "support/test_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace de4test {

namespace {
// The cast holds only because routines is the first member of TestFile, so both share one address.
// It must stay first.
TestFile *AsTestFile(HostFile *file) { return reinterpret_cast<TestFile *>(file); }

const char *CallName(Call kind) {
  switch (kind) {
    case Call::Open: return "Open";
    case Call::Tell: return "Tell";
    case Call::Seek: return "Seek";
    case Call::Read: return "Read";
    case Call::Close: return "Close";
  }
  return "?";
}

// The directory part of a name, separator included ("" when there is none).
std::string DirectoryOf(const std::string &name) {
  // The cut falls after the last separator of any of the three kinds: "D/SUB\A.dbm" gives "D/SUB\"
  // and "C:A.dbm" gives "C:".
  std::size_t cut = name.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Open is called without a file argument, so the host that serves it is
// the one whose file the filter opens relative to, or the last one made.
TestHost *currentHost = nullptr;

// Borrowed from the caller of SetCallTrace, so the vector must stay alive until another one or
// null is set.
std::vector<std::string> *callTrace = nullptr;

// " -> result" and what the call wrote, for the call trace.
void TraceCall(const std::string &call, int32_t result,
               const std::string &written = std::string()) {
  if (callTrace == nullptr) return;
  std::string line = call + " -> " + std::to_string(result);
  if (!written.empty()) line += " " + written;
  callTrace->push_back(std::move(line));
}
}  // namespace

void SetCallTrace(std::vector<std::string> *trace) { callTrace = trace; }
bool CallTraceOn() { return callTrace != nullptr; }
void TraceLine(std::string line) {
  if (callTrace != nullptr) callTrace->push_back(std::move(line));
}

TestHost::TestHost() { currentHost = this; }

TestHost::~TestHost() {
  // A host made or used later stays current when an older one goes. Destroying the current host
  // leaves none; an earlier one does not step back in.
  if (currentHost == this) currentHost = nullptr;
}

void TestHost::AddFile(const std::string &name, Bytes bytes) {
  // Open files share the bytes they started with, so replacing or removing a name here does not
  // disturb a file that is already open.
  directory_[name] = std::make_shared<const Bytes>(std::move(bytes));
}

void TestHost::RemoveFile(const std::string &name) { directory_.erase(name); }

TestFile *TestHost::NewFile(const std::string &name, bool byFilter) {
  auto file = std::make_unique<TestFile>();
  file->routines.Close = &TestHost::Close;
  file->routines.Read = &TestHost::Read;
  file->routines.Unused3 = nullptr;
  file->routines.Seek = &TestHost::Seek;
  file->routines.Tell = &TestHost::Tell;
  file->routines.Unused6 = nullptr;
  file->routines.Open = &TestHost::Open;
  file->host = this;
  file->name = name;
  auto found = directory_.find(name);
  // A name that is not in the directory yields an empty file instead of a failure. OpenAsHost
  // relies on this alone, while Open checks the directory before it gets here.
  file->bytes = found != directory_.end() ? found->second : std::make_shared<const Bytes>();
  file->openedByFilter = byFilter;
  TestFile *raw = file.get();
  // The object lives as long as the host, even after Close, so a second Close through the same
  // pointer still finds valid memory and can be counted.
  hostFiles_.push_back(std::move(file));
  if (byFilter) ++openByFilter_;
  return raw;
}

HostFile *TestHost::OpenAsHost(const std::string &name, uint32_t position) {
  currentHost = this;
  TestFile *file = NewFile(name, false);
  file->position = position;
  return &file->routines;
}

// One fault is held per kind, so a new order replaces the one before it.
void TestHost::FailCall(Call kind, int n, bool persistent) { faults_[kind] = Fault{n, persistent}; }

void TestHost::ClearFaults() { faults_.clear(); }

bool TestHost::Faulted(Call kind) {
  auto found = faults_.find(kind);
  // A countdown of 0 means spent or never armed. With n = 3 the calls see 3, 2 and 1, and the
  // third fails. A single fault then drops to 0, while a persistent one stays at 1 and fails from
  // there on.
  if (found == faults_.end() || found->second.countdown <= 0) return false;
  Fault &fault = found->second;
  if (fault.countdown > 1) {
    --fault.countdown;
    return false;
  }
  if (!fault.persistent) fault.countdown = 0;
  return true;
}

void TestHost::Note(std::string entry, bool ok) {
  if (!ok) entry += " failed";
  log_.push_back(std::move(entry));
}

std::vector<std::string> TestHost::LogOf(Call kind) const {
  // The space after the name makes the whole first word match, and rfind from position 0 looks at
  // the start of the entry only.
  std::string prefix = std::string(CallName(kind)) + " ";
  std::vector<std::string> out;
  for (const std::string &entry : log_)
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  return out;
}

int32_t DE4_CALL TestHost::Close(HostFile *hostFile) {
  TestFile *file = AsTestFile(hostFile);
  TestHost *host = file->host;
  bool ok = !host->Faulted(Call::Close);
  host->Note("Close " + file->name, ok);
  TraceCall("Close " + file->name, ok ? 0 : 1);
  // A Close told to fail still counts as a close. Clearing the flag makes a second Close of the
  // same file land in foreignCloses_ and keeps openByFilter_ from being lowered twice.
  if (file->openedByFilter) {
    file->openedByFilter = false;
    --host->openByFilter_;
  } else {
    ++host->foreignCloses_;
  }
  return ok ? 0 : 1;
}

int32_t DE4_CALL TestHost::Read(HostFile *hostFile, void *buffer, uint32_t size, uint32_t *count) {
  TestFile *file = AsTestFile(hostFile);
  TestHost *host = file->host;
  bool ok = !host->Faulted(Call::Read);
  host->Note("Read " + file->name + " " + std::to_string(size), ok);
  if (!ok) {
    *count = 0;
    TraceCall("Read " + file->name + " " + std::to_string(size), 1, "n=0");
    return 1;
  }
  const Bytes &bytes = *file->bytes;
  // Seek accepts offsets past the end, so the test comes before the subtraction, which would wrap
  // around otherwise. With 10 bytes, position 8 and size 4, n is 2; a read limit of 1 brings it to
  // 1. At the end the read succeeds with 0 bytes.
  uint64_t available = file->position < bytes.size() ? bytes.size() - file->position : 0;
  uint64_t n = std::min<uint64_t>(size, available);
  if (host->readLimit_ != 0) n = std::min<uint64_t>(n, host->readLimit_);
  auto limit = host->fileReadLimits_.find(file->name);
  if (limit != host->fileReadLimits_.end() && limit->second != 0)
    n = std::min<uint64_t>(n, limit->second);
  if (n != 0) std::memcpy(buffer, bytes.data() + file->position, static_cast<std::size_t>(n));
  // The position moves by what was really copied, while the reported count has the overclaim on
  // top: 2 bytes copied with an overclaim of 5 report 7.
  file->position += static_cast<uint32_t>(n);
  *count = static_cast<uint32_t>(n) + host->readOverclaim_;
  if (CallTraceOn())
    TraceCall("Read " + file->name + " " + std::to_string(size), 0,
              "n=" + std::to_string(*count) + " at=" + std::to_string(file->position - n));
  return 0;
}

int32_t DE4_CALL TestHost::Seek(HostFile *hostFile, int32_t origin, uint32_t offset) {
  TestFile *file = AsTestFile(hostFile);
  TestHost *host = file->host;
  // Only origin 0 is served. Another origin fails before Faulted is asked, so it does not use up
  // an ordered fault.
  bool ok = origin == 0 && !host->Faulted(Call::Seek);
  host->Note("Seek " + file->name + " " + std::to_string(offset), ok);
  if (CallTraceOn())
    TraceCall("Seek " + file->name + " " + std::to_string(origin) + " " + std::to_string(offset),
              ok ? 0 : 1);
  if (!ok) return 1;
  file->position = offset;
  return 0;
}

int32_t DE4_CALL TestHost::Tell(HostFile *hostFile, uint32_t *position) {
  TestFile *file = AsTestFile(hostFile);
  TestHost *host = file->host;
  // The position is written even when the call reports failure.
  bool ok = !host->Faulted(Call::Tell);
  host->Note("Tell " + file->name, ok);
  *position = file->position;
  if (CallTraceOn())
    TraceCall("Tell " + file->name, ok ? 0 : 1,
              std::string(1, '@').append(std::to_string(file->position)));
  return ok ? 0 : 1;
}

int32_t DE4_CALL TestHost::Open(HostFile **fileOut, int32_t specType, const void *spec,
                                int32_t mode) {
  // Spec type 1 carries a bare name, so a TestHost must be current. Type 9 takes the host from the
  // reference file instead: "D/CUST.dbm" with base name "CUST.DBS" opens "D/CUST.DBS".
  TestHost *host = currentHost;
  std::string name;
  if (specType == 1) {
    name = static_cast<const char *>(spec);
  } else if (specType == 9) {
    const auto *relative = static_cast<const RelativeOpenSpec *>(spec);
    TestFile *reference = AsTestFile(relative->referenceFile);
    host = reference->host;
    name = DirectoryOf(reference->name) + relative->baseName;
  }
  // For type 9 the log keeps the base name as it was passed; the resolved name shows only in the
  // trace of a successful open.
  std::string entry = "Open " + std::to_string(specType) + " " +
                      (specType == 9 ? static_cast<const RelativeOpenSpec *>(spec)->baseName
                                     : name);
  if (mode != 1) entry += " mode " + std::to_string(mode);
  // Faulted is asked before the directory, so an open of a missing name also counts down a fault.
  // An unknown spec type does not.
  bool ok = (specType == 1 || specType == 9) && !host->Faulted(Call::Open) &&
            host->directory_.count(name) != 0;
  host->Note(entry, ok);
  TraceCall(entry, ok ? 0 : 1, ok ? "file=" + name : std::string());
  // On failure the caller's file pointer is left untouched.
  if (!ok) return 1;
  *fileOut = &host->NewFile(name, true)->routines;
  return 0;
}

// ---------------------------------------------------------------------------

std::string Hex(const Bytes &bytes) { return Hex(bytes.data(), bytes.size()); }

std::string Hex(const void *bytes, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto *p = static_cast<const uint8_t *>(bytes);
  std::string out;
  out.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

std::string FieldValue::ToString() const {
  if (isNull) return "null";
  switch (valueType) {
    case DE4_VALUE_TEXT: return "'" + text + "'";
    case DE4_VALUE_INT32: return "i:" + std::to_string(integer);
    case DE4_VALUE_BYTES4: return "b4:" + Hex(bytes);
    case DE4_VALUE_BYTES8: return "b8:" + Hex(bytes);
    default: return "?";
  }
}

namespace {
// Built on first use, so it exists before any Recorder is entered, whatever the order of static
// initialization.
std::vector<Recorder *> &Recorders() {
  static std::vector<Recorder *> all;
  return all;
}
uint32_t nextWord = 0x5000;
}  // namespace

// word1_ is declared first and so initialized first: the first recorder gets 0x5000 and
// 0xA0005001, the next 0x5002 and 0xA0005003. No two live recorders share a first word, which Find
// depends on.
Recorder::Recorder() : word1_(nextWord++), word2_(0xA0000000u | nextWord++) {
  Recorders().push_back(this);
  onBreak = [](int32_t code, int32_t) { return code == DE4_BREAK_END ? 1 : 0; };
}

Recorder::~Recorder() {
  auto &all = Recorders();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Recorder *Recorder::Find(uint32_t w1, uint32_t w2) {
  for (Recorder *r : Recorders())
    if (r->word1_ == w1) {
      // The first word alone picks the recorder. A wrong second word is counted, but the call is
      // still recorded.
      if (r->word2_ != w2) ++r->wrongUserWords;
      return r;
    }
  // No recorder owns these words: count it against every recorder.
  for (Recorder *r : Recorders()) ++r->wrongUserWords;
  return nullptr;
}

// The callbacks are static and have no object, so the user words set last are their only way back
// to this recorder. Without Break nothing closes a record, and values gather in pending.
void Recorder::Register(InstanceBlock *block, bool withBreak) {
  VwSetSoRtn(DE4_ROUTINE_BREAK,
             withBreak ? reinterpret_cast<De4Routine>(&Recorder::Break) : nullptr, block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&Recorder::Value), block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_BEGIN, reinterpret_cast<De4Routine>(&Recorder::FieldsBegin), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&Recorder::FieldDef), block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_END, reinterpret_cast<De4Routine>(&Recorder::FieldsEnd), block);
  VwSetSoRtn(DE4_ROUTINE_SECTION_BEGIN, reinterpret_cast<De4Routine>(&Recorder::SectionBegin),
             block);
  VwSetSoRtn(DE4_ROUTINE_SECTION_END, reinterpret_cast<De4Routine>(&Recorder::SectionEnd), block);
  VwSetUser(word1_, word2_, block);
}

std::vector<std::string> Recorder::ReadEvents() const {
  std::vector<std::string> out;
  for (const std::string &e : events)
    if (e.rfind("9 ", 0) == 0 || e.rfind("5(", 0) == 0) out.push_back(e);
  return out;
}

// The field types, definitions and wrongUserWords are kept, so values read after a Clear are still
// decoded by the list announced earlier.
void Recorder::Clear() {
  events.clear();
  records.clear();
  pending.clear();
  breaks_ = 0;
}

int32_t DE4_CALL Recorder::Break(int32_t code, int32_t value, uint32_t w1, uint32_t w2) {
  Recorder *r = Find(w1, w2);
  if (r == nullptr) return 1;
  r->events.push_back("5(" + std::to_string(code) + "," + std::to_string(value) + ")");
  // Only a record code stores the pending values, but any code empties them, so leftovers never
  // shift the field index of the next record.
  if (code == DE4_BREAK_RECORD) r->records.push_back(r->pending);
  r->pending.clear();
  // Past the limit onBreak is no longer asked: with breakLimit 2, the third call answers 1.
  if (++r->breaks_ > r->breakLimit) return 1;
  return r->onBreak(code, value);
}

int32_t DE4_CALL Recorder::Value(const void *value, uint32_t w1, uint32_t w2) {
  Recorder *r = Find(w1, w2);
  if (r == nullptr) return 0;
  FieldValue v;
  // The count of values already pending is this field's place in the record: with two pending, the
  // third type applies. Fields beyond the announced types are read as zero-terminated text.
  std::size_t index = r->pending.size();
  v.valueType = index < r->valueTypes.size() ? r->valueTypes[index] : uint32_t{DE4_VALUE_TEXT};
  if (value != nullptr) {
    v.isNull = false;
    const auto *bytes = static_cast<const uint8_t *>(value);
    switch (v.valueType) {
      // Copying bytewise asks no alignment of the filter's pointer.
      case DE4_VALUE_INT32: std::memcpy(&v.integer, value, 4); break;
      case DE4_VALUE_BYTES4: v.bytes.assign(bytes, bytes + 4); break;
      case DE4_VALUE_BYTES8: v.bytes.assign(bytes, bytes + 8); break;
      default: v.text = static_cast<const char *>(value); break;
    }
  }
  r->events.push_back("9 " + v.ToString());
  r->pending.push_back(std::move(v));
  return 0;
}

int32_t DE4_CALL Recorder::FieldsBegin(uint32_t w1, uint32_t w2) {
  if (Recorder *r = Find(w1, w2)) {
    r->events.push_back("13");
    // A field list read again replaces the old one. Appending would put the new types behind the
    // old, and Value would pick the wrong ones.
    r->definitions.clear();
    r->valueTypes.clear();
  }
  return 0;
}

int32_t DE4_CALL Recorder::FieldDef(const FieldDefinition *def, uint32_t w1, uint32_t w2) {
  if (Recorder *r = Find(w1, w2)) {
    r->events.push_back(std::string("15 ") + def->name);
    r->definitions.push_back(*def);
    r->valueTypes.push_back(def->valueType);
  }
  return 0;
}

int32_t DE4_CALL Recorder::FieldsEnd(uint32_t w1, uint32_t w2) {
  if (Recorder *r = Find(w1, w2)) r->events.push_back("17");
  return 0;
}

int32_t DE4_CALL Recorder::SectionBegin(int32_t a, int32_t b, int32_t c, uint32_t w1, uint32_t w2) {
  if (Recorder *r = Find(w1, w2))
    r->events.push_back("18(" + std::to_string(a) + "," + std::to_string(b) + "," +
                        std::to_string(c) + ")");
  return 0;
}

int32_t DE4_CALL Recorder::SectionEnd(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t w1,
                                      uint32_t w2) {
  if (Recorder *r = Find(w1, w2))
    r->events.push_back("99(" + std::to_string(a) + "," + std::to_string(b) + "," +
                        std::to_string(c) + "," + std::to_string(d) + ")");
  return 0;
}

// ---------------------------------------------------------------------------

Session::Session(TestHost &testHost, const std::string &definitionName, uint32_t startPosition)
    : host(testHost), definitionName_(definitionName) {
  block = VwAllocProc();
  definitionFile = host.OpenAsHost(definitionName, startPosition);
  // Without a block the stream stays null and no routines are registered, so a test can check
  // block before it goes on.
  if (block != nullptr) {
    VwLocalUp(definitionFile, &stream, block);
    recorder.Register(block);
  }
}

// The stream is closed and taken down before the block it works with is freed. The recorder, a
// member, is destroyed only after this body, so late callbacks still find it. The definition file
// belongs to the TestHost, which must outlive the Session.
Session::~Session() {
  HostFile *returned = nullptr;
  VwStreamClose();
  VwLocalDown(stream, &returned);
  VwFreeProc(block);
}

int16_t Session::Open(const std::string &documentName) {
  return VwStreamOpen(stream, 0, documentName.c_str(), &info, block);
}

}  // namespace de4test
