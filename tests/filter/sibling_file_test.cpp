// Opening a file next to the definition file through the host, and closing
// it again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/platform/fixed_memory.h"
#include "filter/stream/buffered_stream.h"
#include "support/test_host.h"

using namespace de4test;
using de4filter::kNoStream;

namespace {

using Log = std::vector<std::string>;

// What the last relative open handed the host.
struct RelativeOpenSeen {
  // The record outlives each call and test, so whoever reads it must reset it first. A stale true
  // here would look like a relative open that was never made.
  bool seen = false;
  HostFile *referenceFile = nullptr;
  std::string baseName;
} lastRelativeOpen;

// The definition file's Open: notes what a relative open hands over, then
// lets the test host serve the call.
int32_t DE4_CALL NotingOpen(HostFile **fileOut, int32_t specType, const void *spec, int32_t mode) {
  // Spec type 9 is the one whose spec pointer is a RelativeOpenSpec, so the cast is valid only
  // under this test. Other types pass through unrecorded.
  if (specType == 9) {
    const auto *relative = static_cast<const RelativeOpenSpec *>(spec);
    lastRelativeOpen.seen = true;
    lastRelativeOpen.referenceFile = relative->referenceFile;
    // The name must end inside the record.
    const void *end = std::memchr(relative->baseName, 0, sizeof relative->baseName);
    // Copying as a C string is allowed only once a NUL was found within the array. Otherwise the
    // marker text goes in, which no expected base name equals, so the comparison fails without
    // reading past the record.
    lastRelativeOpen.baseName = end ? relative->baseName : "<no NUL>";
  }
  return TestHost::Open(fileOut, specType, spec, mode);
}

// Gives each test a wrapped definition file whose Open is watched, and checks afterwards that the
// test left no sibling open, no block allocated and the definition file still open.
class SiblingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the stream is wrapped, so TearDown can demand the same number once the
    // wrapper is released.
    liveAtStart_ = de4filter::LiveFixedBlocks();
    lastRelativeOpen = {};
    host_.AddFile("data/DEF.DBS", {1, 2, 3});
    definition_ = host_.OpenAsHost("data/DEF.DBS");
    definition_->Open = &NotingOpen;
    stream_ = de4filter::BufferWrap(definition_);
    ASSERT_NE(stream_, nullptr);
  }
  void TearDown() override {
    // The fault setting is not part of the fixture object, so it is reset here in case a test
    // ended with it armed.
    de4filter::SetAllocationFault(0, false);
    // Releasing the wrapper hands back the HostFile without closing it. It has to happen before
    // the block count below, which would otherwise include the wrapper.
    EXPECT_EQ(de4filter::BufferRelease(stream_), definition_);
    EXPECT_EQ(host_.OpenByFilter(), 0) << "a sibling file was left open";
    EXPECT_EQ(host_.ForeignCloses(), 0) << "the definition file was closed";
    EXPECT_EQ(de4filter::LiveFixedBlocks(), liveAtStart_);
  }

  // Empties the log as it copies it, so each check sees just the calls made since the previous
  // one.
  Log TakeLog() {
    Log log = host_.Log();
    host_.ClearLog();
    return log;
  }

  TestHost host_;
  HostFile *definition_ = nullptr;
  BufferedStream *stream_ = nullptr;
  long liveAtStart_ = 0;
};

