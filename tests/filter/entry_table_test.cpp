// How a host discovers the filter: the entry table, the information items,
// the reading position, the entry points that do nothing and the module's
// entry routine.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "de4filter.h"
#include "filter/entry/instance_block.h"
#include "filter/platform/module_entry.h"

namespace {

volatile int sentinelCalls = 0;
// The volatile write gives this routine an effect of its own, so it is not interchangeable with an
// entry point that does nothing. The tests rely on its address differing from those VwGetRtns
// writes.
void DE4_CALL Sentinel() { sentinelCalls = sentinelCalls + 1; }

template <typename Entry>
De4Routine AsRoutine(Entry entry) {
  // The result serves for comparing addresses. Calling an entry point through it would need a cast
  // back to its real type first.
  return reinterpret_cast<De4Routine>(entry);
}

// An entry point's address as a number the optimiser cannot reason about,
// so that two names of one routine are compared as the loader sees them.
template <typename Entry>
uintptr_t AddressOf(Entry entry) {
  volatile uintptr_t address = reinterpret_cast<uintptr_t>(entry);
  return address;
}

TEST(EntryTable, TheHostsVersionDecidesHowManyPositionsAreWritten) {
  struct Case {
    const char *name;
    uint16_t version;
    int written;  // positions 0 to written - 1
  };
  // The count grows in steps: 18 positions below version 19, 19 from version 19 to 21, and 22 from
  // version 22 on. Version 20 therefore writes positions 0 to 18 and leaves 19 onwards alone.
  const Case cases[] = {
      {"version 0", 0, 18},
      {"a host below 19", 18, 18},
      {"19 adds position 18", 19, 19},
      {"20", 20, 19},
      {"21", 21, 19},
      {"22 adds 19 to 21", 22, 22},
      {"the highest version", 65535, 22},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Two slots more than the table's maximum, so that a write past its end lands in the array and
    // is noticed.
    De4Routine table[DE4_ENTRY_TABLE_MAX + 2];
    for (De4Routine &entry : table) entry = &Sentinel;
    EXPECT_EQ(VwGetRtns(table, c.version), table);
    for (int i = 0; i < DE4_ENTRY_TABLE_MAX + 2; ++i) {
      // A position counts as written once it no longer holds Sentinel. Testing for null would not
      // do, since some positions are written as null.
      EXPECT_EQ(table[i] != &Sentinel, i < c.written) << "position " << i;
    }
  }
}

TEST(EntryTable, EachPositionHoldsItsEntryPoint) {
  // The null entries at 15, 16 and 19 to 21 are expected values too: the table is filled with
  // Sentinel first, so a position that was skipped would not compare equal to null.
  const De4Routine expected[DE4_ENTRY_TABLE_MAX] = {
      AsRoutine(&VwStreamOpen),
      AsRoutine(&VwStreamSection),
      AsRoutine(&VwStreamRead),
      AsRoutine(&VwStreamSeek),
      AsRoutine(&VwStreamTell),
      AsRoutine(&VwGetInfo),
      AsRoutine(&VwGetData),
      AsRoutine(&VwSetData),
      AsRoutine(&VwLocalUp),
      AsRoutine(&VwLocalDown),
      AsRoutine(&VwAllocProc),
      AsRoutine(&VwFreeProc),
      AsRoutine(&VwSetUser),
      AsRoutine(&VwSetSoRtn),
      &VwDoSpecial,
      nullptr,
      nullptr,
      AsRoutine(&VwStreamReadRecord),
      &VwDoSpecial,
      nullptr,
      nullptr,
      nullptr,
  };
  De4Routine table[DE4_ENTRY_TABLE_MAX];
  for (De4Routine &entry : table) entry = &Sentinel;
  VwGetRtns(table, DE4_ENTRY_TABLE_MAX);
  for (int i = 0; i < DE4_ENTRY_TABLE_MAX; ++i)
    EXPECT_EQ(AddressOf(table[i]), AddressOf(expected[i])) << "position " << i;
  // Positions 3 and 4 share one routine, as do 14 and 18, although the list above gives the first
  // pair by two names.
  EXPECT_EQ(table[3], table[4]);
  EXPECT_EQ(table[14], table[18]);
}

TEST(EntryTable, RoutinesExportedUnderSeveralNamesAreOneRoutine) {
  EXPECT_EQ(AddressOf(&VwStreamSeek), AddressOf(&VwStreamTell));
  EXPECT_EQ(VwStreamSeek(), 0);
  EXPECT_EQ(VwStreamTell(), 0);

  const uintptr_t noOp = AddressOf(&VwDoSpecial);
  EXPECT_EQ(AddressOf(&VwStreamClose), noOp);
  EXPECT_EQ(AddressOf(&VwGetSectionData), noOp);
  EXPECT_EQ(AddressOf(&VwSetSectionData), noOp);
  // Called without arguments or a result to check: it is enough that the calls return.
  VwDoSpecial();
  VwStreamClose();
}

// ---------------------------------------------------------------------------

constexpr uint8_t kUntouched = 0xEE;

// VwGetInfo into a buffer of kUntouched bytes; returns the buffer.
std::vector<uint8_t> InfoItem(uint16_t item, int16_t *result) {
  // 32 bytes are more than the widest item tested, the 12-byte date, so there is always a tail in
  // which an overlong write shows.
  std::vector<uint8_t> out(32, kUntouched);
  *result = VwGetInfo(out.data(), item);
  return out;
}

// The bytes that differ from kUntouched must be exactly the first `width`.
void ExpectWritten(const std::vector<uint8_t> &out, std::size_t width) {
  // Checks just the tail from `width` on. What the first `width` bytes hold is for the caller to
  // compare; a width of 0 demands that the whole buffer is untouched.
  for (std::size_t i = width; i < out.size(); ++i)
    EXPECT_EQ(out[i], kUntouched) << "byte " << i << " written";
}

TEST(InfoItems, FixedItemsWriteTheirValueAndNothingMore) {
  struct Case {
    const char *name;
    uint16_t item;
    // The length of this list is also the expected width: 2 bytes for most items, 4 for items 12
    // and 13. For example 3188 is 0x0C74, stored as 0x74, 0x0C.
    std::vector<uint8_t> bytes;  // little-endian, exactly the width written
  };
  const Case cases[] = {
      {"item 1", 1, {8, 0}},
      {"private data length 3188", 2, {0x74, 0x0C}},
      {"item 3", 3, {0, 0}},
      {"item 4", 4, {0x90, 0x01}},
      {"item 5", 5, {0xB8, 0x01}},
      {"item 6", 6, {1, 0}},
      {"the one format id 1205", 7, {0xB5, 0x04}},
      {"item 10", 10, {0, 0}},
      {"item 11", 11, {0, 0}},
      {"item 12", 12, {0x78, 0x56, 0x34, 0x12}},
      {"item 13", 13, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as the opposite of the expected value, so the 1 has to come from the call.
    int16_t result = 0;
    std::vector<uint8_t> out = InfoItem(c.item, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(c.bytes.size())),
              c.bytes);
    ExpectWritten(out, c.bytes.size());
  }
}

TEST(InfoItems, BuildDateAndTimeAreTextsOfTheirFixedForm) {
  struct Case {
    const char *name;
    uint16_t item;
    std::size_t width;  // the characters and the NUL
    // The value changes with the build, so only the form is matched. A day below 10 is padded with
    // a space, not a zero, which keeps the date at 11 characters and a NUL; the time takes 8 and a
    // NUL.
    const char *form;
  };
  const Case cases[] = {
      {"date, \"Jun 30 1998\"", 8, 12,
       "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
       "( [1-9]|[12][0-9]|3[01]) [0-9]{4}"},
      {"time, \"11:52:23\"", 9, 9, "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int16_t result = 0;
    std::vector<uint8_t> out = InfoItem(c.item, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out[c.width - 1], 0) << "no NUL at the end";
    ExpectWritten(out, c.width);
    // The NUL is left out, because regex_match has to match the entire text.
    std::string text(out.begin(), out.begin() + static_cast<long>(c.width - 1));
    EXPECT_TRUE(std::regex_match(text, std::regex(c.form))) << "'" << text << "'";
  }
}

TEST(InfoItems, UnknownItemsWriteNothingAndReturnZero) {
  // 0x0101 would read as item 1 if only its low byte were looked at.
  for (uint16_t item : {uint16_t{0}, uint16_t{14}, uint16_t{0x0101}, uint16_t{65535}}) {
    SCOPED_TRACE(item);
    int16_t result = 1;
    std::vector<uint8_t> out = InfoItem(item, &result);
    EXPECT_EQ(result, 0);
    ExpectWritten(out, 0);
  }
}

// ---------------------------------------------------------------------------

TEST(PositionData, SetThenGetGivesBackTheSameEightBytes) {
  InstanceBlock *block = VwAllocProc();
  ASSERT_NE(block, nullptr);
  // A marker outside the saved pair, checked after VwSetData to see that the copy stops after its
  // two members.
  block->filterData.descriptorTableOffset = 40;

  // A negative offset and a count above INT32_MAX, so a change of sign or a lost high bit on the
  // way would show.
  const PositionData saved{-123456, 0xFEDCBA98u};
  VwSetData(&saved, block);
  EXPECT_EQ(block->filterData.recordOffset, -123456);
  EXPECT_EQ(block->filterData.recordsDelivered, 0xFEDCBA98u);
  EXPECT_EQ(block->filterData.descriptorTableOffset, 40) << "more than 8 bytes";

  // The alignment makes the cast to PositionData * below valid for a byte array. The 8 bytes
  // beyond the structure reveal a write that is too long.
  alignas(PositionData) uint8_t out[16];
  std::memset(out, kUntouched, sizeof out);
  VwGetData(reinterpret_cast<PositionData *>(out), block);
  EXPECT_EQ(std::memcmp(out, &saved, sizeof saved), 0);
  for (std::size_t i = sizeof(PositionData); i < sizeof out; ++i)
    EXPECT_EQ(out[i], kUntouched) << "byte " << i << " written";
  VwFreeProc(block);
}

// ---------------------------------------------------------------------------

TEST(ModuleEntry, RecordsTheHandleOnProcessAttachAndSucceedsAlways) {
  // The loader attached the module before any test ran.
  void *atLoad = de4filter::ModuleHandle();
  // Kept because the test overwrites the recorded handle, which the whole process shares.
  EXPECT_NE(atLoad, nullptr);

  int marker = 0;
  void *handle = &marker;
  EXPECT_EQ(de4filter::ModuleEntry(handle, de4filter::kProcessAttach), 1);
  EXPECT_EQ(de4filter::ModuleHandle(), handle);
  // No other notification touches it.
  for (uint32_t reason :
       {de4filter::kProcessDetach, de4filter::kThreadAttach, de4filter::kThreadDetach}) {
    SCOPED_TRACE(reason);
    // Passing null, unlike the recorded handle, would expose a notification that stores what it is
    // given.
    EXPECT_EQ(de4filter::ModuleEntry(nullptr, reason), 1);
    EXPECT_EQ(de4filter::ModuleHandle(), handle);
  }
  // Puts the loader's handle back for whatever runs later in this process. The checks above are
  // EXPECTs, so a failed one does not return before this line.
  de4filter::ModuleEntry(atLoad, de4filter::kProcessAttach);
}

}  // namespace
