// The window read ahead that every real file is read through: whatever the
// reads' sizes and places, it gives what reading the file itself gives,
// and a fault in the file costs only the reads that meet it.
#include "reader/read_ahead.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using de4reader::ReadAhead;

// A file of `size` bytes (byte i is i * 7 + i / 251, so no two windows
// look alike) that fails every read touching byte `fault`, and counts its
// reads.
struct FakeFile {
  std::size_t size = 0;
  std::optional<uint64_t> fault;
  int reads = 0;

  unsigned char At(uint64_t i) const { return static_cast<unsigned char>(i * 7 + i / 251); }

  bool ReadAt(uint64_t offset, unsigned char *out, std::size_t want, std::size_t &got) {
    ++reads;
    got = 0;
    if (offset >= size) return true;
    const std::size_t n = std::min<uint64_t>(want, size - offset);
    if (fault && *fault >= offset && *fault < offset + n) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = At(offset + i);
    got = n;
    return true;
  }
};

struct Step {
  uint64_t offset;
  std::size_t size;
};

struct Case {
  const char *name;
  std::size_t fileSize;
  std::vector<Step> steps;
  std::optional<uint64_t> fault;
};

TEST(ReadAhead, GivesWhatTheFileHoldsWherePreviousReadsLeftTheWindow) {
  constexpr std::size_t W = ReadAhead::kBytes;
  const std::vector<Case> cases = {
      {"the filter's blocks, in order",
       3 * W + 100,
       {{0, 2048}, {2048, 2048}, {W - 1024, 2048}, {3 * W, 2048}, {3 * W + 100, 2048}}},
      {"back and forth", 2 * W, {{W + 10, 100}, {5, 100}, {W + 20, 100}, {W - 50, 100}}},
      {"as large as the window and larger", 4 * W, {{10, W}, {20, 2 * W + 3}, {30, 10}}},
      {"past the end and at it", 5000, {{4990, 2048}, {5000, 2048}, {9000, 16}, {0, 5000}}},
      {"an empty file", 0, {{0, 2048}}},
      {"a fault past the bytes asked for",
       3 * W,
       {{0, 2048}, {2048, 2048}, {W, 10}},
       uint64_t{40000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file{c.fileSize, c.fault};
    ReadAhead ahead;
    for (const Step &step : c.steps) {
      SCOPED_TRACE(step.offset);
      std::vector<unsigned char> got(step.size, 0xEE);
      std::size_t count = 99;
      ASSERT_TRUE(ahead.Read(step.offset, got.data(), step.size, count,
                             [&](uint64_t at, unsigned char *out, std::size_t want,
                                 std::size_t &n) { return file.ReadAt(at, out, want, n); }));
      const std::size_t expected = step.offset >= c.fileSize
                                       ? 0
                                       : std::min<uint64_t>(step.size, c.fileSize - step.offset);
      ASSERT_EQ(count, expected);
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(got[i], file.At(step.offset + i)) << i;
    }
  }
}

TEST(ReadAhead, ReadsTheFileOnceAWindowAndFailsOnlyAtTheFault) {
  FakeFile file{1 << 20, uint64_t{300000}};
  ReadAhead ahead;
  auto read = [&](uint64_t offset, std::size_t size, std::size_t &count) {
    std::vector<unsigned char> out(size);
    return ahead.Read(offset, out.data(), size, count,
                      [&](uint64_t at, unsigned char *o, std::size_t want, std::size_t &n) {
                        return file.ReadAt(at, o, want, n);
                      });
  };
  std::size_t count = 0;
  uint64_t offset = 0;
  // 2048-byte blocks are read 32 to a read of the file.
  for (; offset < 4 * ReadAhead::kBytes; offset += 2048) ASSERT_TRUE(read(offset, 2048, count));
  EXPECT_EQ(file.reads, 4);
  // In the window that holds the fault, every block before it is read on
  // its own.
  for (; offset + 2048 <= 300000; offset += 2048) ASSERT_TRUE(read(offset, 2048, count));
  // The block that holds the fault fails, and so it does again.
  EXPECT_FALSE(read(offset, 2048, count));
  EXPECT_FALSE(read(offset, 2048, count));
  // Past it, reading goes on.
  ASSERT_TRUE(read(offset + 2048, 2048, count));
  EXPECT_EQ(count, 2048u);
}

}  // namespace
