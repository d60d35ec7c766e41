// de4's command line, read by the option table (option_table.h) and the
// table of commands (command.h).
#ifndef DE4_CLI_COMMAND_LINE_H
#define DE4_CLI_COMMAND_LINE_H

#include <string>
#include <vector>

#include "options.h"

namespace de4cli {

// Throws CliError (usage) for a command line de4 cannot follow.
Options ParseCommandLine(const std::vector<std::string> &arguments);

// The help text of `command` (null: de4 as a whole).
std::string HelpText(const CommandSpec *command);

}  // namespace de4cli

#endif
