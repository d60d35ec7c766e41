/*
 * Tells the host about the document's fields by walking the descriptor table that earlier opening
 * located. Each round reads one descriptor, follows its name offset into the name pool, fills one
 * definition and hands it over. The stream thus jumps between two regions, which is why every
 * round positions it anew. DescribeField relies on a definition that was cleared first, because it
 * leaves members that do not apply untouched.
 */
#include "filter/definition/field_definitions.h"

#include <cstring>

#include "filter/definition/field_descriptor.h"
#include "filter/entry/output_routines.h"

namespace de4filter {

namespace {
// Keeps the last byte free for the terminating zero that the clearing of the definition has put
// there.
constexpr std::size_t kMaxNameLength = sizeof(FieldDefinition::name) - 1;

// Decimal places of a number with a fixed point; never below 0.
uint32_t DecimalPlaces(const FieldDescriptor &d) {
  // Length 10 with 7 integer digits gives 2 places, one position going to the point. Signed
  // arithmetic lets 5 and 5 give -1, which becomes 0.
  int places = int{d.displayLength} - d.integerDigits - 1;
  return places < 0 ? 0 : static_cast<uint32_t>(places);
}

void DescribeNumber(const FieldDescriptor &d, FieldDefinition *def) {
  def->numberClass = 8;
  def->category = 2;
  def->valueType = NumberFormOf(d, NumberForms<uint32_t>{
                                       .integer1 = DE4_VALUE_INT32,
                                       .integer2 = DE4_VALUE_INT32,
                                       .integer4 = DE4_VALUE_INT32,
                                       .stored4 = DE4_VALUE_BYTES4,
                                       .stored8 = DE4_VALUE_BYTES8,
                                       .noForm = DE4_VALUE_INT32,
                                       .noNumber = DE4_VALUE_INT32,
                                   });
  // Subtypes 1 and 2 have decimal places, also when stored in 8 bytes.
  if (d.subtype == 1 || d.subtype == 2) {
    // Subtype 0 skips this, so its style and precision stay zero.
    def->numberStyle = 4;
    def->precision = DecimalPlaces(d);
    if (d.subtype == 2) def->category = 1;
  }
}

// The pointer leads to a local of AnnounceFields and must not outlive that call.
int16_t PositioningFailed(FilterData *filterData) {
  filterData->currentDescriptor = nullptr;
  return -1;
}

uint32_t FormattedTextLength(const FieldDescriptor &d) {
  switch (d.style) {
    case kStyleDashes: return d.displayLength + 2u;
    case kStyleBrackets: return d.displayLength + 4u;
    case kStyleMask: return d.width;
    default: return d.displayLength;
  }
}
}  // namespace

void DescribeField(const FieldDescriptor &d, FieldDefinition *def) {
  def->displayWidth = d.displayLength;
  if (d.kind == kKindNumber) {
    DescribeNumber(d, def);
    return;
  }
  def->valueType = DE4_VALUE_TEXT;
  def->category = 1;
  switch (d.kind) {
    case kKindFormattedText: def->precision = FormattedTextLength(d); break;
    case kKindDate:
    case kKindTime: def->precision = kDateTimeTextLength; break;
    case kKindChoice: def->precision = d.displayLength; break;
    default: def->precision = d.width; break;
  }
}

int16_t AnnounceFields(FilterData *filterData) {
  InstanceBlock *block = BlockOf(filterData);
  BufferedStream *stream = filterData->definitionStream;
  uint32_t startedAt = BufferTell(stream);
  CallFieldsBegin(block);

  FieldDescriptor descriptor{};
  FieldDefinition definition{};
  // Serves as both the asked and the tracked offset, so ReadFieldDescriptor does not position the
  // stream itself and depends on the seek before it. It advances by 16 per descriptor.
  int32_t position = filterData->descriptorTableOffset;
  for (int16_t i = 0; i < filterData->fieldCount; ++i) {
    // A failed positioning ends the list at once: no routine 17, and the
    // stream stays where it is.
    if (BufferSeekTo(stream, position) != 0) return PositioningFailed(filterData);
    // Unlike a failed positioning, this still reaches routine 17 and restores the stream.
    if (ReadFieldDescriptor(stream, position, &position, &descriptor) != 0 ||
        descriptor.kind > kHighestKind)
      break;
    filterData->currentDescriptor = &descriptor;
    if (BufferSeekTo(stream, int64_t{filterData->namePoolOffset} + descriptor.nameOffset) != 0)
      return PositioningFailed(filterData);

    std::memset(&definition, 0, sizeof(definition));
    definition.size = sizeof(FieldDefinition);
    std::size_t length = 0;
    // Reads an overlong name to its end but drops the excess; a zero byte or a failed read stops
    // it.
    for (int16_t c = BufferGetByte(stream); c > 0; c = BufferGetByte(stream)) {
      if (length < kMaxNameLength) definition.name[length++] = static_cast<char>(c);
    }
    DescribeField(descriptor, &definition);
    CallFieldDefinition(block, &definition);
  }
  filterData->currentDescriptor = nullptr;
  CallFieldsEnd(block);
  return BufferSeek(stream, startedAt, 0);
}

}  // namespace de4filter

extern "C" DE4_API int16_t DE4_CALL VwStreamSection(BufferedStream *stream, InstanceBlock *block) {
  // AnnounceFields takes its stream from here, so this comes first.
  block->filterData.definitionStream = stream;
  de4filter::CallSectionBegin(block);
  de4filter::AnnounceFields(&block->filterData);
  de4filter::CallSectionEnd(block);
  return 0;
}
