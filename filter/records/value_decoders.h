// The decoders that turn a field's stored bytes into the value routine 9
// receives.  Each calls routine 9 at most once and returns 0 after it did,
// or nonzero, without calling it, to abandon the record.
#ifndef DE4_RECORDS_VALUE_DECODERS_H
#define DE4_RECORDS_VALUE_DECODERS_H

#include <cstdint>

#include "filter/entry/instance_block.h"

namespace de4 {

// Kind 1.  `first` is the window index of the field's first byte, which the
// caller has fetched.  Always hands over a text, possibly empty.
int16_t DecodeText(int32_t first, const FieldDescriptor &field,
                   FilterData *filterData);

// Kind 2.  -1 when the field cannot be fetched; 1 when a style 127 mask
// cannot be read.
int16_t DecodeFormattedText(BufferedStream *stream,
                            const FieldDescriptor &field,
                            FilterData *filterData);

// Kind 3.  -1 when an integer field cannot be fetched; 1 for a subtype 0
// width that is no number form.
int16_t DecodeNumber(const FieldDescriptor &field, FilterData *filterData);

// Kinds 4 (isTime 0, "/") and 5 (isTime 1, ":").  1 when displayLength is
// not 8 or the field cannot be fetched.
int16_t DecodeDateTime(const FieldDescriptor &field, int isTime,
                       FilterData *filterData);

// Kind 8.  1 when the field, its directory entry or its list cannot be
// read, or the list has fewer entries than the selector.
int16_t DecodeChoice(BufferedStream *stream, const FieldDescriptor &field,
                     FilterData *filterData);

}  // namespace de4

#endif
