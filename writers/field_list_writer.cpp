/*
 * Describes a document's fields as an aligned text table or as one JSON object put together by
 * hand. FieldTable only returns a string, so a longer report can take it in; the two Write
 * functions put their output in the sink and flush it, as the sink's destructor would not.
 * Readings are optional and matched to the fields by position.
 */
#include "field_list_writer.h"

#include <sstream>

#include "json_writer.h"
#include "reader/printable_text.h"
#include "reader/text_decoder.h"
#include "text_table.h"

namespace de4writers {

std::string FieldTable(const de4reader::DocumentInfo &info,
                       const std::vector<de4reader::ReadingWords> *readings) {
  TextTable table;
  table.headers = {"#", "name", "width", "type", "precision"};
  // One entry per header, in the same order: true sets a column of numbers to the right. The
  // optional column adds to both lists together.
  table.alignRight = {true, false, true, false, true};
  if (readings != nullptr) {
    table.headers.push_back("read as");
    table.alignRight.push_back(false);
  }
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    const de4reader::Field &f = info.fields[i];
    table.rows.push_back({std::to_string(i + 1), de4reader::Printable(f.name),
                          std::to_string(f.displayWidth), de4reader::ValueTypeName(f.type),
                          std::to_string(f.precision)});
    // With fewer readings than fields the cell is left empty, so that the row still has one cell
    // per header.
    if (readings != nullptr)
      table.rows.back().push_back(i < readings->size() ? de4reader::ReadingText((*readings)[i])
                                                       : "");
  }
  std::ostringstream text;
  table.Write(text);
  return text.str();
}

void WriteFieldList(const de4reader::DocumentInfo &info, ByteSink &out,
                    const std::vector<de4reader::ReadingWords> *readings) {
  std::ostringstream line;
  line << info.path << ": " << info.fields.size() << " field"
       << (info.fields.size() == 1 ? "" : "s") << ", encoding " << info.encoding
       << (info.encoding == de4reader::kRawEncoding ? " (names as stored)\n"
                                                    : " (names converted to UTF-8)\n");
  out.Put(line.str());
  out.Put(FieldTable(info, readings));
  out.Flush();
}

void WriteFieldListJson(const de4reader::DocumentInfo &info, ByteSink &out,
                        const std::vector<de4reader::ReadingWords> *readings) {
  out.Put("{\"path\": ");
  PutJsonString(out, info.path);
  out.Put(", \"encoding\": ");
  PutJsonString(out, info.encoding);
  out.Put(", \"format\": ");
  PutJsonString(out, info.formatName);
  out.Put(", \"fields\": [");
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    const de4reader::Field &f = info.fields[i];
    out.Put(i > 0 ? ",\n  " : "\n  ");
    out.Put("{\"number\": ");
    out.PutInteger(static_cast<int64_t>(i + 1));
    out.Put(", \"name\": ");
    PutJsonString(out, f.name);
    out.Put(", \"display_width\": ");
    out.PutInteger(f.displayWidth);
    out.Put(", \"value_type\": ");
    PutJsonString(out, de4reader::ValueTypeName(f.type));
    out.Put(", \"precision\": ");
    out.PutInteger(f.precision);
    // A field past the end of the readings gets none of the three keys, where the table shows an
    // empty cell.
    if (readings != nullptr && i < readings->size()) {
      const de4reader::ReadingWords &words = (*readings)[i];
      out.Put(", \"read_as\": ");
      PutJsonString(out, words.readAs);
      out.Put(", \"number_form\": ");
      // Tested first because PutJsonString takes a string_view, which must not be made from a null
      // pointer.
      if (words.numberForm != nullptr)
        PutJsonString(out, words.numberForm);
      else
        out.Put("null");
      out.Put(", \"date_order\": ");
      if (words.dateOrder != nullptr)
        PutJsonString(out, words.dateOrder);
      else
        out.Put("null");
    }
    out.Put("}");
  }
  // No fields gives "[]" on the same line; otherwise the bracket closes on a line of its own.
  out.Put(info.fields.empty() ? "]" : "\n]");
  out.Put(", \"complete\": ");
  out.Put(info.fieldListComplete ? "true" : "false");
  out.Put("}\n");
  out.Flush();
}

}  // namespace de4writers
