// The data file window: which fetches are served from the held bytes, what
// a miss asks of the host, and what the window holds after each failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

#include "filter/entry/instance_block.h"
#include "filter/platform/fixed_memory.h"
#include "filter/records/data_window.h"
#include "filter/stream/buffered_stream.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;
using de4filter::CopyFieldBytes4;
using de4filter::CopyFieldBytes8;
using de4filter::FetchRecordBytes;
using de4filter::FieldDescriptor;
using de4filter::WindowByte;

namespace {

using Log = std::vector<std::string>;

// prefix followed by n in decimal.  (Built by appending: GCC 12 at -O3
// warns falsely about "literal" + std::string.)
std::string Numbered(std::string prefix, int64_t n) {
  prefix += std::to_string(n);
  return prefix;
}

// The data file's byte at `offset`: never 0, so a 0 read from the window is
// always one the window made up.
uint8_t Pattern(int64_t offset) { return static_cast<uint8_t>(1 + offset % 251); }

// Byte i of the file is Pattern(i), so a byte found in the window tells which file offset it came
// from. The values repeat after 251 bytes and 2048 is no multiple of 251, so bytes one window
// apart differ: offset 0 holds 1 and offset 2048 holds 41.
Bytes PatternFile(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = Pattern(static_cast<int64_t>(i));
  return bytes;
}

// What one window miss asks of the host.
Log Miss(int64_t offset) {
  // The read asks for 2048 bytes whatever length was fetched and however short the file is.
  // Comparing the whole log also proves that a miss seeks once, reads once and closes the file
  // again.
  return {"Open 1 X.dbm", Numbered("Seek X.dbm ", offset), "Read X.dbm 2048", "Close X.dbm"};
}

// X.DBS opened as a host does, over a data file X.dbm of `dataFile`; the
// host log starts empty after the open.
struct OpenDocument {
  // Members are destroyed in reverse order, so the session, which is built on this host, goes
  // before it. Keep host declared first.
  TestHost host;
  std::unique_ptr<Session> session;
  // Points into the session's instance block, so it is good only as long as the session keeps that
  // block.
  FilterData *data = nullptr;

  explicit OpenDocument(Bytes dataFile) {
    DatabaseBuilder db;
    db.Field({.name = "F", .kind = 1, .displayLength = 2, .width = 2});
    db.data = std::move(dataFile);
    db.Install(host, "X.DBS");
    session = std::make_unique<Session>(host, "X.DBS");
    // ASSERT_EQ returns from the function it stands in and does not compile in a constructor,
    // hence EXPECT_EQ. A failed open is reported, but the test body still runs.
    EXPECT_EQ(session->Open(), 0);
    data = &session->block->filterData;
    host.ClearLog();
  }

  // Returns the index in windowBytes of the byte at `offset`, or -1 when the window cannot hold
  // the whole range even after a re-read.
  int16_t Fetch(int64_t offset, int32_t length) { return FetchRecordBytes(offset, length, data); }

