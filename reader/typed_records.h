// Typed values for every output: a sink in front of a writer that turns the
// texts of date and time columns into ISO dates and times, and the stored
// bytes of numbers into IEEE 754 numbers, as each column's reading says.
//
// A date field and a text field of 8 characters look the same in the field
// list, so the date columns are found by looking at the values first: a
// column is a date (or time) column when it may hold the filter's date
// texts (MayHoldDates) and every value in it has their shape.  The survey
// (value_survey.h) makes that first pass over the records and decides each
// column's reading; TypedValues then converts in the real pass.
#ifndef DE4_TYPED_TYPED_RECORDS_H
#define DE4_TYPED_TYPED_RECORDS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/column_readings.h"
#include "reader/records.h"
#include "reader/typed_values.h"

namespace de4reader {

// The type one column is asked for (--type NAME=KIND), over the survey
// and the flags for the whole file.  AsFlags: what those give.
// Stored: the value as the filter gives it, whatever the flags say; Auto:
// as the survey finds, whatever the flags say; Ieee, Mbf, Int64: stored
// number bytes in that form (as --numbers takes them).
enum class ColumnKind : uint8_t { AsFlags, Text, Date, Time, Stored, Auto, Ieee, Mbf, Int64 };

// The kinds a user can ask for, by name (AsFlags has none); hex is
// today's name of stored, number of ieee.
inline constexpr de4reader::Named<ColumnKind> kColumnKinds[] = {
    {ColumnKind::Text, "text"},     {ColumnKind::Date, "date"},   {ColumnKind::Time, "time"},
    {ColumnKind::Stored, "stored"}, {ColumnKind::Auto, "auto"},   {ColumnKind::Ieee, "ieee"},
    {ColumnKind::Mbf, "mbf"},       {ColumnKind::Int64, "int64"}, {ColumnKind::Stored, "hex"},
    {ColumnKind::Ieee, "number"}};

// A name of kColumnKinds; false for another name.
[[nodiscard]] bool ParseColumnKind(std::string_view name, ColumnKind *kind);
const char *ColumnKindName(ColumnKind kind);

// One field's type asked for: the field by its name or 1-based number (as
// SelectColumns takes it, before any renaming), and the kind.
struct TypeRequest {
  std::string field;
  ColumnKind kind = ColumnKind::Text;
};

// The field types a kind can be asked for: text and stored for any field,
// date and time for text fields, auto for text fields and stored bytes,
// ieee and mbf for stored bytes, int64 for 8 of them.
bool KindFits(ColumnKind kind, de4reader::ValueType type);

struct TypedOptions {
  DateForm dateForm = DateForm::Auto;  // --dates
  DateSettings dates;                  // --date-order, --century-pivot
  // --date-order was given: under --dates auto it breaks ties only.
  bool dateOrderGiven = false;
  NumberForm numberForm = NumberForm::Auto;  // --numbers
  bool strict = false;                       // a value that does not fit is an error
  bool trim = false;                         // texts without their trailing spaces
  bool blankNull = false;                    // a text of nothing but spaces is missing
  // By field index, before any selection; shorter than the field list
  // (or empty) for AsFlags.
  std::vector<ColumnKind> columnKinds;

  bool isoDates() const { return dateForm == DateForm::Iso; }
  bool any() const {
    return dateForm != DateForm::Stored || numberForm != NumberForm::Stored || trim || blankNull ||
           !columnKinds.empty();
  }
  ColumnKind KindOf(std::size_t field) const {
    return field < columnKinds.size() ? columnKinds[field] : ColumnKind::AsFlags;
  }
};

// The type requests as TypedOptions::columnKinds for `fields`.  Throws
// de4reader::Error (Usage) for a field that is not there or a kind the
// field cannot take.
std::vector<ColumnKind> ResolveColumnKinds(const std::vector<TypeRequest> &requests,
                                           const std::vector<de4reader::Field> &fields);

// What the output can hold besides finite numbers, and its name for the
// reports ("JSON", "SQLite", ...).
struct Target {
  NonFinite nonFinite;
  const char *name;
};

// A text field of the width and length of the filter's date and time
// texts: the only fields whose values can be dates or times.
bool MayHoldDates(const de4reader::Field &field);

// A value that is there but does not fit the type asked for.
struct Misfit {
  const std::string &path;   // the document
  int64_t offset;            // the record's byte offset in the data file
  const std::string &field;  // the field's name
  std::string_view value;    // the text handed over (empty for stored bytes)
  std::string_view why;      // "is not a date (mdy)", ...
};

// "PATH: record at byte N, field "NAME": "VALUE" WHY", with the control
// characters of the name and the value written as \xNN.
std::string DescribeMisfit(const Misfit &misfit);

// Each column's first kMisfitsTold misfits are told one by one; the
// others by their count, once the read is over.
inline constexpr uint64_t kMisfitsTold = 10;

class MisfitObserver {
 public:
  virtual ~MisfitObserver() = default;
  virtual void DoesNotFit(const Misfit &misfit) = 0;
  // `more` values of the column after its first kMisfitsTold did not fit
  // either (`why` as theirs).
  virtual void MoreDidNotFit(const std::string &path, const std::string &field, uint64_t more,
                             std::string_view why) = 0;
};

class TypedValues : public de4reader::RecordSink {
 public:
  // `readings`: by column, from DecideReadings (a column past its end is
  // read as stored).  `next` and `observer` must outlive this object.
  // With options.strict, the first value that does not fit throws
  // de4reader::Error (Failure).
  TypedValues(de4reader::RecordSink &next, const TypedOptions &options, Target target,
              std::vector<ColumnReading> readings, MisfitObserver &observer);

  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &outcome) override;

  // Values written as missing because they did not fit.
  uint64_t misfits() const { return misfits_; }

 private:
  enum class Plan : uint8_t { Keep, Date, Time, Number, Zero, AsText };

  void NotFitting(const de4reader::RecordView &record, std::size_t column, std::string_view value,
                  std::string_view why);

  de4reader::RecordSink &next_;
  TypedOptions options_;
  Target target_;
  std::vector<ColumnReading> readings_;
  MisfitObserver &observer_;
  std::string path_;
  std::vector<std::string> names_;
  std::vector<Plan> plans_;
  std::vector<DateSettings> dateSettings_;  // by column, for Plan::Date
  std::vector<NumberEncoding> encodings_;   // by column, for Plan::Number
  std::vector<std::string> notADate_;       // by column: "is not a date (mdy)"
  // By column: the values that did not fit, and why the last one did not.
  std::vector<uint64_t> columnMisfits_;
  std::vector<std::string> lastWhy_;
  std::vector<de4reader::ValueView> values_;
  // Per column, so that every view stays valid for the whole record.
  struct IsoDate {
    char text[kIsoDateLength];
  };
  std::vector<IsoDate> dates_;
  std::vector<IeeeNumber> numbers_;
  std::vector<std::string> texts_;  // integers and stored bytes as texts
  uint64_t misfits_ = 0;
};

}  // namespace de4reader

#endif
