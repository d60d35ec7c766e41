/*
 * Defines the one-entry table that VwGetInfo walks to report format ids.
 */
#include "filter/entry/format_table.h"

namespace de4filter {

const FormatTableEntry kFormatTable[1] = {
    {kFormatId, kFormatTypeCode, "DataEase 4.x"},
};

}  // namespace de4filter
