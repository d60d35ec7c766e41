/*
 * Passes a read through to the next sink unchanged while noting which columns hold stored numbers
 * or only dates and times. Begin picks the candidate columns, Record drops each one whose texts
 * prove plain, and found() reports the rest by name.
 */
#include "reader/stored_value_hints.h"

#include <algorithm>
#include <utility>

#include "reader/typed_records.h"

namespace de4reader {

void StoredValueHints::Begin(const DocumentInfo &info) {
  names_.clear();
  numbers_.assign(info.fields.size(), false);
  dateColumns_.clear();
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    const Field &field = info.fields[i];
    names_.push_back(field.name);
    if (i < settled_.size() && settled_[i]) continue;
    numbers_[i] = field.type == ValueType::Bytes4 || field.type == ValueType::Bytes8;
    if (de4reader::MayHoldDates(field)) dateColumns_.push_back({i, de4reader::ColumnShape()});
  }
  open_ = dateColumns_.size();
  next_.Begin(info);
}

bool StoredValueHints::Record(const RecordView &record) {
  const ValueView *values = record.values.data();
  const std::size_t count = record.values.size();
  for (std::size_t k = 0; k < open_;) {
    DateColumn &column = dateColumns_[k];
    if (column.field < count && values[column.field].kind == ValueKind::Text) {
      column.shape.Observe(values[column.field].text);
      if (column.shape.shape() == de4reader::Shape::Text) {
        // The dropped column trades places with the last open one, and k stays, as the column now
        // there has not seen this record. With open_ 3 and k 0, column 2 moves to 0 and is looked
        // at next.
        std::swap(column, dateColumns_[--open_]);
        continue;
      }
    }
    ++k;
  }
  return next_.Record(record);
}

StoredValues StoredValueHints::found() const {
  StoredValues found;
  for (std::size_t i = 0; i < numbers_.size(); ++i)
    if (numbers_[i]) found.numbers.push_back(names_[i]);
  std::vector<DateColumn> columns = dateColumns_;
  // Record's swaps disturb the field order; sorting a copy restores it without upsetting open_.
  std::sort(columns.begin(), columns.end(),
            [](const DateColumn &a, const DateColumn &b) { return a.field < b.field; });
  for (const DateColumn &column : columns) {
    const de4reader::Shape shape = column.shape.shape();
    if (shape == de4reader::Shape::Date || shape == de4reader::Shape::Time)
      found.dates.push_back(names_[column.field]);
  }
  return found;
}

}  // namespace de4reader
