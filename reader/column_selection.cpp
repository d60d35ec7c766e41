/*
 * Turns a list of column names into field indexes and narrows the stream of records to them.
 * SelectColumns splits the list and has FindField resolve each entry; the indexes then go to a
 * ColumnSelection, which cuts down the field list in Begin and the values in Record, so that both
 * reach the next sink in the same order.
 */
#include "column_selection.h"

#include <charconv>

#include "nearest_names.h"
#include "reader_error.h"

namespace de4reader {

namespace {

// Folds A to Z alone; other bytes must match exactly, whatever the locale.
bool SameIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// What the user can give instead of `entry`: every field, then the
// nearest names, if any are near.
std::string FieldsNear(const std::vector<Field> &fields, const std::string &entry) {
  if (fields.empty()) return " (the form has no fields)";
  std::vector<std::string> names;
  for (const Field &field : fields) names.push_back(field.name);
  std::string text = "; the fields are ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i > 0 ? ", " : "") + names[i];
  text += " (or their numbers, 1 to " + std::to_string(fields.size()) + ")";
  if (std::string nearest = DidYouMean(names, NearestNames(entry, names)); !nearest.empty())
    text += "; " + nearest;
  return text;
}

}  // namespace

std::size_t FindField(const std::vector<Field> &fields, const std::string &entry, Option option,
                      const std::string &given) {
  // The exact pass covers every field before case is ignored: with fields Name and NAME, the entry
  // NAME gives index 1, not 0.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == entry) return i;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (SameIgnoringCase(fields[i].name, entry)) return i;
  std::size_t number = 0;
  const char *end = entry.data() + entry.size();
  auto [at, error] = std::from_chars(entry.data(), end, number);
  // The whole entry must be digits: "2x" stops short of the end and a number too large for size_t
  // sets an error, so both are reported as unknown names. A field that is itself called "2" was
  // already matched above.
  if (error == std::errc() && at == end && !entry.empty()) {
    if (number >= 1 && number <= fields.size()) return number - 1;
    throw Error(Cause::Usage, given + ": there is no field " + entry + " (the file has " +
                                  std::to_string(fields.size()) + ")")
        .About(option, entry);
  }
  throw Error(Cause::Usage,
              given + ": no field is called '" + entry + "'" + FieldsNear(fields, entry))
      .About(option, entry);
}

// Entries are taken as written, blanks included, and a repeated one gives its column twice. An
// empty entry, as in "a,,b", goes to FindField too and is an error unless a field has an empty
// name.
std::vector<std::size_t> SelectColumns(const std::vector<Field> &fields, const std::string &list) {
  std::vector<std::size_t> columns;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = list.find(',', start);
    std::string entry = list.substr(start,
                                    comma == std::string::npos ? std::string::npos : comma - start);
    columns.push_back(FindField(fields, entry, Option::Columns, Words().Name(Option::Columns)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return columns;
}

// The buffer is sized from columns_, not from the parameter, which has been moved from by then;
// columns_ must stay declared before values_.
ColumnSelection::ColumnSelection(RecordSink &next, std::vector<std::size_t> columns)
    : next_(next), columns_(std::move(columns)), values_(columns_.size()) {}

void ColumnSelection::Begin(const DocumentInfo &info) {
  DocumentInfo chosen = info;
  chosen.fields.clear();
  for (std::size_t c : columns_) chosen.fields.push_back(info.fields.at(c));
  next_.Begin(chosen);
}

// Refills the one buffer for each record, so nothing is allocated for it here. The next sink's
// answer is passed back unchanged.
bool ColumnSelection::Record(const RecordView &record) {
  for (std::size_t i = 0; i < columns_.size(); ++i) values_[i] = record.values[columns_[i]];
  RecordView chosen = record;
  chosen.values = values_;
  return next_.Record(chosen);
}

}  // namespace de4reader
