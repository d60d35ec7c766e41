// Setting up and tearing down an instance block, and registering the
// host's output routines in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "filter/entry/instance_block.h"
#include "filter/entry/output_routines.h"
#include "filter/platform/fixed_memory.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;

namespace {

// Routines that only have to be told apart by their addresses; their bodies
// differ so that no linker folds them into one.
volatile int markerCalls = 0;
template <int N>
void DE4_CALL Marker() {
  markerCalls = N;
}
const De4Routine kMarker = &Marker<1>;
const De4Routine kOtherMarker = &Marker<2>;

// Every test leaves the fixed blocks as it found them.
class InstanceBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = de4filter::LiveFixedBlocks(); }
  void TearDown() override {
    de4filter::SetAllocationFault(0, false);
    EXPECT_EQ(de4filter::LiveFixedBlocks(), liveAtStart_) << "a fixed block leaked";
  }

  // A block as a host has it after VwLocalUp: every position the no-op.
  InstanceBlock *NewBlockWithStream() {
    InstanceBlock *block = VwAllocProc();
    EXPECT_NE(block, nullptr);
    file_ = host_.OpenAsHost("DOC.DBS");
    VwLocalUp(file_, &stream_, block);
    EXPECT_NE(stream_, nullptr);
    return block;
  }
  void Release(InstanceBlock *block) {
    HostFile *returned = nullptr;
    EXPECT_EQ(VwLocalDown(stream_, &returned), file_);
    EXPECT_EQ(returned, file_);
    stream_ = nullptr;
    VwFreeProc(block);
  }

  TestHost host_;
  HostFile *file_ = nullptr;
  BufferedStream *stream_ = nullptr;
  long liveAtStart_ = 0;
};

TEST_F(InstanceBlockTest, EachRoutineIdLandsAtItsTablePosition) {
  struct Case {
    const char *name;
    int16_t id;
    int position;  // 0: the id stores nothing
  };
  const Case cases[] = {
      {"first id", 1, 1},
      {"last id of the first run", 35, 35},
      {"first id shifted up by one", 36, 37},
      {"routine 99, the end of the field list", 99, 100},
      {"last shifted id", 103, 104},
      {"104 fills the gap the shift left", 104, 36},
      {"first id of the last run", 105, 105},
      {"last id", 107, 107},
      {"zero", 0, 0},
      {"negative", -1, 0},
      {"one past the last id", 108, 0},
  };
  InstanceBlock *block = NewBlockWithStream();
  VwSetUser(0x600D0001u, 0x600D0002u, block);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    de4filter::ResetRoutines(block);
    // The whole block afterwards: the one position changed, if any, and
    // not a byte besides (an id off either end of the table would land
    // in FilterData or the user words).
    static InstanceBlock expected;
    std::memcpy(&expected, block, sizeof expected);
    if (c.position != 0) expected.routines[c.position - 1] = kMarker;

    EXPECT_EQ(VwSetSoRtn(c.id, kMarker, block), kMarker);
    if (c.position != 0) {
      EXPECT_EQ(block->routines[c.position - 1], kMarker);
    }
    EXPECT_EQ(std::memcmp(block, &expected, sizeof expected), 0);
  }
  Release(block);
}

TEST_F(InstanceBlockTest, NullRoutineRegistersTheSharedNoOp) {
  InstanceBlock *block = VwAllocProc();
  ASSERT_NE(block, nullptr);
  // Straight after allocation the table is all zero bytes.
  EXPECT_EQ(block->routines[4], nullptr);
  EXPECT_EQ(VwSetSoRtn(DE4_ROUTINE_BREAK, nullptr, block), &VwDoSpecial);
  EXPECT_EQ(block->routines[4], &VwDoSpecial);

  // A later registration replaces the earlier one, null included.
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, kMarker, block);
  EXPECT_EQ(VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, nullptr, block), &VwDoSpecial);
  EXPECT_EQ(block->routines[8], &VwDoSpecial);
  // An id that stores nothing still reports what was to be stored.
  EXPECT_EQ(VwSetSoRtn(0, nullptr, block), &VwDoSpecial);
  VwFreeProc(block);
}

