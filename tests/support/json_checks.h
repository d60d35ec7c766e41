// The JSON outputs parsed back and held against what their writer was
// handed: an array of objects, or one object a line, each keyed by the
// column names, value for value.  A fault is Broken.
#ifndef DE4_TESTS_SUPPORT_JSON_CHECKS_H
#define DE4_TESTS_SUPPORT_JSON_CHECKS_H

#include <string>

#include "support/kept_records.h"

namespace de4test {

void CheckJson(const std::string &text, const Capture &read, bool lines);

}  // namespace de4test

#endif
