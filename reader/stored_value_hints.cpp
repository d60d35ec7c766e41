#include "reader/stored_value_hints.h"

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
    if (de4typed::MayHoldDates(field)) dateColumns_.push_back(i);
  }
  shapes_.assign(dateColumns_.size(), de4typed::ColumnShape());
  next_.Begin(info);
}

bool StoredValueHints::Record(const RecordView &record) {
  for (std::size_t k = 0; k < dateColumns_.size(); ++k) {
    const std::size_t i = dateColumns_[k];
    if (i < record.values.size() && record.values[i].kind == ValueKind::Text)
      shapes_[k].Observe(record.values[i].text);
  }
  return next_.Record(record);
}

StoredValues StoredValueHints::found() const {
  StoredValues found;
  for (std::size_t i = 0; i < numbers_.size(); ++i)
    if (numbers_[i]) found.numbers.push_back(names_[i]);
  for (std::size_t k = 0; k < dateColumns_.size(); ++k) {
    const de4typed::Shape shape = shapes_[k].shape();
    if (shape == de4typed::Shape::Date || shape == de4typed::Shape::Time)
      found.dates.push_back(names_[dateColumns_[k]]);
  }
  return found;
}

}  // namespace de4reader
