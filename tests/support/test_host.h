// A host for tests: in-memory files in a case-sensitive directory, a log of
// every call the filter makes on them, faults on demand, and a recorder of
// the output routine calls.
//
// Portable standard C++: the Windows host test builds it as well.
#ifndef DE4_TESTS_SUPPORT_TEST_HOST_H
#define DE4_TESTS_SUPPORT_TEST_HOST_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "de4filter.h"

namespace de4test {

using Bytes = std::vector<uint8_t>;

enum class Call { Open, Tell, Seek, Read, Close };

class TestHost;

// The host's file object: the seven routines first, then the host's own.
struct TestFile {
  HostFile routines;
  TestHost *host;
  std::string name;
  std::shared_ptr<const Bytes> bytes;
  uint32_t position = 0;
  bool openedByFilter = false;
};

class TestHost {
 public:
  TestHost();
  ~TestHost();
  TestHost(const TestHost &) = delete;
  TestHost &operator=(const TestHost &) = delete;

  // The directory: whole names, compared case-sensitively.
  void AddFile(const std::string &name, Bytes bytes);
  void RemoveFile(const std::string &name);

  // The host's own file object for `name`, standing at `position`, as a
  // host hands it to VwLocalUp.  Owned by the TestHost.
  HostFile *OpenAsHost(const std::string &name, uint32_t position = 0);

  // Faults.  The n-th call of `kind` from now fails (1 = the next); with
  // `persistent` every later one fails too.
  void FailCall(Call kind, int n, bool persistent = false);
  void ClearFaults();
  // Every Read hands over at most this many bytes (0: no limit).
  void SetReadLimit(uint32_t bytes) { readLimit_ = bytes; }
  // The same for the file called `name` alone (0: no limit of its own).
  void SetReadLimit(const std::string &name, uint32_t bytes) { fileReadLimits_[name] = bytes; }
  // A Read that reports success but claims this many bytes more than it
  // was asked for (a misbehaving host).
  void SetReadOverclaim(uint32_t bytes) { readOverclaim_ = bytes; }

  // Every call on a file, in order: "Open 1 CUST.dbm", "Open 9 CUST.dbm",
  // "Tell CUST.DBS", "Seek CUST.dbm 40", "Read CUST.dbm 2048", "Close
  // CUST.dbm".  A failed call ends in " failed".
  const std::vector<std::string> &Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // The log entries of one kind only.
  std::vector<std::string> LogOf(Call kind) const;

  // Files the filter opened and has not closed yet.
  int OpenByFilter() const { return openByFilter_; }
  // Closes of a file the filter did not open itself.
  int ForeignCloses() const { return foreignCloses_; }

  // The routines, for tests that call them directly.
  static int32_t DE4_CALL Close(HostFile *file);
  static int32_t DE4_CALL Read(HostFile *file, void *buffer, uint32_t size, uint32_t *count);
  static int32_t DE4_CALL Seek(HostFile *file, int32_t origin, uint32_t offset);
  static int32_t DE4_CALL Tell(HostFile *file, uint32_t *position);
  static int32_t DE4_CALL Open(HostFile **fileOut, int32_t specType, const void *spec,
                               int32_t mode);

 private:
  bool Faulted(Call kind);
  TestFile *NewFile(const std::string &name, bool byFilter);
  void Note(std::string entry, bool ok);

  struct Fault {
    int countdown = 0;
    bool persistent = false;
  };
  std::map<std::string, std::shared_ptr<const Bytes>> directory_;
  std::vector<std::unique_ptr<TestFile>> hostFiles_;
  std::map<Call, Fault> faults_;
  std::vector<std::string> log_;
  uint32_t readLimit_ = 0;
  std::map<std::string, uint32_t> fileReadLimits_;
  uint32_t readOverclaim_ = 0;
  int openByFilter_ = 0;
  int foreignCloses_ = 0;
};

// One value that routine 9 handed over, as the field's announced value type
// reads it.
struct FieldValue {
  bool isNull = true;
  uint32_t valueType = DE4_VALUE_TEXT;
  std::string text;
  int32_t integer = 0;
  Bytes bytes;
  // "null", "'text'", "i:-1", "b4:01020304", "b8:0102030405060708".
  std::string ToString() const;
};

// Registers all seven output routines and records what they receive.
class Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  // VwSetSoRtn for every routine and VwSetUser with this recorder's words.
  // `withBreak` false leaves routine 5 unregistered.
  void Register(InstanceBlock *block, bool withBreak = true);

  // Routine 5's answer; by default 0 for a record and 1 at the end.  After
  // `breakLimit` calls every answer is 1, so a test never loops forever.
  std::function<int32_t(int32_t code, int32_t value)> onBreak;
  int breakLimit = 100000;

  // The value type of each field, in order, as routine 15 announced it.
  // Set it directly when no field list was read.
  std::vector<uint32_t> valueTypes;

  // Every call in order: "18(2,0,0)", "13", "15 NAME", "17",
  // "99(84,2154340,0,0)", "9 'abc'", "9 null", "5(5,0)", "5(2,0)".
  std::vector<std::string> events;
  std::vector<FieldDefinition> definitions;
  // The values of each record, closed by routine 5.
  std::vector<std::vector<FieldValue>> records;
  std::vector<FieldValue> pending;  // values since the last routine 5
  // Calls that arrived with user words other than this recorder's.
  int wrongUserWords = 0;

  // events, without the field list part: only routine 9 and 5 entries.
  std::vector<std::string> ReadEvents() const;
  void Clear();

  uint32_t word1() const { return word1_; }
  uint32_t word2() const { return word2_; }

 private:
  static Recorder *Find(uint32_t word1, uint32_t word2);
  static int32_t DE4_CALL Break(int32_t code, int32_t value, uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL Value(const void *value, uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL FieldsBegin(uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL FieldDef(const FieldDefinition *def, uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL FieldsEnd(uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL SectionBegin(int32_t a, int32_t b, int32_t c, uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL SectionEnd(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t w1,
                                     uint32_t w2);
  uint32_t word1_;
  uint32_t word2_;
  int breaks_ = 0;
};

// What a host does for one document: a block, the stream around the
// definition file, the recorder's routines.  Everything is released in the
// destructor, in the host's order.
class Session {
 public:
  Session(TestHost &host, const std::string &definitionName, uint32_t startPosition = 0);
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  int16_t Open(const std::string &documentName);
  int16_t Open() { return Open(definitionName_); }
  int16_t Section() { return VwStreamSection(stream, block); }
  int16_t Read() { return VwStreamRead(stream, block); }
  int16_t ReadRecord(int32_t position) { return VwStreamReadRecord(stream, position, block); }

  TestHost &host;
  Recorder recorder;
  InstanceBlock *block = nullptr;
  BufferedStream *stream = nullptr;
  HostFile *definitionFile = nullptr;
  FilterInfo info{};

 private:
  std::string definitionName_;
};

std::string Hex(const Bytes &bytes);
std::string Hex(const void *bytes, std::size_t size);

// A full account of what crosses the boundary, for the trace tests: every
// call on a file of any TestHost with its arguments and results, and every
// line that a host program adds with TraceLine.  Null (the default) keeps
// nothing.
void SetCallTrace(std::vector<std::string> *trace);
bool CallTraceOn();
void TraceLine(std::string line);

}  // namespace de4test

#endif
