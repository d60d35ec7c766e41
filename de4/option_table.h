// Every option of de4, once: its names, its value, its default, its help
// and which commands take it.  The parser (command_line.cpp) and the help
// texts are made from this table, and the man page is checked against the
// help, so a new option is one more row (and, when it is a command's own,
// its name in the records of the commands that take it).
#ifndef DE4_CLI_OPTION_TABLE_H
#define DE4_CLI_OPTION_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "reader/option_words.h"

namespace de4cli {

// Which commands take an option.
enum class TakenBy : uint8_t {
  Program,       // none: it is de4's own (--version)
  EveryCommand,  // -o, --encoding, ...
  ValueWriters,  // the commands that write typed values (CommandSpec::writesValues)
  ItsCommands,   // the commands whose record names it (CommandSpec::options)
};

struct OptionSpec {
  const char *names;  // as CLI11 takes them: "-o,--output"
  const char *value;  // the value's name in the help ("OUT"); null for a flag
  // What holds when the option is not given, for the help ("{default}"
  // in `help` stands for it); empty when there is nothing to say.
  std::string defaultValue;
  // The help's lines, '\n' between them, as --help shows them beside the
  // names.
  std::string help;
  TakenBy takenBy;
  // Listed by the help of its commands only, not by de4's own.
  bool ofCommand;
  // Takes the value ("" for a flag) into `options`; throws CliError
  // (usage) for a value de4 cannot use.
  void (*apply)(const std::string &value, Options &options);
  // May be given more than once; `apply` takes each value in turn.
  bool repeatable = false;
  // The library's option it is, when the reader's and the writers'
  // messages name it (option_words.h): they then name it as this row does.
  std::optional<de4reader::Option> libraryOption = std::nullopt;
};

// In the order the help lists them: a command's own options first.
const std::vector<OptionSpec> &OptionTable();

// The name messages use: the long one ("--output").
std::string LongName(const OptionSpec &option);

// The option's lines of a help text: the names and the value, then the help.
std::string HelpLines(const OptionSpec &option);

}  // namespace de4cli

#endif
