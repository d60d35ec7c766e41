/*
 * Defines the single-entry table whose format ids VwGetInfo hands out.
 */
#include "filter/entry/format_table.h"

namespace de4 {

const FormatTableEntry kFormatTable[1] = {
    {kFormatId, kFormatTypeCode, "DataEase 4.x"},
};

}  // namespace de4
