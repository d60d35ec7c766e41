// The definition file's reader: what it asks of the host, and that every
// byte it gives is the file's byte at its position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/platform/fixed_memory.h"
#include "filter/stream/buffered_stream.h"
#include "support/test_host.h"

using namespace de4test;
using de4filter::BufferGetByte;
using de4filter::BufferSeek;
using de4filter::BufferTell;

namespace {

using Log = std::vector<std::string>;

// Bytes that differ from their neighbours and do not repeat every 256 or
// 2048 bytes, so a byte from the wrong offset shows.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

class BufferedStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = de4filter::LiveFixedBlocks(); }
  void TearDown() override {
    if (stream_ != nullptr) {
      EXPECT_EQ(de4filter::BufferRelease(stream_), file_);
    }
    EXPECT_EQ(host_.ForeignCloses(), 0) << "the stream closed its file";
    EXPECT_EQ(de4filter::LiveFixedBlocks(), liveAtStart_);
  }

  // A stream on a file "F" of `bytes`, whose host object stands at
  // `position`.
  void Wrap(Bytes bytes, uint32_t position = 0) {
    bytes_ = std::move(bytes);
    host_.AddFile("F", bytes_);
    file_ = host_.OpenAsHost("F", position);
    stream_ = de4filter::BufferWrap(file_);
    ASSERT_NE(stream_, nullptr);
  }

  // The host calls since the last look.
  Log TakeLog() {
    Log log = host_.Log();
    host_.ClearLog();
    return log;
  }

  // The stream only ever reads inside its buffer.  (The buffer is part of
  // a larger block, so a sanitizer would not see a small overrun.)
  ::testing::AssertionResult CursorInside() const {
    const uint8_t *end = stream_->buffer + de4filter::kStreamBufferSize;
    if (stream_->bufferLength > de4filter::kStreamBufferSize)
      return ::testing::AssertionFailure() << "bufferLength " << stream_->bufferLength;
    if (stream_->cursor < stream_->buffer || stream_->cursor > end)
      return ::testing::AssertionFailure() << "cursor at " << stream_->cursor - stream_->buffer;
    if (stream_->remaining > 0 &&
        stream_->cursor + stream_->remaining > stream_->buffer + stream_->bufferLength)
      return ::testing::AssertionFailure()
             << stream_->remaining << " bytes remaining from " << stream_->cursor - stream_->buffer;
    return ::testing::AssertionSuccess();
  }

  // Reads bytes [from, from + count) and checks each, and the position
  // after it.
  void ExpectBytes(uint32_t from, uint32_t count) {
    for (uint32_t i = from; i < from + count; ++i) {
      ASSERT_EQ(BufferGetByte(stream_), bytes_[i]) << "byte " << i;
      ASSERT_EQ(BufferTell(stream_), i + 1) << "after byte " << i;
      ASSERT_TRUE(CursorInside()) << "after byte " << i;
    }
  }

  TestHost host_;
  Bytes bytes_;
  HostFile *file_ = nullptr;
  BufferedStream *stream_ = nullptr;
  long liveAtStart_ = 0;
};

TEST_F(BufferedStreamTest, NewStreamReadsFromOffsetZeroWhereverTheFileStands) {
  struct Case {
    const char *name;
    uint32_t hostPosition;
    Log firstRead;
  };
  const Case cases[] = {
      {"file at 0", 0, {"Tell F", "Read F 2048"}},
      {"file moved", 7, {"Tell F", "Seek F 0", "Read F 2048"}},
      {"file past its end", 100, {"Tell F", "Seek F 0", "Read F 2048"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Wrap(Pattern(10), c.hostPosition);
    EXPECT_EQ(BufferTell(stream_), 0u);
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 1));
    EXPECT_EQ(TakeLog(), c.firstRead);
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(1, 9));
    EXPECT_EQ(TakeLog(), Log{}) << "the rest came from the buffer";
    EXPECT_EQ(BufferGetByte(stream_), -1);
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
    TakeLog();
  }
}

TEST_F(BufferedStreamTest, EmptyFileGivesEndOfDataEachTimeAfterAFreshRead) {
  Wrap({});
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(BufferGetByte(stream_), -1);
    EXPECT_EQ(TakeLog(), (Log{"Tell F", "Read F 2048"}));
  }
}

