// de4 sqlite on Windows (platform.h), which is built without SQLite: the
// command is there, says what does the same, and ends as a bad command line
// does.
#include <string>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/platform.h"

namespace de4cli {

namespace {

// A name as the command prompt takes it: quoted when it holds a space.
std::string Quoted(const std::string &name) {
  if (name.find_first_of(" &()^;,") == std::string::npos) return name;
  std::string quoted(1, '"');
  quoted.append(name).push_back('"');
  return quoted;
}

int RunSqlite(const Options &options, RunContext &) {
  std::string message = "this de4 is built without SQLite; de4 sql --dialect sqlite";
  for (const std::string &input : options.inputs) message.append(" ").append(Quoted(input));
  message.append(" | sqlite3 ").append(Quoted(options.output.value_or("new.db")));
  message.append(" does the same");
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
