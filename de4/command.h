// de4's commands.  Each lives in a file of its own (de4/commands/NAME.cpp)
// with its usage and its run function; commands.cpp lists them.
#ifndef DE4_CLI_COMMAND_H
#define DE4_CLI_COMMAND_H

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>

#include "options.h"
#include "reader/filter_entries.h"
#include "reader/text_decoder.h"

namespace de4cli {

struct SharedOutput;  // export_run.h
struct HeldOutput;    // export_run.h

// What every command runs with: the filter and the decoder of the texts
// (each form reads with a copy of its own), and the output that several
// forms share, when there is one.  While forms run at once: where a form's
// output file waits to be put in place, and the flag that calls reading
// off.
struct RunContext {
  const de4reader::FilterEntries &filter;
  const de4reader::TextDecoder &decoder;
  SharedOutput *shared = nullptr;
  HeldOutput *held = nullptr;
  const std::atomic<bool> *cancel = nullptr;
};

struct CommandSpec {
  Command command;
  const char *name;
  const char *synopsis;  // "csv PATH... [-o OUT]"
  const char *summary;   // one line of the help, without the full stop
  // Reads every form into its one output itself (sqlite, sql, list); the
  // others run once per form.
  bool oneOutput;
  bool needsOutput;      // -o is required
  const char *outputName;  // what -o names, for the messages ("OUT.db")
  // The name of an output whose texts must be UTF-8 ("JSON"), which
  // --encoding raw cannot give; null when raw bytes are fine.
  const char *(*utf8Output)(const Options &options);
  // Runs the command; returns the exit code, throws CliError or
  // de4reader::Error.
  int (*run)(const Options &options, RunContext &context);
};

// One in each file of de4/commands.
extern const CommandSpec kListCommand, kInfoCommand, kFieldsCommand, kShowCommand, kCsvCommand,
    kTsvCommand, kJsonCommand, kSqliteCommand, kSqlCommand, kEncodingsCommand;

// Every command, in the order the help lists them.
std::span<const CommandSpec *const> Commands();
// Null when `name` is no command.
const CommandSpec *FindCommand(std::string_view name);
const CommandSpec &SpecOf(Command command);

// A set of commands: the ones an option serves.
using CommandSet = uint32_t;
constexpr CommandSet SetOf(Command command) { return 1u << static_cast<unsigned>(command); }
constexpr CommandSet SetOf(std::initializer_list<Command> commands) {
  CommandSet set = 0;
  for (Command c : commands) set |= SetOf(c);
  return set;
}
constexpr bool Serves(CommandSet set, Command command) { return (set & SetOf(command)) != 0; }

}  // namespace de4cli

#endif
