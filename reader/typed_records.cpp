/*
 * Sits between a record source and the next sink and rewrites values to the types chosen for their
 * columns. Begin turns each column's reading into a plan, changes the field types it announces
 * downstream and sizes the per-column buffers; Record then applies the plans value by value, and
 * End reports the misfits that were only counted. The views passed on point into those buffers or
 * into the incoming record, so Begin must come before the first Record. The free functions before
 * the class check the column types a user asks for and word the error messages.
 */
#include "reader/typed_records.h"

#include <string_view>

#include "reader/column_selection.h"
#include "reader/printable_text.h"
#include "reader/reader_error.h"

namespace de4reader {

using de4reader::ValueKind;
using de4reader::ValueType;

namespace {

// Both widths of undecoded number bytes; Int64 is the one kind that also asks which of the two it
// is.
bool IsStoredBytes(ValueType type) {
  return type == ValueType::Bytes4 || type == ValueType::Bytes8;
}

}  // namespace

bool ParseColumnKind(std::string_view name, ColumnKind *kind) {
  return de4reader::ParseNamed(kColumnKinds, name, kind);
}

// AsFlags has no entry in kColumnKinds, so it gets these words instead of a null pointer.
const char *ColumnKindName(ColumnKind kind) {
  const char *name = de4reader::NameIn(kColumnKinds, kind);
  return name != nullptr ? name : "as the flags say";
}

bool KindFits(ColumnKind kind, ValueType type) {
  switch (kind) {
    case ColumnKind::AsFlags:
    case ColumnKind::Text:
    case ColumnKind::Stored: return true;
    case ColumnKind::Date:
    case ColumnKind::Time: return type == ValueType::Text;
    case ColumnKind::Auto: return type == ValueType::Text || IsStoredBytes(type);
    case ColumnKind::Ieee:
    case ColumnKind::Mbf: return IsStoredBytes(type);
    case ColumnKind::Int64: return type == ValueType::Bytes8;
  }
  // Reached only by a value outside the enumerators, since every named kind returns above.
  return false;
}

// The result is indexed by field, not by request. When two requests name the same field, the later
// one wins, and with no requests the vector stays empty, which TypedOptions::any() relies on.
std::vector<ColumnKind> ResolveColumnKinds(const std::vector<TypeRequest> &requests,
                                           const std::vector<de4reader::Field> &fields) {
  std::vector<ColumnKind> kinds;
  for (const TypeRequest &typeRequest : requests) {
    const ColumnKind kind = typeRequest.kind;
    const std::string given = de4reader::Words().TypeGiven(typeRequest.field, ColumnKindName(kind));
    const std::size_t field = de4reader::FindField(fields, typeRequest.field,
                                                   de4reader::Option::Types, given);
    if (!KindFits(kind, fields[field].type))
      throw de4reader::Error(de4reader::Cause::Usage,
                             given + ": the field " + fields[field].name + " holds " +
                                 (fields[field].type == ValueType::Bytes8
                                      ? "8 stored bytes (text, stored, auto, ieee, mbf or int64)"
                                  : fields[field].type == ValueType::Bytes4
                                      ? "4 stored bytes (text, stored, auto, ieee or mbf)"
                                  : fields[field].type == ValueType::Text
                                      ? "texts (text, stored, auto, date or time)"
                                      : "integers (text or stored)"))
          .About(de4reader::Option::Types, typeRequest.field);
    // Grows only as far as the highest field asked for: a first request for index 3 gives four
    // entries, 0 to 2 being AsFlags. KindOf answers AsFlags for everything past the end.
    if (kinds.size() <= field) kinds.resize(field + 1, ColumnKind::AsFlags);
    kinds[field] = kind;
  }
  return kinds;
}

bool MayHoldDates(const de4reader::Field &field) {
  return field.type == ValueType::Text && field.displayWidth == kDateTimeTextLength &&
         field.precision == kDateTimeTextLength;
}

std::string DescribeMisfit(const Misfit &misfit) {
  std::string line = misfit.path + ": record at byte " + std::to_string(misfit.offset) +
                     ", field \"";
  AppendPrintable(misfit.field, line);
  line += "\": ";
  // Stored bytes have no text to quote, so the reason follows the colon directly.
  if (!misfit.value.empty()) {
    line += '"';
    AppendPrintable(misfit.value, line);
    line += "\" ";
  }
  line += misfit.why;
  return line;
}

TypedValues::TypedValues(de4reader::RecordSink &next, const TypedOptions &options, Target target,
                         std::vector<ColumnReading> readings, MisfitObserver &observer)
    : next_(next),
      options_(options),
      target_(target),
      readings_(std::move(readings)),
      observer_(observer) {}

// Resets all per-column state for a new document; misfits_ is not reset and runs on over all
// documents this object sees.
void TypedValues::Begin(const de4reader::DocumentInfo &info) {
  de4reader::DocumentInfo typed = info;
  const std::size_t n = info.fields.size();
  path_ = info.path;
  names_.clear();
  plans_.assign(n, Plan::Keep);
  encodings_.assign(n, NumberEncoding::IeeeDouble);
  dateSettings_.assign(n, options_.dates);
  notADate_.assign(n, std::string());
  columnMisfits_.assign(n, 0);
  lastWhy_.assign(n, std::string());
  for (std::size_t i = 0; i < n; ++i) {
    de4reader::Field &field = typed.fields[i];
    // Pushed before the check that may skip the column, so that names_ keeps the same indexes as
    // plans_.
    names_.push_back(field.name);
    const ColumnKind kind = options_.KindOf(i);
    // The kinds go by field index, so a document may have a field there that the kind cannot take;
    // that column keeps its plan and its type, whatever the reading says.
    if (kind != ColumnKind::AsFlags && !KindFits(kind, field.type)) continue;
    const ColumnReading reading = i < readings_.size() ? readings_[i] : ColumnReading{};
    switch (reading.as) {
      case ReadAs::Stored: break;
      case ReadAs::Text:
        plans_[i] = Plan::AsText;
        field.type = ValueType::Text;
        break;
      case ReadAs::Date:
        plans_[i] = Plan::Date;
        field.type = ValueType::Date;
        dateSettings_[i] = reading.dates;
        // Built once per column here, so that a misfit in Record costs no string building for its
        // reason.
        notADate_[i] = std::string("is not a date (") + DateOrderName(reading.dates.order) + ")";
        break;
      case ReadAs::Time:
        plans_[i] = Plan::Time;
        field.type = ValueType::Time;
        break;
      case ReadAs::Number:
      case ReadAs::Zero:
        plans_[i] = reading.as == ReadAs::Zero ? Plan::Zero : Plan::Number;
        encodings_[i] = reading.encoding;
        // Of the column's width: a 64-bit integer is written as a double
        // (exact below 2^53, which every plausible one is).
        field.type = field.type == ValueType::Bytes8 ? ValueType::Float64 : ValueType::Float32;
        break;
    }
  }
  // Sized here and never resized in Record, so the views in values_ that point into these buffers
  // stay valid while a record is passed on.
  values_.assign(n, de4reader::ValueView{});
  dates_.assign(n, {});
  numbers_.assign(n, IeeeNumber{});
  texts_.assign(n, std::string());
  next_.Begin(typed);
}

void TypedValues::End(const de4reader::ReadOutcome &outcome) {
  // With 13 misfits in a column, 10 were told as they came and this reports the other 3.
  for (std::size_t i = 0; i < columnMisfits_.size(); ++i)
    if (columnMisfits_[i] > kMisfitsTold)
      observer_.MoreDidNotFit(path_, names_[i], columnMisfits_[i] - kMisfitsTold, lastWhy_[i]);
  next_.End(outcome);
}

// Counts a misfit and then throws under strict, before the record reaches the next sink; otherwise
// the caller passes the value on as missing.
void TypedValues::NotFitting(const de4reader::RecordView &record, std::size_t column,
                             std::string_view value, std::string_view why) {
  ++misfits_;
  const Misfit misfit{path_, record.offset, names_[column], value, why};
  if (options_.strict)
    throw de4reader::Error(
        de4reader::Cause::Failure,
        DescribeMisfit(misfit) +
            de4reader::Mention(de4reader::Words().Name(de4reader::Option::Strict), " (", ")"),
        path_);
  // The count goes up first, so the 10th misfit is still told and the 11th is the first that is
  // only counted.
  if (++columnMisfits_[column] <= kMisfitsTold)
    observer_.DoesNotFit(misfit);
  else if (lastWhy_[column] != why)
    lastWhy_[column] = why;
}

bool TypedValues::Record(const de4reader::RecordView &record) {
  // A record may have fewer or more values than the document has fields; only the columns both
  // have are converted and passed on.
  const std::size_t n = record.values.size() < plans_.size() ? record.values.size() : plans_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const de4reader::ValueView &value = record.values[i];
    de4reader::ValueView &out = values_[i];
    out = value;
    if (value.kind == ValueKind::Text) {
      if (options_.trim || options_.blankNull) {
        std::string_view text = value.text;
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (options_.blankNull && text.empty()) {
          out = de4reader::ValueView{};
          // Skips the plan as well, so a blank text in a date or time column becomes missing
          // without counting as a misfit.
          continue;
        }
        if (options_.trim) out.text = text;
      }
    }
    switch (plans_[i]) {
      case Plan::Keep: break;
      case Plan::AsText:
        if (value.kind == ValueKind::Bytes) {
          std::string &text = texts_[i];
          // Two hex digits per byte: 8 stored bytes become a text of 16 characters.
          text.resize(2 * value.bytes.size());
          de4reader::WriteHex(value.bytes, text.data());
          out.text = text;
          out.bytes = {};
          out.kind = ValueKind::Text;
        } else if (value.kind == ValueKind::Integer) {
          texts_[i] = std::to_string(value.integer);
          out.text = texts_[i];
          out.kind = ValueKind::Text;
        }
        break;
      case Plan::Date:
        if (value.kind != ValueKind::Text) break;
        // Takes the text as it came in, not the trimmed one in out.text.
        switch (DateToIso(value.text, dateSettings_[i], dates_[i].text)) {
          case Fit::Ok:
            out.kind = ValueKind::Date;
            out.text = std::string_view(dates_[i].text, kIsoDateLength);
            break;
          case Fit::Missing: out = de4reader::ValueView{}; break;
          case Fit::DoesNotFit:
            out = de4reader::ValueView{};
            // Reports value.text, since out has just been cleared.
            NotFitting(record, i, value.text, notADate_[i]);
            break;
        }
        break;
      case Plan::Time:
        if (value.kind != ValueKind::Text) break;
        switch (CheckTime(value.text)) {
          // The text is already in its final form, so only the kind changes.
          case Fit::Ok: out.kind = ValueKind::Time; break;
          case Fit::Missing: out = de4reader::ValueView{}; break;
          case Fit::DoesNotFit:
            out = de4reader::ValueView{};
            NotFitting(record, i, value.text, "is not a time of day");
            break;
        }
        break;
      case Plan::Zero:
        if (value.kind != ValueKind::Bytes) break;
        out.kind = ValueKind::Real;
        // A view of a string literal, which needs no per-column buffer.
        out.text = "0";
        out.real = 0;
        out.bytes = {};
        break;
      case Plan::Number: {
        if (value.kind != ValueKind::Bytes) break;
        IeeeNumber &number = numbers_[i];
        const Fit fit = DecodeStoredNumber(encodings_[i], value.bytes.data(), value.bytes.size(),
                                           target_.nonFinite, &number);
        if (fit == Fit::Ok) {
          out.kind = ValueKind::Real;
          out.text = number.view();
          out.real = number.value;
          out.bytes = {};
        } else {
          // NaN or an infinity the output cannot hold.
          out = de4reader::ValueView{};
          std::string why(number.view());
          why.append(" has no place in ").append(target_.name);
          // The value is left empty because it was stored bytes; the reason carries the number's
          // own text and the output's name.
          NotFitting(record, i, {}, why);
        }
        break;
      }
    }
  }
  de4reader::RecordView typed = record;
  // The next sink must use or copy these values before it returns, because the next record
  // overwrites the same buffers.
  typed.values = std::span<const de4reader::ValueView>(values_.data(), n);
  return next_.Record(typed);
}

}  // namespace de4reader
