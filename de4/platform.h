// What de4 does differently on Windows and on POSIX systems: its arguments,
// its standard streams and whether stderr shows progress.
#ifndef DE4_CLI_PLATFORM_H
#define DE4_CLI_PLATFORM_H

#include <optional>
#include <string>
#include <vector>

namespace de4cli {

// The arguments after the program's name, in UTF-8 (on Windows from the
// wide command line, whatever the code page).
std::vector<std::string> ProgramArguments(int argc, char **argv);

// Sets up stdout and stderr for the run and puts them back at the end: on
// Windows both write bytes as they are (binary mode), and a stream that is
// a console shows its UTF-8 as characters.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams &) = delete;
  StandardStreams &operator=(const StandardStreams &) = delete;
};

// True when stderr is a terminal (a console), where progress is shown.
bool StderrIsTerminal();

// Windows, started from Explorer in a console of its own with no arguments
// or only existing paths: shows the usage, or exports the paths as CSV,
// then waits for a key; the exit code.  Nothing otherwise (and elsewhere).
std::optional<int> RunFromExplorer(const std::vector<std::string> &arguments, const char *argv0);

}  // namespace de4cli

#endif
