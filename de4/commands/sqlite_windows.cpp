// de4 sqlite on Windows (platform.h), which is built without SQLite: the
// command is there, says what does the same, and ends as a bad command line
// does.
#include <string>
#include <vector>

#include "de4/cli_error.h"
#include "de4/command.h"
#include "de4/export_run.h"
#include "de4/option_table.h"
#include "de4/platform.h"

namespace de4cli {

namespace {

// An argument as the command prompt and the C runtime give it back: quoted
// when it is empty or holds a space or a character the prompt acts on, a
// quote inside escaped, and the backslashes before a quote doubled.
std::string Quoted(const std::string &argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"&()^;,|<>") == std::string::npos)
    return argument;
  std::string quoted(1, '"');
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string> &names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The user's own command line in other words: the options that de4 sql
// takes too go to it, the database and --busy-timeout to the sqlite3 shell,
// and the others are named as left out.
int RunSqlite(const Options &options, RunContext &) {
  const CommandSpec &sql = *FindCommand("sql");
  std::string dump = "de4 sql --dialect sqlite";
  for (const std::string &input : options.inputs) dump += " " + Quoted(input);
  std::string shell = "sqlite3";
  std::vector<std::string> leftOut;
  for (const GivenOption &given : options.given) {
    const std::string name = LongName(*given.option);
    if (name == "--output") continue;
    if (name == "--busy-timeout") {
      shell += " -cmd " + Quoted(".timeout " + given.value);
    } else if (Takes(sql, *given.option)) {
      dump += " " + name;
      if (given.option->value != nullptr) dump += " " + Quoted(given.value);
    } else {
      leftOut.push_back(name);
    }
  }
  std::string message = "this de4 is built without SQLite; " + dump + " | " + shell + " " +
                        Quoted(options.output.value_or("new.db")) + " does the same";
  if (!leftOut.empty()) message += ", but for " + Listed(leftOut) + ", which de4 sql does not take";
  throw CliError(kExitUsage, message);
}

}  // namespace

// Constant: the record (sqlite.cpp), made at start-up, reads it.
constinit const SqliteBuild kSqliteBuild = {
    .summary = "not in this build: de4 sql --dialect sqlite PATH... | sqlite3 OUT.db",
    // Not required here, so that the command says what to do instead.
    .needsOutput = false,
    .run = RunSqlite,
};

}  // namespace de4cli
