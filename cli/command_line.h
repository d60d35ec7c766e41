// de4's command line.
#ifndef DE4_CLI_COMMAND_LINE_H
#define DE4_CLI_COMMAND_LINE_H

#include <optional>
#include <string>
#include <vector>

namespace de4cli {

enum class Command { Fields, Show, Csv, Json, Sqlite, Help };

struct Options {
  Command command = Command::Help;
  std::string input;                 // the definition file
  std::optional<std::string> output;  // -o
  std::optional<std::string> filterPath;  // --filter
  std::string encoding;              // --encoding, default cp437
};

// Throws CliError (usage) for a command line de4 cannot follow.
Options ParseCommandLine(const std::vector<std::string> &arguments);

extern const char kUsage[];

}  // namespace de4cli

#endif