TEST_F(BufferedStreamTest, LongFileComesInWholeBuffersWithoutRepositioning) {
  Wrap(Pattern(5000));
  std::vector<uint32_t> refills;
  for (uint32_t i = 0; i < 5000; ++i) {
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(i, 1));
    if (i % de4filter::kStreamBufferSize == 0) refills.push_back(stream_->bufferLength);
  }
  EXPECT_EQ(refills, (std::vector<uint32_t>{2048, 2048, 904}));
  EXPECT_EQ(BufferGetByte(stream_), -1);
  EXPECT_EQ(BufferGetByte(stream_), -1);
  // Tell agrees with the buffer's end every time, so no Seek is needed.
  EXPECT_EQ(TakeLog(), (Log{"Tell F", "Read F 2048", "Tell F", "Read F 2048", "Tell F",
                            "Read F 2048", "Tell F", "Read F 2048", "Tell F", "Read F 2048"}));
}

TEST_F(BufferedStreamTest, HighByteValuesAreNeverTakenForTheEnd) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  Wrap(all);
  for (int16_t i = 0; i < 256; ++i) ASSERT_EQ(BufferGetByte(stream_), i);
  EXPECT_EQ(BufferGetByte(stream_), -1);
}

TEST_F(BufferedStreamTest, SeekInsideTheBufferCostsNoHostCall) {
  struct Case {
    const char *name;
    uint32_t readFirst;  // bytes read before the seek
    uint32_t offset;
    bool hit;
  };
  const Case cases[] = {
      {"first buffered byte", 1, 0, true},
      {"inside the buffer", 1, 1000, true},
      {"last buffered byte", 1, 2047, true},
      {"start of a later buffer", 2049, 2048, true},
      {"one past the buffered bytes", 1, 2048, false},
      {"far past the buffer", 1, 4999, false},
      {"before a later buffer", 2049, 100, false},
      {"nothing buffered yet", 0, 0, false},
      {"past the end of the file", 1, 6000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Wrap(Pattern(5000));
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, c.readFirst));
    TakeLog();

    EXPECT_EQ(BufferSeek(stream_, c.offset, 0), 0);
    EXPECT_EQ(BufferTell(stream_), c.offset);
    const Log seekLog = c.hit ? Log{} : Log{"Seek F " + std::to_string(c.offset)};
    EXPECT_EQ(TakeLog(), seekLog);

    if (c.offset < 5000) {
      ASSERT_NO_FATAL_FAILURE(ExpectBytes(c.offset, 1));
    } else {
      EXPECT_EQ(BufferGetByte(stream_), -1);
    }
    // After a miss the file already stands at the offset: no second Seek.
    const Log readLog = c.hit ? Log{} : Log{"Tell F", "Read F 2048"};
    EXPECT_EQ(TakeLog(), readLog);
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
  }
}

TEST_F(BufferedStreamTest, FailedSeekIsReportedAndRetriedByTheNextRead) {
  Wrap(Pattern(5000));
  ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 1));
  TakeLog();
  host_.FailCall(Call::Seek, 1);
  EXPECT_EQ(BufferSeek(stream_, 3000, 0), -1);
  EXPECT_EQ(BufferTell(stream_), 3000u);
  EXPECT_EQ(TakeLog(), Log{"Seek F 3000 failed"});

  ASSERT_NO_FATAL_FAILURE(ExpectBytes(3000, 2));
  EXPECT_EQ(TakeLog(), (Log{"Tell F", "Seek F 3000", "Read F 2048"}));
}

TEST_F(BufferedStreamTest, SeekFailingInARefillReadsNothingAndTheNextByteRetries) {
  struct Case {
    const char *name;
    uint32_t hostPosition;
    uint32_t readFirst;
    bool moveFileAfterwards;  // somebody else moves the host's file
    uint32_t refillAt;
  };
  const Case cases[] = {
      {"new stream on a moved file", 7, 0, false, 0},
      {"file moved between two refills", 0, 2048, true, 2048},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Wrap(Pattern(5000), c.hostPosition);
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, c.readFirst));
    if (c.moveFileAfterwards) TestHost::Seek(file_, 0, 10);
    TakeLog();

    // Whatever a Read gave now would be taken for the bytes at refillAt.
    host_.FailCall(Call::Seek, 1);
    EXPECT_EQ(BufferGetByte(stream_), -1);
    const std::string seek = "Seek F " + std::to_string(c.refillAt);
    EXPECT_EQ(TakeLog(), (Log{"Tell F", seek + " failed"}));
    EXPECT_TRUE(CursorInside());

    ASSERT_NO_FATAL_FAILURE(ExpectBytes(c.refillAt, 100));
    EXPECT_EQ(TakeLog(), (Log{"Tell F", seek, "Read F 2048"}));
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
  }
}

