// One input is a packed document: the host behaviour, the definition file
// and the data file (layout in tests/support/document_driver.h).  Besides
// the sanitizers, every broken promise to the host is a crash.
#include <cstdio>
#include <cstdlib>

#include "support/document_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size) {
  de4test::DriveReport report = de4test::DriveDocument(input, size);
  if (!report.problems.empty()) {
    for (const std::string &problem : report.problems)
      std::fprintf(stderr, "de4 fuzz: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
