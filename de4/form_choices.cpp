/*
 * Puts into words how the survey decided to read a form's columns. ReportFormChoices collects two
 * lists: short parts, joined with "; " into the form's one line, and details, printed after it on
 * lines of their own. ReadingParts fills both column by column, sending raw byte columns to the
 * number wording and the others to the date and time wording. A column kept as stored adds to both
 * lists, while one that was read adds a part at most.
 */
#include "form_choices.h"

#include <bit>

#include "encoding_report.h"
#include "messages.h"
#include "reader/printable_text.h"

namespace de4cli {

namespace {

// The switch names each order it knows; the "?" after it keeps the function returning a string for
// a value outside the enumeration.
const char *OrderWords(de4reader::DateOrder order) {
  switch (order) {
    case de4reader::DateOrder::Mdy: return "month first";
    case de4reader::DateOrder::Dmy: return "day first";
    case de4reader::DateOrder::Ymd: return "year first";
  }
  return "?";
}

// "mdy and dmy", "mdy, dmy and ymd".
std::string OrdersListed(de4reader::DateOrders orders) {
  // There is room for the three orders there are. OrdersIn fills the array from the front and
  // returns how many it set, and only those are read.
  de4reader::DateOrder in[3];
  const std::size_t count = de4reader::OrdersIn(orders, in);
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0           ? ""
                        : i + 1 == count ? " and "
                                         : ", ") +
            de4reader::DateOrderName(in[i]);
  return list;
}

// "SINCE dates day first (dmy), pivot 30", with the tie and how it was
// broken when the values fit several orders.
std::string DatePart(const std::string &name, const de4reader::ColumnReading &reading) {
  const de4reader::DateOrder order = reading.dates.order;
  std::string part = name + " dates " + OrderWords(order) + " (" + de4reader::DateOrderName(order);
  // `fits` is a bit set with one bit for each order that suits every value. Two bits or more make
  // a tie, which is then explained; with a single bit the order speaks for itself.
  if (std::popcount(reading.fits) > 1) {
    part += std::string(": every value fits ") + OrdersListed(reading.fits) + "; ";
    switch (reading.tieBreak) {
      case de4reader::TieBreak::Asked: part += "--date-order"; break;
      case de4reader::TieBreak::OtherColumns: part += "as the run's other date columns"; break;
      case de4reader::TieBreak::Default:
        // The default prefers month first. When the tie is between other orders, as dmy and ymd,
        // month first was not available, and the text says that the first of the tied orders was
        // taken.
        part += order == de4reader::DateOrder::Mdy ? "month first by default"
                                                   : "the first of them by default";
        break;
    }
  }
  return part + "), pivot " + std::to_string(reading.dates.centuryPivot);
}

// "IEEE double, MBF double".
std::string EncodingsListed(const de4reader::NumberEncoding *encodings, std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i)
    list += std::string(i == 0 ? "" : ", ") + de4reader::NumberEncodingName(encodings[i]);
  return list;
}

// The number columns the survey left as stored: the part of the form's
// line, and a line of their own with the forms that came close and how to
// read the column in one.
void KeptNumbers(const std::string &path, const std::string &name, const de4reader::Field &field,
                 const de4reader::NumberFormFinding &finding, std::vector<std::string> &parts,
                 std::vector<std::string> &details) {
  // Counts the forms that suit every value. Several of them mean the choice is open, and the user
  // is asked to pick one; otherwise the text goes on to how far the closest forms missed.
  std::size_t fitting = 0;
  for (std::size_t i = 0; i < finding.tallyCount; ++i)
    if (finding.tallies[i].fits()) ++fitting;
  if (fitting > 1) {
    parts.push_back(name + " kept as stored (more than one form fits)");
    details.push_back(path + ": " + name + ": every value makes sense as " +
                      EncodingsListed(finding.close, finding.closeCount) + "; --type \"" + name +
                      "=FORM\" reads the column in one");
    return;
  }
  parts.push_back(name + " kept as stored (no form fits)");
  std::string detail = path + ": " + name + ": no form makes sense of every value";
  if (finding.closeCount > 0) {
    detail += " (close: ";
    // The outer loop follows the list of close forms, so they are told in its order, and the inner
    // one finds the tally that belongs to each. With 95 plausible values, 3 zeros and 2
    // implausible ones, the text is "2 of 100 values not".
    for (std::size_t c = 0; c < finding.closeCount; ++c) {
      for (std::size_t i = 0; i < finding.tallyCount; ++i) {
        const de4reader::EncodingTally &tally = finding.tallies[i];
        if (tally.encoding != finding.close[c]) continue;
        detail += std::string(c == 0 ? "" : "; ") + de4reader::NumberEncodingName(tally.encoding) +
                  ", " + std::to_string(tally.implausible) + " of " +
                  std::to_string(tally.plausible + tally.zeros + tally.implausible) +
                  " values not, the first at byte " + std::to_string(tally.firstImplausibleRecord);
      }
    }
    detail += ")";
  }
  // An int64 needs eight bytes, so it is offered for an 8-byte column only; a 4-byte one gets the
  // two floating-point forms.
  detail += "; --type \"" + name + "=FORM\" reads the column in one (" +
            (field.type == de4reader::ValueType::Bytes8 ? "ieee, mbf or int64" : "ieee or mbf") +
            "), the values as that form reads them";
  details.push_back(detail);
}

