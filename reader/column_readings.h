// How each column of an export is read, as the survey and the options
// decided (value_survey.h), for the typed values that read it so and for
// the hosts that say what was chosen.
#ifndef DE4_READER_COLUMN_READINGS_H
#define DE4_READER_COLUMN_READINGS_H

#include <cstdint>
#include <string>

#include "reader/date_order_survey.h"
#include "reader/number_form_survey.h"
#include "reader/records.h"
#include "reader/stored_numbers.h"
#include "reader/typed_values.h"

namespace de4reader {

// How a column is read, as decided.
enum class ReadAs : uint8_t {
  Stored,  // the value as the filter gives it
  Text,    // an integer or stored bytes written as a text (--type NAME=text)
  Date,    // ISO dates in `dates`
  Time,    // times of day
  Number,  // stored number bytes read in `encoding`
  Zero,    // stored number bytes that read 0 in every form: the number 0
};

// Why a column is read as it is: what says so on stderr.
enum class Decided : uint8_t {
  AsStored,  // as stored: the flags ask for nothing else, or not a column of that kind
  ByFlags,   // --dates iso, --numbers ieee, mbf or int64
  ByType,    // --type
  BySurvey,  // --dates auto, --numbers auto: the values told
};

struct ColumnReading {
  ReadAs as = ReadAs::Stored;
  Decided by = Decided::AsStored;
  DateSettings dates;  // Date: the order and pivot read in
  // Date, by the survey or by --type: the orders the values fit (more than
  // one: a tie, broken as `tieBreak` says).
  DateOrders fits = 0;
  TieBreak tieBreak = TieBreak::Default;
  NumberEncoding encoding = NumberEncoding::IeeeDouble;  // Number
  // As stored by the survey although the column holds dates or times (a
  // value fits no order, or is no time) or stored numbers (no form fits,
  // or more than one): the finding names the misfit or the forms close.
  bool keptAsStored = false;
  DateColumnFinding dateFinding;
  NumberFormFinding numberFinding;
};

// How a column reads, in the words of `fields` and of Python's read_as:
// "text", "integer", "number", "date", "time", "stored", or "unknown" for
// a column only the values could type when no survey could be made
// (`surveyed` false: no data file); with the form of a number and the
// order of a date.
struct ReadingWords {
  const char *readAs = "stored";
  const char *numberForm = nullptr;  // "IEEE double", ...
  const char *dateOrder = nullptr;   // "dmy", ...
};
ReadingWords DescribeReading(const Field &field, const ColumnReading &reading, bool surveyed);
// "number (IEEE double)", "date (dmy)", "text".
std::string ReadingText(const ReadingWords &words);

}  // namespace de4reader

#endif
