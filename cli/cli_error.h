// The one way a command fails: a message for stderr and the exit code that
// tells scripts what went wrong.
#ifndef DE4_CLI_CLI_ERROR_H
#define DE4_CLI_CLI_ERROR_H

#include <stdexcept>
#include <string>

namespace de4cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,        // a file or the filter could not be used
  kExitUsage = 2,          // bad command line
  kExitNotDataEase = 3,    // VwStreamOpen -3
  kExitDamaged = 4,        // VwStreamOpen -2
  kExitNoDataFile = 5,     // VwStreamOpen -5
  kExitIncomplete = 6,     // output written, but the read stopped early
};

class CliError : public std::runtime_error {
 public:
  CliError(int exitCode, const std::string &message)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

}  // namespace de4cli

#endif