TEST_F(SiblingFileTest, OpensByTheWholeNameThenByTheBaseNameNextToTheDefinition) {
  const std::string longBase(255, 'x');
  const std::string tooLongBase(256, 'x');
  struct Case {
    const char *name;
    std::string fileName;
    std::string present;  // the file the host has, "" for none
    Log log;
    // Also empty for "dir/", where a relative open is made with an empty name. The length of the
    // log tells the two cases apart.
    std::string relativeBase;  // "" when no relative open is made
  };
  // The base name starts after the last '/', '\' or ':', so "a:b\c/sales.dbm" gives "sales.dbm". A
  // separator at index 0 does not split, which is why "/sales.dbm" is handed over whole. With 256
  // characters after the separator the second open is skipped altogether.
  const Case cases[] = {
      {"whole name opens",
       "dir/sub:sales.dbm",
       "dir/sub:sales.dbm",
       {"Open 1 dir/sub:sales.dbm"},
       ""},
      {"base name after a colon, next to the definition",
       "dir/sub:sales.dbm",
       "data/sales.dbm",
       {"Open 1 dir/sub:sales.dbm failed", "Open 9 sales.dbm"},
       "sales.dbm"},
      {"backslashes",
       "C:\\db\\old\\sales.dbm",
       "data/sales.dbm",
       {"Open 1 C:\\db\\old\\sales.dbm failed", "Open 9 sales.dbm"},
       "sales.dbm"},
      {"the last of mixed separators",
       "a:b\\c/sales.dbm",
       "data/sales.dbm",
       {"Open 1 a:b\\c/sales.dbm failed", "Open 9 sales.dbm"},
       "sales.dbm"},
      {"no separator",
       "sales.dbm",
       "data/sales.dbm",
       {"Open 1 sales.dbm failed", "Open 9 sales.dbm"},
       "sales.dbm"},
      {"a leading separator stays part of the name",
       "/sales.dbm",
       "",
       {"Open 1 /sales.dbm failed", "Open 9 /sales.dbm failed"},
       "/sales.dbm"},
      {"a trailing separator leaves an empty base name",
       "dir/",
       "",
       {"Open 1 dir/ failed", "Open 9  failed"},
       ""},
      {"neither name opens",
       "dir/sales.dbm",
       "",
       {"Open 1 dir/sales.dbm failed", "Open 9 sales.dbm failed"},
       "sales.dbm"},
      {"a base name of 255 characters fits",
       "dir/" + longBase,
       "data/" + longBase,
       {"Open 1 dir/" + longBase + " failed", "Open 9 " + longBase},
       longBase},
      {"a base name of 256 characters does not",
       "dir/" + tooLongBase,
       "data/" + tooLongBase,
       {"Open 1 dir/" + tooLongBase + " failed"},
       ""},
      {"a long base name is no matter when the whole name opens",
       "dir/" + tooLongBase,
       "dir/" + tooLongBase,
       {"Open 1 dir/" + tooLongBase},
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lastRelativeOpen = {};
    if (!c.present.empty()) host_.AddFile(c.present, {0x5A, 0xA5});

    BufferedStream *sibling = de4filter::OpenSiblingFile(stream_, c.fileName.c_str());
    EXPECT_EQ(TakeLog(), c.log);
    // A relative open names the definition file's own HostFile.
    EXPECT_EQ(lastRelativeOpen.seen, c.log.size() == 2);
    if (lastRelativeOpen.seen) {
      EXPECT_EQ(lastRelativeOpen.referenceFile, definition_);
      EXPECT_EQ(lastRelativeOpen.baseName, c.relativeBase);
    }

    // A present file is not enough for success: the 256-character case has its file in place and
    // still gets no stream. The last log entry decides.
    if (c.present.empty() || c.log.back().ends_with("failed")) {
      EXPECT_EQ(sibling, kNoStream);
    } else {
      ASSERT_NE(sibling, kNoStream);
      ASSERT_NE(sibling, nullptr);
      EXPECT_NE(sibling->hostFile, definition_);
      // A new stream on the opened file, from its start.
      EXPECT_EQ(de4filter::BufferGetByte(sibling), 0x5A);
      EXPECT_EQ(de4filter::CloseSiblingFile(sibling), 0);
      // Reading the byte may have logged host calls of its own, so only the last entry is
      // compared. It carries the host's name for the file, such as "data/sales.dbm", even when the
      // open passed just the base name.
      Log log = TakeLog();
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.back(), "Close " + c.present);
    }
    EXPECT_EQ(host_.OpenByFilter(), 0);
    // Cases share file names, so a leftover "data/sales.dbm" would let a later case succeed that
    // expects both opens to fail.
    if (!c.present.empty()) host_.RemoveFile(c.present);
  }
}

TEST_F(SiblingFileTest, EmptyNameCallsNoHostRoutine) {
  EXPECT_EQ(de4filter::OpenSiblingFile(stream_, ""), kNoStream);
  EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(SiblingFileTest, NoMemoryForTheWrapperClosesTheFileJustOpened) {
  struct Case {
    const char *name;
    std::string present;
    Log log;
  };
  const Case cases[] = {
      {"opened by the whole name",
       "dir/sales.dbm",
       {"Open 1 dir/sales.dbm", "Close dir/sales.dbm"}},
      {"opened next to the definition",
       "data/sales.dbm",
       {"Open 1 dir/sales.dbm failed", "Open 9 sales.dbm", "Close data/sales.dbm"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host_.AddFile(c.present, {1});
    // Armed for this single call. The expected logs show the host file being opened first, so when
    // the wrapper's allocation fails there is an open file that must be closed again.
    de4filter::SetAllocationFault(1, false);
    EXPECT_EQ(de4filter::OpenSiblingFile(stream_, "dir/sales.dbm"), kNoStream);
    de4filter::SetAllocationFault(0, false);
    EXPECT_EQ(TakeLog(), c.log);
    EXPECT_EQ(host_.OpenByFilter(), 0);
    host_.RemoveFile(c.present);
  }
}

TEST_F(SiblingFileTest, CloseSucceedsEvenWhenTheHostsCloseFails) {
  host_.AddFile("data/sales.dbm", {1});
  BufferedStream *sibling = de4filter::OpenSiblingFile(stream_, "sales.dbm");
  ASSERT_NE(sibling, kNoStream);
  // Drops the two opens, the failed whole name and the relative one, so that the final check sees
  // the close alone.
  TakeLog();
  host_.FailCall(Call::Close, 1);
  // The host's error is not passed on, and the wrapper must still be freed, since TearDown
  // compares the block count.
  EXPECT_EQ(de4filter::CloseSiblingFile(sibling), 0);
  EXPECT_EQ(TakeLog(), Log{"Close data/sales.dbm failed"});
}

}  // namespace
