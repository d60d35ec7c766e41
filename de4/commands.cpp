/*
 * Keeps the table of command specs and looks one up by name or by Command value.
 */
#include "command.h"

namespace de4cli {

namespace {

constexpr const CommandSpec *kCommands[] = {
    &kListCommand, &kInfoCommand,  &kFieldsCommand, &kShowCommand,   &kCsvCommand,
    &kTsvCommand,  &kJsonCommand,  &kSqliteCommand, &kSqlCommand,    &kEncodingsCommand,
};

}  // namespace

std::span<const CommandSpec *const> Commands() { return kCommands; }

const CommandSpec *FindCommand(std::string_view name) {
  for (const CommandSpec *c : kCommands)
    if (name == c->name) return c;
  return nullptr;
}

// A value no spec carries, such as Command::None, gets the first entry, that of list.
const CommandSpec &SpecOf(Command command) {
  for (const CommandSpec *c : kCommands)
    if (c->command == command) return *c;
  return *kCommands[0];
}

}  // namespace de4cli