TEST_F(InstanceBlockTest, LocalUpResetsEveryRoutineButNotTheDocumentState) {
  InstanceBlock *block = NewBlockWithStream();
  for (int16_t id = 1; id <= 107; ++id) VwSetSoRtn(id, id % 2 ? kMarker : kOtherMarker, block);
  VwSetUser(0x11223344u, 0xAABBCCDDu, block);
  const PositionData saved{-7, 12345};
  VwSetData(&saved, block);

  HostFile *returned = nullptr;
  VwLocalDown(stream_, &returned);
  VwLocalUp(file_, &stream_, block);
  ASSERT_NE(stream_, nullptr);

  for (int position = 1; position <= de4filter::kRoutinePositions; ++position)
    EXPECT_EQ(block->routines[position - 1], de4filter::kSharedNoOp) << "position " << position;
  EXPECT_EQ(block->userWord1, 0x11223344u);
  EXPECT_EQ(block->userWord2, 0xAABBCCDDu);
  PositionData now{};
  VwGetData(&now, block);
  EXPECT_EQ(now.recordOffset, -7);
  EXPECT_EQ(now.recordsDelivered, 12345u);
  EXPECT_TRUE(host_.Log().empty()) << "wrapping a file reads nothing";
  Release(block);
}

TEST_F(InstanceBlockTest, FreshBlockStartsAtTheFirstRecord) {
  InstanceBlock *block = VwAllocProc();
  ASSERT_NE(block, nullptr);
  PositionData data{-1, 0xFFFFFFFFu};
  VwGetData(&data, block);
  EXPECT_EQ(data.recordOffset, 0);
  EXPECT_EQ(data.recordsDelivered, 0u);
  // Everything but the block's own handle is zero, the table included.
  const auto *bytes = reinterpret_cast<const uint8_t *>(block);
  for (std::size_t i = 0; i < offsetof(InstanceBlock, allocationHandle); ++i)
    ASSERT_EQ(bytes[i], 0) << "byte " << i;
  VwFreeProc(block);
}

TEST_F(InstanceBlockTest, BlockAllocationFailureGivesNullAndHoldsNothing) {
  long before = de4filter::LiveFixedBlocks();
  de4filter::SetAllocationFault(1, false);
  EXPECT_EQ(VwAllocProc(), nullptr);
  EXPECT_EQ(de4filter::LiveFixedBlocks(), before);
  VwFreeProc(nullptr);  // a host may hand the null back
}

TEST_F(InstanceBlockTest, WrapperAllocationFailureGivesANullStreamNoDocumentOpens) {
  InstanceBlock *block = VwAllocProc();
  ASSERT_NE(block, nullptr);
  VwSetSoRtn(DE4_ROUTINE_BREAK, kMarker, block);
  HostFile *file = host_.OpenAsHost("DOC.DBS");
  // Anything but null beforehand, so that the null is seen to be stored.
  int notAStream = 0;
  BufferedStream *stream = reinterpret_cast<BufferedStream *>(&notAStream);

  de4filter::SetAllocationFault(1, false);
  VwLocalUp(file, &stream, block);
  EXPECT_EQ(stream, nullptr);
  // The positions are reset all the same.
  EXPECT_EQ(block->routines[4], de4filter::kSharedNoOp);

  FilterInfo info{};
  EXPECT_EQ(VwStreamOpen(stream, 0, "DOC.DBS", &info, block), DE4_OPEN_NOT_READABLE);
  EXPECT_TRUE(host_.Log().empty());
  EXPECT_EQ(info.typeCode, 122u);

  HostFile *returned = file;
  EXPECT_EQ(VwLocalDown(stream, &returned), nullptr);
  EXPECT_EQ(returned, nullptr);
  VwFreeProc(block);
}

