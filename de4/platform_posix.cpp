/*
 * Arguments are passed on as the bytes given and the stream guard has nothing to do; only the
 * terminal test asks the system anything.
 */
#include <unistd.h>

#include "platform.h"

namespace de4cli {

std::vector<std::string> ProgramArguments(int argc, char **argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::optional<int> RunFromExplorer(const std::vector<std::string> &, const char *) {
  return std::nullopt;
}

}  // namespace de4cli
