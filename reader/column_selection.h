// A chosen set of fields, in the order asked for: a sink in front of
// another that sees only those fields.
#ifndef DE4_READER_COLUMN_SELECTION_H
#define DE4_READER_COLUMN_SELECTION_H

#include <cstddef>
#include <string>
#include <vector>

#include "option_words.h"
#include "records.h"

namespace de4reader {

// The fields named in `list`: comma-separated field names or 1-based
// numbers; a name is matched exactly first, then without regard to ASCII
// case, and only then read as a number.  Throws Error (Usage) for an entry
// that names no field.
// One entry of such a list, given for `option`: the index of the field it
// names.  `given` (the option as the host words it, with its value) starts
// the message of the Error (Usage) thrown when it names none, which lists
// the fields and the names near the entry.
std::size_t FindField(const std::vector<Field> &fields, const std::string &entry, Option option,
                      const std::string &given);

std::vector<std::size_t> SelectColumns(const std::vector<Field> &fields, const std::string &list);

class ColumnSelection : public RecordSink {
 public:
  // `next` must outlive the selection.
  ColumnSelection(RecordSink &next, std::vector<std::size_t> columns);

  void Begin(const DocumentInfo &info) override;
  bool Record(const RecordView &record) override;
  void End(const ReadOutcome &outcome) override { next_.End(outcome); }

 private:
  RecordSink &next_;
  std::vector<std::size_t> columns_;
  std::vector<ValueView> values_;
};

}  // namespace de4reader

#endif
