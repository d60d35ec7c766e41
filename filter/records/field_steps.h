// What the record scan does with a field, told once from its descriptor:
// the decoder of its kind and form, whether its bytes are fetched first,
// and what a failed fetch means.
#ifndef DE4_RECORDS_FIELD_STEPS_H
#define DE4_RECORDS_FIELD_STEPS_H

#include <cstdint>

#include "filter/definition/field_descriptor.h"
#include "filter/definition/field_definitions.h"
#include "filter/records/date_time_values.h"
#include "filter/records/plain_text.h"
#include "filter/records/value_decoders.h"

namespace de4filter {

enum class FieldStep : uint8_t {
  // Steps that fetch the field's bytes first.
  kText,
  kFormattedPlain,  // formatted texts by style
  kDashes,
  kBrackets,
  kFormattedOther,  // a style of no layout: no value
  kInteger1,
  kInteger2,
  kInteger4,
  kStored4,  // the 4 bytes from the field's first on, as stored
  kStored8,
  kDate,
  kTime,
  // The two that read the definition file, side by side.
  kMasked,  // for its mask
  kChoice,  // for its list
  // Steps that fetch nothing.
  kEmptyNumber,   // a number of a subtype that is no number form
  kNoNumberForm,  // subtype 0 of a width that is no integer: abandons
  kBadDateTime,   // a date or time whose displayLength is not 8: abandons
  kNoValue,       // kinds that carry no decoded value
};

inline FieldStep StepOf(const FieldDescriptor &field) {
  switch (field.kind) {
    case kKindText: return FieldStep::kText;
    case kKindFormattedText:
      switch (field.style) {
        case kStylePlain: return FieldStep::kFormattedPlain;
        case kStyleDashes: return FieldStep::kDashes;
        case kStyleBrackets: return FieldStep::kBrackets;
        case kStyleMask: return FieldStep::kMasked;
        default: return FieldStep::kFormattedOther;
      }
    case kKindNumber:
      return NumberFormOf(field, NumberForms<FieldStep>{
                                     .integer1 = FieldStep::kInteger1,
                                     .integer2 = FieldStep::kInteger2,
                                     .integer4 = FieldStep::kInteger4,
                                     .stored4 = FieldStep::kStored4,
                                     .stored8 = FieldStep::kStored8,
                                     .noForm = FieldStep::kNoNumberForm,
                                     .noNumber = FieldStep::kEmptyNumber,
                                 });
    case kKindDate:
      return field.displayLength == kDateTimeTextLength ? FieldStep::kDate
                                                        : FieldStep::kBadDateTime;
    case kKindTime:
      return field.displayLength == kDateTimeTextLength ? FieldStep::kTime
                                                        : FieldStep::kBadDateTime;
    case kKindChoice: return FieldStep::kChoice;
    default: return FieldStep::kNoValue;
  }
}

constexpr bool FetchesBytes(FieldStep step) { return step < FieldStep::kEmptyNumber; }

// Whether the step's decoder may read or move the definition file's stream.
constexpr bool ReadsDefinition(FieldStep step) {
  return static_cast<uint8_t>(static_cast<uint8_t>(step) -
                              static_cast<uint8_t>(FieldStep::kMasked)) < 2;
}

// The two tests above are one comparison each only through the order of
// FieldStep: held here against the steps named one by one.
constexpr bool StepOrderHolds() {
  for (uint8_t s = 0; s <= static_cast<uint8_t>(FieldStep::kNoValue); ++s) {
    const FieldStep step = static_cast<FieldStep>(s);
    const bool fetchesNothing = step == FieldStep::kEmptyNumber ||
                                step == FieldStep::kNoNumberForm ||
                                step == FieldStep::kBadDateTime || step == FieldStep::kNoValue;
    const bool readsDefinition = step == FieldStep::kMasked || step == FieldStep::kChoice;
    if (FetchesBytes(step) == fetchesNothing || ReadsDefinition(step) != readsDefinition)
      return false;
  }
  return true;
}
static_assert(StepOrderHolds());

// The outcome of a step whose fetch failed: the record is abandoned, but
// for stored bytes, which are then handed over as no value.
inline int16_t FetchFailure(FieldStep step, DecodedValue *out) {
  switch (step) {
    case FieldStep::kStored4:
    case FieldStep::kStored8: out->value = nullptr; return 0;
    case FieldStep::kDate:
    case FieldStep::kTime:
    case FieldStep::kChoice: return 1;
    default: return -1;
  }
}

// The memory of the fields' choice lists and masks, for the field of entry
// `slot`; both null where the read keeps none.
struct FieldMemory {
  ChoiceLists *lists;
  MaskLayouts *masks;
};

// Decodes the field whose bytes, for a step that fetches them, start at
// window index `first`.  0 with the value in `out`, or nonzero to abandon
// the record.  Always expanded where it is called: the record loop.
[[gnu::always_inline]] inline int16_t DecodeStep(FieldStep step, const FieldDescriptor &field,
                                                 int32_t first, BufferedStream *stream,
                                                 FilterData *data, DecodedValue *out,
                                                 FieldMemory memory, int32_t slot) {
  switch (step) {
    case FieldStep::kText: DecodeText(first, field, data, out); return 0;
    case FieldStep::kFormattedPlain: DecodeFormattedPlain(first, field, data, out); return 0;
    case FieldStep::kDashes: DecodeDashes(first, field, data, out); return 0;
    case FieldStep::kBrackets: DecodeBrackets(first, field, data, out); return 0;
    case FieldStep::kMasked:
      return DecodeMasked(stream, field, first, data, out, memory.masks, slot);
    case FieldStep::kFormattedOther: out->value = nullptr; return 0;
    case FieldStep::kInteger1: DecodeInteger(first, 1, data, out); return 0;
    case FieldStep::kInteger2: DecodeInteger(first, 2, data, out); return 0;
    case FieldStep::kInteger4: DecodeInteger(first, 4, data, out); return 0;
    case FieldStep::kStored4: DecodeStoredBytes(first, 4, data, out); return 0;
    case FieldStep::kStored8: DecodeStoredBytes(first, 8, data, out); return 0;
    case FieldStep::kDate: DecodeDateTime(first, 0, data, out); return 0;
    case FieldStep::kTime: DecodeDateTime(first, 1, data, out); return 0;
    case FieldStep::kChoice:
      return DecodeChoice(stream, field, first, data, out, memory.lists, slot);
    case FieldStep::kEmptyNumber: DecodeEmptyNumber(out); return 0;
    case FieldStep::kNoNumberForm: return 1;
    case FieldStep::kBadDateTime: return 1;
    case FieldStep::kNoValue: out->value = nullptr; return 0;
  }
  return 1;
}

}  // namespace de4filter

#endif
