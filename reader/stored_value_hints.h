// Which columns reached the writer as stored: numbers as their stored
// bytes, and text columns that held nothing but dates or times, so that a
// host can say which flag would type them.
#ifndef DE4_READER_STORED_VALUE_HINTS_H
#define DE4_READER_STORED_VALUE_HINTS_H

#include <string>
#include <vector>

#include "reader/records.h"
#include "reader/typed_values.h"

namespace de4reader {

struct StoredValues {
  std::vector<std::string> numbers;  // fields written as stored bytes
  std::vector<std::string> dates;    // fields of dates or times written as texts
  bool any() const { return !numbers.empty() || !dates.empty(); }
};

class StoredValueHints : public RecordSink {
 public:
  // `settled`: by column, true where the user chose the type (--type), so
  // that no hint is due; shorter than the columns for none.
  StoredValueHints(RecordSink &next, std::vector<bool> settled)
      : next_(next), settled_(std::move(settled)) {}
  void Begin(const DocumentInfo &info) override;
  bool Record(const RecordView &record) override;
  void End(const ReadOutcome &outcome) override { next_.End(outcome); }

  StoredValues found() const;

 private:
  RecordSink &next_;
  std::vector<bool> settled_;
  std::vector<std::string> names_;
  std::vector<bool> numbers_;
  // The columns that may hold dates, in field order; those of [0, open_)
  // may still turn out dates or times, the others are plain texts already
  // and are looked at no more.
  struct DateColumn {
    std::size_t field;
    de4reader::ColumnShape shape;
  };
  std::vector<DateColumn> dateColumns_;
  std::size_t open_ = 0;
};

}  // namespace de4reader

#endif