  // No data file is left open and no stale stream is kept.
  void ExpectDataFileClosed() const {
    EXPECT_EQ(host.OpenByFilter(), 0);
    EXPECT_EQ(data->dataStream, de4filter::kNoStream);
  }
};

TEST(DataWindow, FirstFetchAfterOpenIsAMissEvenAtOffsetZero) {
  OpenDocument doc(PatternFile(5000));
  // With no valid bytes, no range lies inside the window, so offset 0 has to miss although nothing
  // else was fetched before it.
  ASSERT_EQ(doc.data->windowLength, 0);
  EXPECT_EQ(doc.Fetch(0, 1), 0);
  EXPECT_EQ(doc.host.Log(), Miss(0));
  EXPECT_EQ(doc.data->windowStart, 0);
  EXPECT_EQ(doc.data->windowLength, 2048);
  EXPECT_EQ(doc.data->windowBytes[2047], Pattern(2047));
  doc.ExpectDataFileClosed();
}

TEST(DataWindow, RangesInsideTheWindowAreHitsAndOthersRereadFromTheirOffset) {
  struct Case {
    const char *name;
    int64_t offset;
    int32_t length;
    // A hit returns the offset less windowStart: 2140 - 100 = 2040, and those 8 bytes end at 2148,
    // just where the window ends. At 2141 they would end at 2149, so the window is re-read from
    // 2141 and the index becomes 0. A range of 2049 bytes never fits, hence -1 even after the
    // re-read.
    int16_t index;
    bool miss;
  };
  // The window holds offsets 100 to 2147 when each case starts.
  const Case cases[] = {
      {"the window's first byte", 100, 1, 0, false},
      {"a range ending exactly at the window's end", 2140, 8, 2040, false},
      {"the window's last byte", 2147, 1, 2047, false},
      {"a range ending one byte past the window", 2141, 8, 0, true},
      {"a range starting one byte before the window", 99, 1, 0, true},
      {"a range larger than the window", 100, 2048 + 1, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A miss moves the window, so each case gets its own document and starts from the same window
    // at offset 100.
    OpenDocument doc(PatternFile(5000));
    ASSERT_EQ(doc.Fetch(100, 1), 0);
    doc.host.ClearLog();

    int16_t index = doc.Fetch(c.offset, c.length);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(doc.host.Log(), c.miss ? Miss(c.offset) : Log{});
    EXPECT_EQ(doc.data->windowStart, c.miss ? c.offset : 100);
    // A miss fills the window too, because the 5000-byte file has 2048 bytes left from each offset
    // used here; the furthest read ends at 2141 + 2048 = 4189.
    EXPECT_EQ(doc.data->windowLength, 2048);
    // The range too large for the window gives -1, which must not be used as a subscript.
    if (index >= 0) {
      EXPECT_EQ(doc.data->windowBytes[index], Pattern(c.offset));
    }
    doc.ExpectDataFileClosed();
  }
}

TEST(DataWindow, SmallDataFileIsServedFromOneReadUntilARangeLeavesIt) {
  struct Step {
    const char *name;
    int64_t offset;
    int32_t length;
    int16_t index;
    Log log;
    int16_t windowLength;
    int32_t windowStart;
  };
  // The order matters, as each step starts from the window the step before left. Fetching 30 bytes
  // at 90 needs the file to reach 120, but it ends at 100: the re-read brings in 10 bytes and the
  // fetch gives -1. The next fetch finds offset 92 at index 92 - 90 = 2 without a host call.
  const Step steps[] = {
      {"the first fetch reads the whole file", 0, 30, 0, Miss(0), 100, 0},
      {"a range inside it is a hit", 40, 20, 40, {}, 100, 0},
      {"a range past the file's end re-reads from its offset", 90, 30, -1, Miss(90), 10, 90},
      {"the short re-read still serves what it holds", 92, 5, 2, {}, 10, 90},
  };
  OpenDocument doc(PatternFile(100));
  // The byte after the file's 100 must be cleared by the read itself.
  doc.data->windowBytes[100] = 0xEE;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    doc.host.ClearLog();
    EXPECT_EQ(doc.Fetch(s.offset, s.length), s.index);
    EXPECT_EQ(doc.host.Log(), s.log);
    EXPECT_EQ(doc.data->windowLength, s.windowLength);
    EXPECT_EQ(doc.data->windowStart, s.windowStart);
    // The byte just after the valid ones is 0 after each step: index 100 at first, where 0xEE was
    // planted, and index 10 once the window has shrunk.
    EXPECT_EQ(doc.data->windowBytes[doc.data->windowLength], 0);
    doc.ExpectDataFileClosed();
  }
  // The window now holds offsets 90 to 99, so index 0 is the file's byte 90 and index 9 its last
  // one.
  EXPECT_EQ(doc.data->windowBytes[0], Pattern(90));
  EXPECT_EQ(doc.data->windowBytes[9], Pattern(99));
}

TEST(DataWindow, FailedMissesLeaveTheWindowAsTheFailureDictates) {
  struct Case {
    const char *name;
    std::function<void(TestHost &)> fault;
    int64_t offset;
    int32_t length;
    Log log;
    int16_t windowLength;  // afterwards; -1: as it was (offsets 0 to 2047)
    int32_t windowStart;
  };
  // The stage of the failure decides what remains. If the open or the wrapper's allocation fails,
  // the old window stays as it was. Once positioning is attempted the old contents are given up:
  // windowStart becomes the new offset and windowLength the count of bytes read, which is 0 when
  // Seek or Read fails.
  const Case cases[] = {
      {"the data file cannot be opened by either name",
       [](TestHost &h) { h.RemoveFile("X.dbm"); },
       2500,
       10,
       {"Open 1 X.dbm failed", "Open 9 X.dbm failed"},
       -1,
       0},
      {"no memory for the data file's wrapper",
       [](TestHost &) { de4filter::SetAllocationFault(1, false); },
       2500,
       10,
       {"Open 1 X.dbm", "Close X.dbm"},
       -1,
       0},
      {"Seek fails",
       [](TestHost &h) { h.FailCall(Call::Seek, 1); },
       2500,
       10,
       {"Open 1 X.dbm", "Seek X.dbm 2500 failed", "Close X.dbm"},
       0,
       2500},
      {"Read fails",
       [](TestHost &h) { h.FailCall(Call::Read, 1); },
       2500,
       10,
       {"Open 1 X.dbm", "Seek X.dbm 2500", "Read X.dbm 2048 failed", "Close X.dbm"},
       0,
       2500},
      {"a fetch at the file's end reads nothing", [](TestHost &) {}, 3000, 1, Miss(3000), 0, 3000},
      {"a fetch past the file's end reads nothing", [](TestHost &) {}, 3500, 1, Miss(3500), 0,
       3500},
      {"a range cut by the file's end keeps the bytes read", [](TestHost &) {}, 2990, 20,
       Miss(2990), 10, 2990},
      {"a length above the window's size reads it full", [](TestHost &) {}, 100, 2049, Miss(100),
       2048, 100},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenDocument doc(PatternFile(3000));
    // Fills the window with offsets 0 to 2047, so a fetch at 2500 has to go to the host, and a
    // wrongly discarded window can be told from a kept one.
    ASSERT_EQ(doc.Fetch(0, 10), 0);
    doc.host.ClearLog();

    // The fault is set after the first fetch has succeeded, so it strikes the miss under test.
    c.fault(doc.host);
    // Here -1 means that the whole range is not held, not that the window is empty: 20 bytes at
    // 2990 get 10, and 2049 bytes at 100 get 2048.
    EXPECT_EQ(doc.Fetch(c.offset, c.length), -1);
    // The allocation fault is not set through the document's host, so a new host does not clear
    // it. It is reset here before the next case opens its document.
    de4filter::SetAllocationFault(0, false);
    doc.host.ClearFaults();
    EXPECT_EQ(doc.host.Log(), c.log);
    doc.ExpectDataFileClosed();

    if (c.windowLength >= 0) {
      EXPECT_EQ(doc.data->windowLength, c.windowLength);
      EXPECT_EQ(doc.data->windowStart, c.windowStart);
      if (c.windowLength > 0) {
        EXPECT_EQ(doc.data->windowBytes[0], Pattern(c.offset));
      }
      continue;
    }
    // The old window is still good for what it held.
    EXPECT_EQ(doc.data->windowLength, 2048);
    EXPECT_EQ(doc.data->windowStart, 0);
    doc.host.ClearLog();
    // A hit at index 10 with an empty log shows that the kept bytes are still served without
    // reopening the file.
    EXPECT_EQ(doc.Fetch(10, 5), 10);
    EXPECT_EQ(doc.host.Log(), Log{});
  }
}

TEST(DataWindow, RangesNoDataFileCanHoldFailWithoutAHostCall) {
  struct Case {
    const char *name;
    // 64 bits wide, so that a sum such as INT32_MAX + 65535 arrives unwrapped and can be refused
    // instead of turning into a negative offset.
    int64_t offset;
    int32_t length;
    bool reachesHost;
  };
  // The end of the range, offset + length, may reach INT32_MAX but not pass it. INT32_MAX - 10
  // with length 10 ends exactly there and goes to the host; INT32_MAX - 9 ends one further and is
  // refused.
  const Case cases[] = {
      {"a negative offset", -1, 1, false},
      {"a byte at the largest offset", INT32_MAX, 1, false},
      {"a range one byte past the largest offset", INT32_MAX - 9, 10, false},
      {"a record offset plus a field offset past 32 bits", int64_t{INT32_MAX} + 65535, 2, false},
      // The last range a data file could still hold is asked for.
      {"a range ending at the largest offset", INT32_MAX - 10, 10, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenDocument doc(PatternFile(100));
    ASSERT_EQ(doc.Fetch(0, 1), 0);
    doc.host.ClearLog();

    EXPECT_EQ(doc.Fetch(c.offset, c.length), -1);
    EXPECT_EQ(doc.host.Log(), c.reachesHost ? Miss(c.offset) : Log{});
    // A refused range leaves the 100-byte window alone. The one that reaches the host seeks far
    // past the file's end, reads nothing and so empties the window.
    EXPECT_EQ(doc.data->windowLength, c.reachesHost ? 0 : 100);
    doc.ExpectDataFileClosed();
  }
}

TEST(DataWindow, BytesOutsideTheValidPartReadAsZero) {
  OpenDocument small(PatternFile(100));
  ASSERT_EQ(small.Fetch(0, 1), 0);
  // A stale byte beyond the valid ones must not show through.
  small.data->windowBytes[101] = 0xEE;
  EXPECT_EQ(WindowByte(small.data, 99), Pattern(99));
  EXPECT_EQ(WindowByte(small.data, 100), 0);
  EXPECT_EQ(WindowByte(small.data, 101), 0);
  EXPECT_EQ(WindowByte(small.data, -1), 0);

  OpenDocument full(PatternFile(5000));
  ASSERT_EQ(full.Fetch(0, 1), 0);
  EXPECT_EQ(WindowByte(full.data, 2047), Pattern(2047));
  EXPECT_EQ(WindowByte(full.data, 2048), 0);
  // The index has to be checked against windowLength before the array is touched; this one lies
  // far outside it.
  EXPECT_EQ(WindowByte(full.data, INT32_MAX), 0);
}

TEST(DataWindow, FieldCopiesTakeTheBytesFromTheFieldsFirstByteOn) {
  auto P = [](int64_t offset) { return Pattern(offset); };
  // The file's 100 bytes have the values 1 to 100, so neither 0xAA here nor the 0xEE put in the
  // window can be mistaken for file data.
  const Bytes untouched(8, 0xAA);
  struct Case {
    const char *name;
    int32_t recordOffset;
    uint16_t fieldOffset;
    // The width decides whether the copy succeeds, copySize how many bytes are written. A 2-byte
    // field at 90 + 8 = 98 is wholly in the file, so 8 bytes are copied, the last 6 as 0. At 98 +
    // 1 = 99 its second byte is missing, so the result is 0 and the destination stays untouched.
    uint8_t width;
    int copySize;
    int result;
    Bytes destination;  // all 8 bytes of it afterwards
    bool reachesHost;
  };
  const Case cases[] = {
      {"a 2-byte field copied as 4 takes the 2 bytes after it",
       10,
       3,
       2,
       4,
       1,
       {P(13), P(14), P(15), P(16), 0xAA, 0xAA, 0xAA, 0xAA},
       true},
      {"an 8-byte field copied as 8",
       20,
       1,
       8,
       8,
       1,
       {P(21), P(22), P(23), P(24), P(25), P(26), P(27), P(28)},
       true},
      {"bytes past the file's end copy as 0",
       90,
       8,
       2,
       8,
       1,
       {P(98), P(99), 0, 0, 0, 0, 0, 0},
       true},
      {"a field cut by the file's end", 98, 1, 2, 4, 0, untouched, true},
      {"a field past the file's end", 99, 1, 2, 8, 0, untouched, true},
      {"a field past the 32-bit offsets", INT32_MAX - 1, 65535, 2, 4, 0, untouched, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenDocument doc(PatternFile(100));
    // The field's first byte lies at recordOffset + fieldOffset, 10 + 3 = 13 in the first case.
    doc.data->recordOffset = c.recordOffset;
    // Stale bytes beyond what a read brings in must not reach a copy.
    std::fill(std::begin(doc.data->windowBytes), std::end(doc.data->windowBytes), uint8_t{0xEE});
    FieldDescriptor field{.kind = 3, .width = c.width, .fieldOffset = c.fieldOffset};
    Bytes destination = untouched;
    int result = c.copySize == 4 ? CopyFieldBytes4(field, destination.data(), doc.data)
                                 : CopyFieldBytes8(field, destination.data(), doc.data);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Hex(destination), Hex(c.destination));
    // Nothing has been fetched in this document yet, so a copy has to go to the host unless its
    // offset is refused beforehand.
    EXPECT_EQ(doc.host.Log().empty(), !c.reachesHost);
    doc.ExpectDataFileClosed();
  }
}

}  // namespace