TEST_F(BufferedStreamTest, ShortReadsStillGiveEveryByte) {
  for (uint32_t limit : {1u, 100u, 2047u}) {
    SCOPED_TRACE("reads of at most " + std::to_string(limit));
    Wrap(Pattern(5000));
    host_.SetReadLimit(limit);
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 5000));
    EXPECT_EQ(BufferGetByte(stream_), -1);
    EXPECT_EQ(host_.LogOf(Call::Seek), Log{});
    // Back into the middle: a hit or a miss depending on the buffer's size.
    EXPECT_EQ(BufferSeek(stream_, 2500, 0), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(2500, 200));
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
    TakeLog();
  }
}

TEST_F(BufferedStreamTest, HostThatOverclaimsItsReadNeverMovesTheCursorOutside) {
  for (uint32_t overclaim : {1u, 100000u}) {
    SCOPED_TRACE("claims " + std::to_string(overclaim) + " bytes too many");
    Wrap(Pattern(5000));
    host_.SetReadOverclaim(overclaim);
    // Whole buffers are held to the size asked for, so they stay right.
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 4096));
    // What follows the short last Read is the host's word against the
    // file's: only the bounds can be checked.
    for (int i = 0; i < 3 * 2048; ++i) {
      int16_t byte = BufferGetByte(stream_);
      ASSERT_GE(byte, -1);
      ASSERT_LE(byte, 255);
      ASSERT_TRUE(CursorInside()) << "read " << i;
    }
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
    host_.SetReadOverclaim(0);
  }
}

TEST_F(BufferedStreamTest, TensOfThousandsOfFailedReadsThenAWorkingHost) {
  enum class Failure { ReadsFail, SeeksFail, PastTheEnd };
  struct Case {
    const char *name;
    Failure failure;
    uint32_t hostPosition;
    uint32_t failedAt;  // where the stream's buffer begins meanwhile
    std::size_t reads;  // Reads the host saw by then
  };
  // Each failure asks the host again; a Seek that failed keeps the Read
  // from taking bytes from the wrong place.
  const Case cases[] = {
      {"every Read fails", Failure::ReadsFail, 0, 0, 40000},
      {"every Seek fails", Failure::SeeksFail, 5, 0, 0},
      {"past the end of the data", Failure::PastTheEnd, 0, 3000, 2 + 40000},
  };
  constexpr int kFailedReads = 40000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Wrap(Pattern(3000), c.hostPosition);
    if (c.failure == Failure::ReadsFail) host_.FailCall(Call::Read, 1, true);
    if (c.failure == Failure::SeeksFail) host_.FailCall(Call::Seek, 1, true);
    if (c.failure == Failure::PastTheEnd) {
      ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 3000));
    }

    for (int i = 0; i < kFailedReads; ++i) {
      ASSERT_EQ(BufferGetByte(stream_), -1) << "read " << i;
      ASSERT_TRUE(CursorInside()) << "read " << i;
    }
    EXPECT_EQ(host_.LogOf(Call::Read).size(), c.reads);
    // The position may run past the end but never wraps back before it.
    EXPECT_GE(BufferTell(stream_), c.failedAt);
    EXPECT_LE(BufferTell(stream_), c.failedAt + 32768u);

    host_.ClearFaults();
    if (c.failure == Failure::PastTheEnd) {
      EXPECT_EQ(BufferSeek(stream_, 0, 0), 0);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectBytes(0, 3000));
    EXPECT_EQ(BufferGetByte(stream_), -1);
    de4filter::BufferRelease(stream_);
    stream_ = nullptr;
    TakeLog();
  }
}

TEST_F(BufferedStreamTest, WrapAndReleaseLeaveTheHostFileAlone) {
  Wrap(Pattern(10), 4);
  EXPECT_EQ(stream_->hostFile, file_);
  EXPECT_EQ(de4filter::BufferRelease(stream_), file_);
  stream_ = nullptr;
  EXPECT_EQ(TakeLog(), Log{}) << "neither wrapping nor releasing calls the host";
  EXPECT_EQ(de4filter::BufferRelease(nullptr), nullptr);

  de4filter::SetAllocationFault(1, false);
  EXPECT_EQ(de4filter::BufferWrap(file_), nullptr);
  de4filter::SetAllocationFault(0, false);
  EXPECT_EQ(TakeLog(), Log{});
}

}  // namespace
