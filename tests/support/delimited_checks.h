// CSV and TSV read back as a program that loads them would, and held
// against what their writer was handed: the header of column names, then
// one row per record, value for value.  A fault is Broken.
#ifndef DE4_TESTS_SUPPORT_DELIMITED_CHECKS_H
#define DE4_TESTS_SUPPORT_DELIMITED_CHECKS_H

#include <string>

#include "support/kept_records.h"

namespace de4test {

// RFC 4180 with CRLF line ends; NULL an empty unquoted field, an empty
// text a quoted one.
void CheckCsv(const std::string &csv, const Capture &read);
// Tab-separated lines with \t \n \r \\ escaped and \N for NULL.
void CheckTsv(const std::string &tsv, const Capture &read);

}  // namespace de4test

#endif
