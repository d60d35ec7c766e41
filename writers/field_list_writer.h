// `fields`: name, display width, value type and precision of every field,
// and how the export reads it, as a table or as JSON.
#ifndef DE4_WRITERS_FIELD_LIST_WRITER_H
#define DE4_WRITERS_FIELD_LIST_WRITER_H

#include <string>
#include <vector>

#include "byte_sink.h"
#include "reader/column_readings.h"
#include "reader/records.h"

namespace de4writers {

// The table of fields alone (a header, a rule, one line per field); with
// `readings` (one per field) a column "read as": "number (IEEE double)",
// "date (dmy)", "text", ...
std::string FieldTable(const de4reader::DocumentInfo &info,
                       const std::vector<de4reader::ReadingWords> *readings = nullptr);

// A line naming the file, then the table.
void WriteFieldList(const de4reader::DocumentInfo &info, ByteSink &out,
                    const std::vector<de4reader::ReadingWords> *readings = nullptr);

// {"path": ..., "encoding": ..., "format": ..., "fields": [{"name": ...,
// "display_width": ..., "value_type": ..., "precision": ...}, ...]}; with
// `readings` each field also has "read_as", "number_form" and
// "date_order" (null where the reading has none).
void WriteFieldListJson(const de4reader::DocumentInfo &info, ByteSink &out,
                        const std::vector<de4reader::ReadingWords> *readings = nullptr);

}  // namespace de4writers

#endif
