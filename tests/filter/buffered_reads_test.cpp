// Reads that take several bytes of the definition file at once must leave
// the stream, and the host, exactly where the same bytes read one at a time
// would: the descriptor read in place, the text walk of a choice list and
// its pass over the entries before the chosen one, and the search for a
// text's first 0 byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/definition/field_descriptor.h"
#include "filter/stream/buffered_stream.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
  return bytes;
}

// One stream on its own host, so that two ways of reading can be compared
// call for call.
struct Reader {
  explicit Reader(const Bytes &bytes, uint32_t readLimit = 0) {
    host.AddFile("F", bytes);
    host.SetReadLimit(readLimit);
    stream = de4filter::BufferWrap(host.OpenAsHost("F"));
  }
  ~Reader() { de4filter::BufferRelease(stream); }
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;
  TestHost host;
  BufferedStream *stream = nullptr;
};

std::string Describe(const de4filter::FieldDescriptor &d) {
  return std::to_string(d.kind) + "," + std::to_string(d.displayLength) + "," +
         std::to_string(d.subtype) + "," + std::to_string(d.integerDigits) + "," +
         std::to_string(d.style) + "," + std::to_string(d.width) + "," +
         std::to_string(d.fieldOffset);
}

TEST(DescriptorInPlace, ReadsAsPositioningAndSixteenByteReadsDo) {
  const Bytes file = Pattern(3000);
  // Offsets inside the first buffer, ending exactly at its end, crossing
  // it, past it, and ending past the file's end.
  for (int32_t offset : {40, 56, 2032, 2033, 2047, 2048, 2100, 2990}) {
    SCOPED_TRACE(offset);
    for (uint32_t limit : {0u, 7u}) {
      Reader inPlace(file, limit), oneByOne(file, limit);
      // Both streams first hold the buffer that a read from 0 fills.
      de4filter::BufferGetByte(inPlace.stream);
      de4filter::BufferGetByte(oneByOne.stream);

      de4filter::FieldDescriptor a{}, b{};
      int16_t resultA = de4filter::ReadFieldDescriptorAt(inPlace.stream, offset, &a);
      int32_t tracked = offset;
      int16_t resultB = de4filter::BufferSeek(oneByOne.stream, static_cast<uint32_t>(offset), 0);
      if (resultB == 0)
        resultB = de4filter::ReadFieldDescriptor(oneByOne.stream, offset, &tracked, &b);

      EXPECT_EQ(resultA, resultB);
      if (resultA == 0) {
        EXPECT_EQ(Describe(a), Describe(b));
      }
      EXPECT_EQ(de4filter::BufferTell(inPlace.stream), de4filter::BufferTell(oneByOne.stream));
      EXPECT_EQ(inPlace.host.Log(), oneByOne.host.Log());
      // The next byte is the same too.
      EXPECT_EQ(de4filter::BufferGetByte(inPlace.stream),
                de4filter::BufferGetByte(oneByOne.stream));
    }
  }
}

TEST(ChoiceTextWalk, ReadsEntriesAsByteByByteReadsDo) {
  // Entries of every length around a word, a long one, and a list that
  // ends without its 0 byte.
  Bytes list;
  std::vector<std::string> entries = {
      "", "a", "red", "green", "sevench", "eight ch", "nine char", std::string(300, 'x'), "last"};
  for (const std::string &e : entries) {
    list.insert(list.end(), e.begin(), e.end());
    list.push_back(0);
  }
  list.insert(list.end(), {'c', 'u', 't'});

  for (uint32_t limit : {0u, 1u, 3u, 7u, 9u}) {
    SCOPED_TRACE(limit);
    for (int32_t room : {0, 2, 254}) {
      SCOPED_TRACE(room);
      Reader walked(list, limit), oneByOne(list, limit);
      de4filter::StreamReader reader(walked.stream);
      for (std::size_t n = 0; n <= entries.size(); ++n) {
        char text[256] = {};
        int32_t length = reader.ReadText(text, room);

        std::string expected;
        int32_t expectedLength = 0;
        for (;;) {
          int16_t c = de4filter::BufferGetByte(oneByOne.stream);
          if (c < 0) {
            expectedLength = -1;
            break;
          }
          if (c == 0) break;
          if (expectedLength < room) {
            expected += static_cast<char>(c);
            ++expectedLength;
          }
        }
        ASSERT_EQ(length, expectedLength) << "entry " << n;
        if (length >= 0) {
          EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), expected);
        }
        reader.Sync();
        EXPECT_EQ(de4filter::BufferTell(walked.stream), de4filter::BufferTell(oneByOne.stream));
      }
      EXPECT_EQ(walked.host.Log(), oneByOne.host.Log());
    }
  }
}

