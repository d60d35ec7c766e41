// The decoders that turn a field's stored bytes into the value routine 9
// receives.  Each builds the value of one field and leaves it in the
// field's DecodedValue; the record scan then makes the field's one call of
// routine 9 with it.  The decoders that can fail return 0 when the value
// is there, or nonzero to abandon the record, and routine 9 is then not
// called.
//
// Every decoder but the ones of fields without bytes takes `first`, the
// window index of the field's first byte, which the caller has fetched
// (FetchFieldBytes, or the record's own fetch when the field lies inside
// the record): the fetch vouches for the field's width bytes from there.
#ifndef DE4_RECORDS_VALUE_DECODERS_H
#define DE4_RECORDS_VALUE_DECODERS_H

#include <cstdint>

#include "filter/entry/instance_block.h"

namespace de4filter {

// The value handed to routine 9 for one field: null for no value, the
// text in textArea, or the number built in `numberArea`.
struct DecodedValue {
  const void *value;
  // Room for the 8 stored bytes or the 32-bit integer, aligned for either.
  alignas(8) uint8_t numberArea[8];
};

// Kind 1: DecodeText, plain_text.h.

// The masks of style 127 fields as found once while a read loop runs, the
// second time a field's mask is walked with all of it buffered; like the
// choice lists, a mask is taken from here only where the stream's buffer
// holds every byte that walking it would read.
struct MaskLayouts {
  static constexpr int32_t kLayouts = 128;
  static constexpr int32_t kPool = 4096;
  struct Layout {
    int64_t position;       // of the mask; -1 while not looked at
    uint8_t displayLength;  // of the field it was walked for
    int16_t length;         // characters taken; negative while not laid out
    int16_t taken;          // bytes the walk reads: the 0 byte too when it ends first
    int16_t placeholders;
    int16_t at;         // its characters' place in `pool`, their placeholders' places after them
    int16_t shuffleAt;  // its byte shuffle's place in `pool`, or -1 for none
  };
  Layout layouts[kLayouts];
  uint8_t pool[kPool];
  int32_t used;
  // Forgets the layouts of the first `slots` entries.
  void Clear(int32_t slots) {
    for (int32_t i = 0; i < slots && i < kLayouts; ++i) layouts[i].position = -1;
    used = 0;
  }
};

// Kind 2, by its style (FieldStyle, field_descriptor.h).
// kStylePlain: null when a 0 byte falls among its characters.
void DecodeFormattedPlain(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                          DecodedValue *out);
void DecodeDashes(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                  DecodedValue *out);
void DecodeBrackets(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                    DecodedValue *out);
// kStyleMask: 1 when the mask cannot be read.  `masks` (or null) remembers
// the field's mask in its entry `slot`.
int16_t DecodeMasked(BufferedStream *stream, const FieldDescriptor &field, int32_t first,
                     FilterData *filterData, DecodedValue *out, MaskLayouts *masks, int32_t slot);

// Kind 3, subtype 0, width 1, 2 or 4: the integer widened with its sign,
// or null for the no-value marker of its width.
void DecodeInteger(int32_t first, int width, const FilterData *filterData, DecodedValue *out);

// Kind 3 handed over as stored: the `count` (4 or 8) window bytes from the
// field's first byte on, also past a narrower field.
void DecodeStoredBytes(int32_t first, int count, const FilterData *filterData, DecodedValue *out);

// Kind 3 of a subtype that is no number: a cleared value area, which
// reads as an empty text or as the integer 0.
inline void DecodeEmptyNumber(DecodedValue *out) {
  for (uint8_t &byte : out->numberArea) byte = 0;
  out->value = out->numberArea;
}

// Kinds 4 and 5: DecodeDateTime, date_time_values.h.

// Where the entries of the choice lists lie, found once while a read loop
// runs, the first time a field's list is walked with all of it buffered:
// each list's entries then end at the same offsets from its start for as
// long as the loop runs, as the definition file does not change under it.
// A list is taken from here only where the stream's buffer holds every
// byte that walking it would read, so that the stream and the host see
// exactly what the walk shows them.
struct ChoiceLists {
  static constexpr int32_t kLists = 128;
  static constexpr int32_t kEnds = 2048;
  struct List {
    int64_t position;       // of its count byte; -1 while not looked at
    int64_t entryPosition;  // of the directory entry that led to it
    int16_t count;          // its entries; negative while not indexed
    int16_t firstEnd;       // its place in `ends`
    uint16_t listOffset;    // as its directory entry stores it
  };
  List lists[kLists];
  // For each list, 0 (its count byte), then for each entry the offset of
  // its 0 byte from the list's start: entry k runs from ends[k - 1] + 1 to
  // ends[k].
  uint16_t ends[kEnds];
  int32_t used;
  // Forgets the lists of the first `slots` entries.
  void Clear(int32_t slots) {
    for (int32_t i = 0; i < slots && i < kLists; ++i) lists[i].position = -1;
    used = 0;
  }
};

// Kind 8.  1 when its directory entry or its list cannot be read, or the
// list has fewer entries than the selector.  `lists` (or null) remembers
// the field's list in its entry `slot`.
int16_t DecodeChoice(BufferedStream *stream, const FieldDescriptor &field, int32_t first,
                     FilterData *filterData, DecodedValue *out, ChoiceLists *lists, int32_t slot);

}  // namespace de4filter

#endif
