// Announcing the document's fields to the host.
#ifndef DE4_DEFINITION_FIELD_DEFINITIONS_H
#define DE4_DEFINITION_FIELD_DEFINITIONS_H

#include <cstdint>

#include "filter/entry/instance_block.h"

namespace de4filter {

// Dates and times are handed over as texts of this length.
constexpr uint32_t kDateTimeTextLength = 8;

// Sets every member of `definition` but the name from the descriptor.
void DescribeField(const FieldDescriptor &descriptor, FieldDefinition *definition);

// Routines 13, 15 once per field, 17; puts the definition stream back where
// it stood.  0, or -1 when a positioning failed (then without routine 17).
int16_t AnnounceFields(FilterData *filterData);

}  // namespace de4filter

#endif
