/*
 * Puts a column's decided reading into words for the user. DescribeReading chooses the words from
 * the reading, from who decided it and from the field's type; ReadingText joins them into one
 * text.
 */
#include "reader/column_readings.h"

namespace de4reader {

ReadingWords DescribeReading(const Field &field, const ColumnReading &reading, bool surveyed) {
  ReadingWords words;
  const bool bytes = field.type == ValueType::Bytes8 || field.type == ValueType::Bytes4;
  switch (reading.as) {
    case ReadAs::Text: words.readAs = "text"; return words;
    case ReadAs::Date:
      words.readAs = "date";
      words.dateOrder = DateOrderName(reading.dates.order);
      return words;
    case ReadAs::Time: words.readAs = "time"; return words;
    case ReadAs::Number:
      words.readAs = "number";
      words.numberForm = NumberEncodingName(reading.encoding);
      return words;
    case ReadAs::Zero:
      words.readAs = "number";
      words.numberForm = "0 in every form";
      return words;
    // Only a value left as stored goes on below; its wording depends on why it was left so.
    case ReadAs::Stored: break;
  }
  // What the survey would have told, without the records to tell it.
  if (reading.by == Decided::BySurvey && !surveyed && !reading.keptAsStored) {
    words.readAs = "unknown";
    return words;
  }
  // An Integer field kept by --type is "stored", but one that is merely as stored is "integer";
  // byte fields are "stored" either way.
  if (bytes || reading.keptAsStored || reading.by == Decided::ByType) {
    words.readAs = "stored";
  } else {
    words.readAs = field.type == ValueType::Integer ? "integer" : "text";
  }
  return words;
}

// DescribeReading sets a number form or a date order, never both, so at most one parenthesis
// follows.
std::string ReadingText(const ReadingWords &words) {
  std::string text = words.readAs;
  if (words.numberForm != nullptr) text += std::string(" (") + words.numberForm + ")";
  if (words.dateOrder != nullptr) text += std::string(" (") + words.dateOrder + ")";
  return text;
}

}  // namespace de4reader
