// The one line on stderr that tells how a form's values are read, said
// once per form before its output is written (not with -q):
//   de4: CUSTOMER.DBS: texts cp866 (score 99; close: cp737 89); SINCE dates
//   day first (dmy), pivot 30; BALANCE numbers (IEEE double); CODE kept as
//   stored (no form fits)
// Each part tells a choice de4 made itself: the code page of the texts,
// then the columns as the survey had them read, in the order of the
// columns.  What the command line named is not repeated, and a form with
// nothing chosen gets no line.  Each column kept as stored then gets a
// line of its own: why, and how to have it read all the same.
#ifndef DE4_CLI_FORM_CHOICES_H
#define DE4_CLI_FORM_CHOICES_H

#include <string>
#include <vector>

#include "reader/column_readings.h"
#include "reader/encoding_choice.h"
#include "reader/records.h"

namespace de4cli {

struct FormChoices {
  // The code page of the texts; null or named: not said.
  const de4reader::EncodingChoice *encoding = nullptr;
  // The chosen columns as the export writes them, and how each is read
  // (by column); null: not said (a command whose output tells them).
  const std::vector<de4reader::Field> *fields = nullptr;
  const std::vector<de4reader::ColumnReading> *readings = nullptr;
};

void ReportFormChoices(const std::string &path, const FormChoices &choices, bool quiet);

}  // namespace de4cli

#endif
