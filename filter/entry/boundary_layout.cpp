// The records that cross the boundary to the host keep the 32-bit module's
// byte layout.  On a 64-bit build pointers are native and only the members
// that are no pointers keep their widths.
#include <cstddef>

#include "de4filter.h"
#include "filter/entry/instance_block.h"
#include "filter/stream/buffered_stream.h"

namespace {
// Gates the byte-exact checks below: with 8-byte pointers, `!kPointers32 || ...` holds whatever
// the offset is.
constexpr bool kPointers32 = sizeof(void *) == 4;
}

// Records of fixed layout on every build.
static_assert(sizeof(FieldDefinition) == 68);
static_assert(offsetof(FieldDefinition, size) == 0);
static_assert(offsetof(FieldDefinition, displayWidth) == 4);
// The name has the 40 bytes from 8 up to 48; changing its size moves all five members after it.
static_assert(offsetof(FieldDefinition, name) == 8);
static_assert(offsetof(FieldDefinition, valueType) == 48);
static_assert(offsetof(FieldDefinition, numberStyle) == 52);
static_assert(offsetof(FieldDefinition, numberClass) == 56);
static_assert(offsetof(FieldDefinition, precision) == 60);
static_assert(offsetof(FieldDefinition, category) == 64);

static_assert(offsetof(FilterInfo, typeCode) == 0);
static_assert(offsetof(FilterInfo, infoWord) == 4);
static_assert(offsetof(FilterInfo, formatName) == 8);
// Checks where the last member ends, 8 + 13 = 21, and not the size of the whole record, which may
// include padding after it.
static_assert(offsetof(FilterInfo, formatName) + sizeof(FilterInfo::formatName) == 21);

static_assert(sizeof(FormatTableEntry) == 44);
static_assert(offsetof(FormatTableEntry, formatId) == 0);
static_assert(offsetof(FormatTableEntry, typeCode) == 2);
// The name starts at an odd offset, right behind the single byte at 2, so no padding may come
// between them.
static_assert(offsetof(FormatTableEntry, formatName) == 3);

static_assert(sizeof(PositionData) == 8);
static_assert(offsetof(PositionData, recordOffset) == 0);
static_assert(offsetof(PositionData, recordsDelivered) == 4);

// With no offset between them, a block and its FilterData share one address.
static_assert(offsetof(InstanceBlock, filterData) == 0);
// 107 routines of 4 bytes take 428 bytes, the distance from routines to userWord1 in the 32-bit
// checks below.
static_assert(sizeof(InstanceBlock::routines) / sizeof(De4Routine) == 107);
// A member added or resized ahead of the reserved area shifts it and fails here, until
// kFilterDataUsed is changed to match.
static_assert(offsetof(FilterData, reserved) == de4filter::kFilterDataUsed);

// Offsets count in pointer-sized slots, so the checks hold on both builds: Seek, in slot 3, lies
// at byte 12 with 4-byte pointers and at 24 with 8-byte ones. Slots 2 and 5 are not named here,
// but their room has to stay.
static_assert(offsetof(HostFile, Close) == 0 * sizeof(void *));
static_assert(offsetof(HostFile, Read) == 1 * sizeof(void *));
static_assert(offsetof(HostFile, Seek) == 3 * sizeof(void *));
static_assert(offsetof(HostFile, Tell) == 4 * sizeof(void *));
static_assert(offsetof(HostFile, Open) == 6 * sizeof(void *));
static_assert(offsetof(RelativeOpenSpec, baseName) == sizeof(void *));

// The 32-bit module's layout, byte for byte.
static_assert(!kPointers32 || sizeof(RelativeOpenSpec) == 260);
static_assert(!kPointers32 || sizeof(FilterData) == de4filter::kFilterDataSize);
// The routines follow FilterData directly, so its 32-bit size cannot change without moving them
// and the three members checked next.
static_assert(!kPointers32 || offsetof(InstanceBlock, routines) == 3188);
static_assert(!kPointers32 || offsetof(InstanceBlock, userWord1) == 3188 + 428);
static_assert(!kPointers32 || offsetof(InstanceBlock, userWord2) == 3188 + 432);
static_assert(!kPointers32 || offsetof(InstanceBlock, allocationHandle) == 3188 + 436);
static_assert(!kPointers32 || offsetof(FilterData, recordOffset) == 0);
static_assert(!kPointers32 || offsetof(FilterData, recordsDelivered) == 4);
static_assert(!kPointers32 || offsetof(FilterData, descriptorTableOffset) == 8);
static_assert(!kPointers32 || offsetof(FilterData, choiceDirectoryOffset) == 12);
static_assert(!kPointers32 || offsetof(FilterData, namePoolOffset) == 16);
static_assert(!kPointers32 || offsetof(FilterData, textPoolOffset) == 20);
static_assert(!kPointers32 || offsetof(FilterData, definitionStream) == 24);
static_assert(!kPointers32 || offsetof(FilterData, dataStream) == 28);
static_assert(!kPointers32 || offsetof(FilterData, fieldCount) == 32);
static_assert(!kPointers32 || offsetof(FilterData, recordDataLength) == 34);
static_assert(!kPointers32 || offsetof(FilterData, namePoolLength) == 36);
static_assert(!kPointers32 || offsetof(FilterData, currentDescriptor) == 40);
static_assert(!kPointers32 || offsetof(FilterData, fieldIndex) == 44);
static_assert(!kPointers32 || offsetof(FilterData, lastBreakResult) == 46);
static_assert(!kPointers32 || offsetof(FilterData, readLoopActive) == 48);
// Up to textArea at 72 there are 20 bytes. Enlarging fileName beyond them would move textArea and
// the window members, and would also change which names KeepDocumentName stores here.
static_assert(!kPointers32 || offsetof(FilterData, fileName) == 52);
static_assert(!kPointers32 || offsetof(FilterData, textArea) == 72);
static_assert(!kPointers32 || offsetof(FilterData, windowLength) == 1096);
static_assert(!kPointers32 || offsetof(FilterData, windowStart) == 1100);
static_assert(!kPointers32 || offsetof(FilterData, windowBytes) == 1104);
static_assert(!kPointers32 || offsetof(BufferedStream, buffer) == 12);
// Twelve bytes lie before the buffer and twelve after its 2048, which makes 2072 in all.
static_assert(!kPointers32 || sizeof(BufferedStream) == 12 + 2048 + 12);

// FilterData keeps its 3188 bytes on a 64-bit build too, rounded up only to
// its alignment.
static_assert(kPointers32 || sizeof(FilterData) <= de4filter::kFilterDataSize + 7);
