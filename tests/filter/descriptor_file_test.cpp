// Reading a field descriptor from the definition file's stream: every
// member from its own bytes, the read that goes on from the tracked offset,
// and the offset kept when the file ends inside or positioning fails.
#include <gtest/gtest.h>

#include <cstdint>

#include "filter/definition/field_descriptor.h"
#include "filter/stream/buffered_stream.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

// A stream around an in-memory file, released at the end of the test.
class DescriptorFile : public ::testing::Test {
 protected:
  // Bytes 0-99 count up from 0; bytes 100-115 are a descriptor whose every
  // member has its own value, most of them above 127; then 116 onwards
  // count up from 0x40 again.
  void Make(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<uint8_t>(i < 100 ? i : 0x40 + i - 116);
    const uint8_t descriptor[16] = {0x81, 0x92, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8,
                                    0xF9, 0x1A, 0xFB, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    for (std::size_t i = 0; i < 16 && 100 + i < size; ++i) bytes[100 + i] = descriptor[i];
    host.AddFile("D", bytes);
    stream = de4filter::BufferWrap(host.OpenAsHost("D"));
    ASSERT_NE(stream, nullptr);
  }
  void TearDown() override { de4filter::BufferRelease(stream); }

  TestHost host;
  BufferedStream *stream = nullptr;
  de4filter::FieldDescriptor d{};
};

}  // namespace

TEST_F(DescriptorFile, DecodesEveryMemberFromItsOwnBytes) {
  Make(200);
  int32_t tracked = 0;
  ASSERT_EQ(de4filter::ReadFieldDescriptor(stream, 100, &tracked, &d), 0);
  EXPECT_EQ(d.nameOffset, 0x9281);
  EXPECT_EQ(d.kind, 0x93);
  EXPECT_EQ(d.displayLength, 0xA4);
  EXPECT_EQ(d.subtype, 0xB5);
  EXPECT_EQ(d.integerDigits, 0xC6);
  EXPECT_EQ(d.style, 0xD7);
  EXPECT_EQ(d.width, 0xE8);
  EXPECT_EQ(d.fieldOffset, 0xFB1A);
  EXPECT_EQ(tracked, 116);
  EXPECT_EQ(de4filter::BufferTell(stream), 116u);
}

TEST_F(DescriptorFile, ReadsOnFromTheStreamWhenTheOffsetIsTheTrackedOne) {
  Make(200);
  ASSERT_EQ(de4filter::BufferSeek(stream, 100, 0), 0);
  int32_t tracked = 100;
  ASSERT_EQ(de4filter::ReadFieldDescriptor(stream, 100, &tracked, &d), 0);
  EXPECT_EQ(d.nameOffset, 0x9281);
  // The next one follows without a positioning.
  host.ClearLog();
  ASSERT_EQ(de4filter::ReadFieldDescriptor(stream, 116, &tracked, &d), 0);
  EXPECT_EQ(d.nameOffset, 0x4140);
  EXPECT_EQ(d.kind, 0x42);
  EXPECT_EQ(d.fieldOffset, 0x4a49);
  EXPECT_EQ(tracked, 132);
  EXPECT_TRUE(host.Log().empty());

  // Believing the stream at 300 while it stands at 132: no positioning, so
  // the bytes are those at 132.
  tracked = 300;
  ASSERT_EQ(de4filter::ReadFieldDescriptor(stream, 300, &tracked, &d), 0);
  EXPECT_EQ(d.nameOffset, 0x5150);
  EXPECT_EQ(tracked, 316);
}

TEST_F(DescriptorFile, TrackedOffsetAdvancesAlsoWhenTheFileEndsInside) {
  Make(108);
  int32_t tracked = 0;
  EXPECT_EQ(de4filter::ReadFieldDescriptor(stream, 100, &tracked, &d), -1);
  EXPECT_EQ(tracked, 116);
  tracked = 0;
  EXPECT_EQ(de4filter::ReadFieldDescriptor(stream, 500, &tracked, &d), -1);
  EXPECT_EQ(tracked, 516);
}

TEST_F(DescriptorFile, FailedPositioningLeavesTheTrackedOffset) {
  Make(200);
  int32_t tracked = 7;
  EXPECT_EQ(de4filter::ReadFieldDescriptor(stream, -16, &tracked, &d), -1);
  EXPECT_EQ(tracked, 7);
  EXPECT_TRUE(host.LogOf(Call::Seek).empty());

  host.FailCall(Call::Seek, 1);
  EXPECT_EQ(de4filter::ReadFieldDescriptor(stream, 100, &tracked, &d), -1);
  EXPECT_EQ(tracked, 7);
  EXPECT_EQ(host.LogOf(Call::Seek), (std::vector<std::string>{"Seek D 100 failed"}));
}
