// The one way a command fails: a message for stderr and the exit code that
// tells scripts what went wrong.
#ifndef DE4_CLI_CLI_ERROR_H
#define DE4_CLI_CLI_ERROR_H

#include <stdexcept>
#include <string>

#include "reader/reader_error.h"

namespace de4cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,      // a file or the filter could not be used
  kExitUsage = 2,        // bad command line
  kExitNotDataEase = 3,  // VwStreamOpen -3
  kExitDamaged = 4,      // VwStreamOpen -2
  kExitNoDataFile = 5,   // VwStreamOpen -5
  kExitIncomplete = 6,   // output written, but records were missed
};

class CliError : public std::runtime_error {
 public:
  CliError(int exitCode, const std::string &message)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// A command line de4 cannot follow.
[[noreturn]] inline void Usage(const std::string &message) {
  throw CliError(kExitUsage, message + " (de4 --help tells more)");
}

inline int ExitCodeOf(de4reader::Cause cause) {
  switch (cause) {
    case de4reader::Cause::Failure: return kExitFailure;
    case de4reader::Cause::Usage: return kExitUsage;
    case de4reader::Cause::NotDataEase: return kExitNotDataEase;
    case de4reader::Cause::DamagedDefinition: return kExitDamaged;
    case de4reader::Cause::NoDataFile: return kExitNoDataFile;
  }
  return kExitFailure;
}

}  // namespace de4cli

#endif
