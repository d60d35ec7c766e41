// `fields`: name, display width, value type and precision of every field,
// as a table or as JSON.
#ifndef DE4_WRITERS_FIELD_LIST_WRITER_H
#define DE4_WRITERS_FIELD_LIST_WRITER_H

#include <string>

#include "byte_sink.h"
#include "reader/records.h"

namespace de4writers {

// The table of fields alone (a header, a rule, one line per field).
std::string FieldTable(const de4reader::DocumentInfo &info);

// A line naming the file, then the table.
void WriteFieldList(const de4reader::DocumentInfo &info, ByteSink &out);

// {"path": ..., "encoding": ..., "format": ..., "fields": [{"name": ...,
// "display_width": ..., "value_type": ..., "precision": ...}, ...]}
void WriteFieldListJson(const de4reader::DocumentInfo &info, ByteSink &out);

}  // namespace de4writers

#endif