// ---------------------------------------------------------------------------
// A whole host session with the n-th allocation failing, for n = 1, 2, ...
// until one run needs fewer allocations than n.

// True when the fault armed with countdown n has not fired yet: it then
// fails one of the next n allocations.  Disarms the fault either way.
bool AllocationFaultStillArmed(int n) {
  std::vector<de4filter::AllocationHandle> handles;
  bool failed = false;
  for (int i = 0; i < n && !failed; ++i) {
    de4filter::AllocationHandle handle = nullptr;
    if (de4filter::AllocateFixedBlock(1, &handle) == nullptr)
      failed = true;
    else
      handles.push_back(handle);
  }
  for (de4filter::AllocationHandle handle : handles) de4filter::FreeFixedBlock(handle);
  de4filter::SetAllocationFault(0, false);
  return failed;
}

// Enough records that the data file is fetched more than once.
constexpr int kShopRecords = 200;

DatabaseBuilder ShopDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "ITEM", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "QTY", .kind = 3, .displayLength = 4, .width = 2});
  for (int i = 0; i < kShopRecords; ++i)
    db.AddRecord(i == 3 ? 1 : 0, {Text("item" + std::to_string(i)), Le16(i)});
  return db;
}

// What a host does, stopping where the filter says it cannot go on.
std::vector<std::string> RunSession(TestHost &host) {
  Session s(host, "SHOP.DBS");
  if (s.block == nullptr) return {};
  if (s.Open() != DE4_OPEN_OK) return {};
  s.Section();
  s.Read();
  return s.recorder.events;
}

TEST_F(InstanceBlockTest, EveryAllocationFailureOfASessionEndsCleanly) {
  DatabaseBuilder db = ShopDatabase();
  ASSERT_GT(db.data.size(), 2048u);

  std::vector<std::string> reference;
  {
    TestHost host;
    db.Install(host, "SHOP.DBS");
    reference = RunSession(host);
  }
  // The run without faults delivers every live record; each break names
  // where its read began, the deleted record included.
  std::vector<std::string> expected = {"18(2,0,0)", "13", "15 ITEM",
                                       "15 QTY",    "17", "99(84,2154340,0,0)"};
  int readBegan = 0;
  for (int i = 0; i < kShopRecords; ++i) {
    if (i == 3) continue;
    expected.push_back("9 'item" + std::to_string(i) + "'");
    expected.push_back("9 i:" + std::to_string(i));
    expected.push_back("5(5," + std::to_string(readBegan) + ")");
    readBegan = (i + 1) * db.RecordLength();
  }
  expected.push_back("5(2,0)");
  ASSERT_EQ(reference, expected);

  bool succeeded = false;
  int n = 1;
  for (; n <= 100 && !succeeded; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    TestHost host;
    db.Install(host, "SHOP.DBS");
    de4filter::SetAllocationFault(n, false);
    std::vector<std::string> events = RunSession(host);
    succeeded = AllocationFaultStillArmed(n);

    EXPECT_EQ(de4filter::LiveFixedBlocks(), liveAtStart_);
    EXPECT_EQ(host.OpenByFilter(), 0);
    if (succeeded) {
      EXPECT_EQ(events, reference);
    } else if (!events.empty()) {
      // A failed fetch ends the reading with routine 5 (2, 0); nothing it
      // delivered before differs from the run without faults.
      ASSERT_EQ(events.back(), "5(2,0)");
      ASSERT_LE(events.size(), reference.size());
      EXPECT_TRUE(std::equal(events.begin(), events.end() - 1, reference.begin()));
    }
  }
  EXPECT_TRUE(succeeded);
  // The block, the definition stream, the data-file probe and the fetches.
  EXPECT_GT(n - 1, 4);
}

}  // namespace