TEST(ChoiceTextWalk, PassingOverEntriesReadsAsByteByByteReadsDo) {
  // Entries of every length up to two words, many 0 bytes in one word, and
  // a list long enough to cross the first buffer's end; the list ends
  // without its 0 byte, so that a skip past it runs out of data.
  Bytes list(2040, 'p');
  list.push_back(0);
  int32_t entries = 1;
  for (int round = 0; round < 3; ++round)
    for (std::size_t length = 0; length <= 17; ++length, ++entries) {
      list.insert(list.end(), length, static_cast<uint8_t>(0x80 + length));
      list.push_back(0);
    }
  list.insert(list.end(), {'c', 'u', 't'});

  for (uint32_t limit : {0u, 3u, 9u}) {
    for (int32_t count : {0, 1, 2, 5, 9, 17, 40, entries - 1, entries, entries + 1}) {
      SCOPED_TRACE(std::to_string(limit) + " " + std::to_string(count));
      for (uint32_t start : {0u, 2041u, 2043u}) {
        Reader skipped(list, limit), oneByOne(list, limit);
        de4filter::BufferSeek(skipped.stream, start, 0);
        de4filter::BufferSeek(oneByOne.stream, start, 0);
        bool expected = true;
        for (int32_t n = 0; n < count && expected; ++n)
          for (int16_t c = 1; c != 0;) {
            c = de4filter::BufferGetByte(oneByOne.stream);
            if (c < 0) {
              expected = false;
              break;
            }
          }
        de4filter::StreamReader reader(skipped.stream);
        EXPECT_EQ(reader.SkipTexts(count), expected) << "from " << start;
        reader.Sync();
        EXPECT_EQ(de4filter::BufferTell(skipped.stream), de4filter::BufferTell(oneByOne.stream))
            << "from " << start;
        EXPECT_EQ(de4filter::BufferGetByte(skipped.stream),
                  de4filter::BufferGetByte(oneByOne.stream));
        EXPECT_EQ(skipped.host.Log(), oneByOne.host.Log());
      }
    }
  }
}

TEST(NonzeroRun, FindsTheFirstZeroByteWhereverItLies) {
  // Every position of the first 0 in every length up to three words, with
  // bytes that confuse a word-wide test: 0x01 and 0x80 beside the 0, and a
  // second 0 after it.
  for (int32_t length = 0; length <= 24; ++length) {
    for (int32_t zeroAt = 0; zeroAt <= length; ++zeroAt) {
      for (uint8_t neighbour : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes bytes(32, neighbour);
        if (zeroAt < length) bytes[static_cast<std::size_t>(zeroAt)] = 0;
        if (zeroAt + 2 < 32) bytes[static_cast<std::size_t>(zeroAt + 2)] = 0;
        int32_t expected = 0;
        while (expected < length && bytes[static_cast<std::size_t>(expected)] != 0) ++expected;
        ASSERT_EQ(de4filter::NonzeroRun(bytes.data(), length), expected)
            << "length " << length << ", 0 at " << zeroAt << ", beside " << int{neighbour};
      }
    }
  }
}

}  // namespace
