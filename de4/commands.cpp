#include <algorithm>

#include "command.h"
#include "option_table.h"

namespace de4cli {

// The registration table: every command, in the order the help lists
// them.  Each record is defined in its own file, de4/commands/NAME.cpp.
extern const CommandSpec kListCommand, kInfoCommand, kFieldsCommand, kShowCommand, kCsvCommand,
    kTsvCommand, kJsonCommand, kXlsxCommand, kSqliteCommand, kSqlCommand, kEncodingsCommand;

namespace {

// A build without libxlsxwriter (a Windows build that has not made it yet)
// has no xlsx.
constexpr const CommandSpec *kCommands[] = {
    &kListCommand,   &kInfoCommand, &kFieldsCommand,    &kShowCommand,
    &kCsvCommand,    &kTsvCommand,  &kJsonCommand,
#ifdef DE4_XLSX
    &kXlsxCommand,
#endif
    &kSqliteCommand, &kSqlCommand,  &kEncodingsCommand,
};

}  // namespace

std::span<const CommandSpec *const> Commands() { return kCommands; }

const CommandSpec *FindCommand(std::string_view name) {
  for (const CommandSpec *c : kCommands)
    if (name == c->name) return c;
  return nullptr;
}

bool Takes(const CommandSpec &command, const OptionSpec &option) {
  switch (option.takenBy) {
    case TakenBy::Program: return false;
    case TakenBy::EveryCommand: return true;
    case TakenBy::ValueWriters:
      // Or named by a command that writes none but tells how they read.
      if (command.writesValues) return true;
      break;
    case TakenBy::ItsCommands: break;
  }
  return std::find(command.options.begin(), command.options.end(), LongName(option)) !=
         command.options.end();
}

}  // namespace de4cli
