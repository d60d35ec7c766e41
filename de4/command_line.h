// de4's command line.
#ifndef DE4_CLI_COMMAND_LINE_H
#define DE4_CLI_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace de4cli {

enum class Command { None, Info, Fields, Show, Csv, Tsv, Json, Sqlite, Sql };

struct Options {
  Command command = Command::None;
  std::vector<std::string> inputs;        // the definition files
  std::optional<std::string> output;      // -o
  std::optional<std::string> filterPath;  // --filter
  std::string encoding;                   // --encoding, default cp437
  bool json = false;                      // fields --json
  bool lines = false;                     // json --lines
  char delimiter = ',';                   // csv --delimiter
  bool noHeader = false;                  // csv, tsv --no-header
  std::optional<std::string> nullText;    // csv --null
  std::optional<std::string> table;       // sqlite --table
  bool replace = false;                   // sqlite --replace
  std::optional<uint64_t> limit;          // --limit
  std::optional<std::string> columns;     // --columns
  bool skipDamaged = false;               // --skip-damaged
  bool postgresql = true;                 // sql --dialect postgresql|sqlite
  bool schemaOnly = false;                // sql --schema-only
  bool dataOnly = false;                  // sql --data-only
  // Typed values, for every command that writes records.
  bool isoDates = false;                  // --dates iso
  std::string dateOrder = "mdy";          // --date-order mdy|dmy|ymd
  int centuryPivot = 30;                  // --century-pivot NN
  bool ieeeNumbers = false;               // --numbers ieee
  bool strict = false;                    // --strict
  bool quiet = false;                     // -q
  bool help = false;                      // -h (of the command, if one is given)
  bool version = false;                   // --version
};

// Throws CliError (usage) for a command line de4 cannot follow.
Options ParseCommandLine(const std::vector<std::string> &arguments);

// The help text of `command` (Command::None: de4 as a whole).
std::string HelpText(Command command);

}  // namespace de4cli

#endif
