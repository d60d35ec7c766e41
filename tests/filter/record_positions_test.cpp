// Reading records from where a host left off: the reading position it
// saves and reads that record from, and the position data it restores to
// resume a scan and its count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/record_document.h"

using namespace de4recordtest;

namespace {

TEST(RecordScan, HostSavedPositionReadsThatRecordAndTheScanGoesOnAfterIt) {
  // R0 live, R1 deleted, R2 and R3 live: one full read reports the
  // positions 0, 13 and 39.
  struct Case {
    int32_t position;
    std::string value;
    int32_t recordOffset;  // after the record read
    Events rest;           // what a VwStreamRead then delivers
  };
  const Case cases[] = {
      {0, "9 'R0'", kL, {"9 'R2'", Break(kL), "9 'R3'", Break(3 * kL), "5(2,0)"}},
      {kL, "9 'R2'", 3 * kL, {"9 'R3'", Break(3 * kL), "5(2,0)"}},
      {3 * kL, "9 'R3'", 4 * kL, {"5(2,0)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.position);
    Document doc;
    OneTextField(doc.db);
    doc.db.AddRecord(0, {Text("R0")})
        .AddRecord(1, {Text("R1")})
        .AddRecord(0, {Text("R2")})
        .AddRecord(0, {Text("R3")})
        .AddRaw({0x1A});
    doc.Open();
    doc.session->Read();
    ASSERT_EQ(doc.ReadEvents(),
              (Events{"9 'R0'", Break(0), "9 'R2'", Break(kL), "9 'R3'", Break(3 * kL), "5(2,0)"}));

    doc.recorder().Clear();
    EXPECT_EQ(doc.session->ReadRecord(c.position), 0);
    EXPECT_EQ(doc.ReadEvents(), (Events{c.value, Break(c.position)}));
    EXPECT_EQ(doc.data().recordOffset, c.recordOffset);
    EXPECT_EQ(doc.data().recordsDelivered, 4u);

    doc.recorder().Clear();
    doc.session->Read();
    EXPECT_EQ(doc.ReadEvents(), c.rest);
  }
}

TEST(RecordScan, RestoredPositionDataResumesTheScanAndItsCount) {
  Document doc;
  OneTextField(doc.db);
  for (int i = 0; i < 5; ++i) doc.db.AddRecord(0, {Text(Numbered("R", i))});
  doc.db.AddRaw({0x1A});
  doc.Open();
  // Routine 5 stops the read after the second record.
  doc.recorder().onBreak = [](int32_t, int32_t value) { return value == kL ? 1 : 0; };
  doc.session->Read();
  PositionData saved{};
  VwGetData(&saved, doc.session->block);
  EXPECT_EQ(saved.recordOffset, 2 * kL);
  EXPECT_EQ(saved.recordsDelivered, 2u);

  const Events rest = {"9 'R2'", Break(2 * kL), "9 'R3'", Break(3 * kL),
                       "9 'R4'", Break(4 * kL), "5(2,0)"};
  doc.recorder().onBreak = [](int32_t code, int32_t) { return code == DE4_BREAK_END ? 1 : 0; };
  doc.recorder().Clear();
  doc.session->Read();
  ASSERT_EQ(doc.ReadEvents(), rest);
  EXPECT_EQ(doc.data().recordsDelivered, 5u);

  // Back to the saved place, with a count the host chose.
  saved.recordsDelivered = 100;
  VwSetData(&saved, doc.session->block);
  doc.recorder().Clear();
  doc.session->Read();
  EXPECT_EQ(doc.ReadEvents(), rest);
  EXPECT_EQ(doc.data().recordsDelivered, 103u);
  EXPECT_EQ(doc.data().recordOffset, 5 * kL);
}

}  // namespace