// The parts the survey's readings add to the line (`fields` and `readings`
// by column, as the export writes them), and a line of their own for each
// column kept as stored: for dates or times its first misfit and how to
// have it read all the same, for numbers the forms that came close.
void ReadingParts(const std::string &path, const std::vector<de4reader::Field> &fields,
                  const std::vector<de4reader::ColumnReading> &readings,
                  std::vector<std::string> &parts, std::vector<std::string> &details) {
  // Field i and reading i describe the same column. The loop stops at the shorter list, so neither
  // is read past its end.
  for (std::size_t i = 0; i < fields.size() && i < readings.size(); ++i) {
    const de4reader::ColumnReading &reading = readings[i];
    const std::string name = de4reader::Printable(fields[i].name);
    const bool bytes = fields[i].type == de4reader::ValueType::Bytes8 ||
                       fields[i].type == de4reader::ValueType::Bytes4;
    // A reading settled in another way, such as by the command line, is not a choice of the survey
    // and adds nothing.
    if (reading.by != de4reader::Decided::BySurvey) continue;
    if (bytes) {
      // This is tested before `as`, so a column left as stored is never announced as numbers. A
      // byte column read in a way not listed here is passed over in silence.
      if (reading.keptAsStored)
        KeptNumbers(path, name, fields[i], reading.numberFinding, parts, details);
      else if (reading.as == de4reader::ReadAs::Zero)
        parts.push_back(name + " numbers (every value 0)");
      else if (reading.as == de4reader::ReadAs::Number)
        parts.push_back(name + " numbers (" + de4reader::NumberEncodingName(reading.encoding) +
                        ")");
      continue;
    }
    // As with the numbers, a column kept as stored is dealt with first. The shape of its values
    // decides the wording: those that look like times get the advice for times, and any other
    // shape the advice for dates.
    if (reading.keptAsStored) {
      const de4reader::DateColumnFinding &finding = reading.dateFinding;
      const bool times = finding.shape == de4reader::Shape::Time;
      parts.push_back(name + " kept as stored (" +
                      (times ? "not every value a time of day" : "no date order fits") + ")");
      // The misfit is quoted from the data, so it goes through Printable before it reaches the
      // terminal. The record's byte position lets the user find the value in the file.
      std::string detail = path + ": " + name + ": \"" +
                           de4reader::Printable(std::string(finding.misfit.view())) +
                           "\" (record at byte " + std::to_string(finding.misfit.record) + ") ";
      detail += times ? "is no time of day; --type \"" + name +
                            "=time\" reads the column as times, the values that are none "
                            "written as missing"
                      : "fits no date order that the values before it fit; --type \"" + name +
                            "=date\" with --date-order ORDER reads the column in ORDER, the "
                            "values that do not fit written as missing";
      details.push_back(detail);
    } else if (reading.as == de4reader::ReadAs::Date) {
      parts.push_back(DatePart(name, reading));
    } else if (reading.as == de4reader::ReadAs::Time) {
      parts.push_back(name + " times of day");
    }
  }
}

}  // namespace

void ReportFormChoices(const std::string &path, const FormChoices &choices, bool quiet) {
  // With -q neither the line nor the details are said, so the advice on columns kept as stored is
  // dropped too.
  if (quiet) return;
  std::vector<std::string> parts;
  std::vector<std::string> details;
  if (choices.encoding != nullptr &&
      choices.encoding->basis != de4reader::EncodingChoice::Basis::Named)
    parts.push_back("texts " + ChoiceText(*choices.encoding));
  if (choices.fields != nullptr && choices.readings != nullptr)
    ReadingParts(path, *choices.fields, *choices.readings, parts, details);
  // No detail is lost by returning here, since each detail is added together with a part: without
  // parts there are no details either.
  if (parts.empty()) return;
  std::string line = "de4: " + path + ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) line += (i == 0 ? "" : "; ") + parts[i];
  Say(line + "\n");
  for (const std::string &detail : details) Say("de4: " + detail + "\n");
}

}  // namespace de4cli
