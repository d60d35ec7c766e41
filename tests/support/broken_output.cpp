/*
 * Prints a printf-style reason to stderr, unbuffered by default, so the line is out before abort
 * ends the process.
 */
#include "support/broken_output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace de4test {

void Broken(const char *format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::fprintf(stderr, "de4 fuzz: ");
  std::vfprintf(stderr, format, arguments);
  std::fprintf(stderr, "\n");
  va_end(arguments);
  std::abort();
}

}  // namespace de4test
