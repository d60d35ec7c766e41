// de4 sqlite on Windows, which is built without SQLite: the command is
// there, says what does the same, and ends as a bad command line does.
#include "de4/cli_error.h"
#include "de4/export_run.h"

namespace de4cli {

namespace {

int RunSqlite(const Options &, RunContext &) {
  throw CliError(kExitUsage,
                 "this de4 is built without SQLite; de4 sql --dialect sqlite FILE.DBS | "
                 "sqlite3 new.db does the same");
}

}  // namespace

const CommandSpec kSqliteCommand = {
    .command = Command::Sqlite,
    .name = "sqlite",
    .synopsis = "sqlite FILE.DBS [MORE.DBS ...] -o OUT.db",
    .summary = "not in this build: de4 sql --dialect sqlite FILE.DBS | sqlite3 OUT.db",
    .manyInputs = true,
    // Not required here, so that the command says what to do instead.
    .needsOutput = false,
    .outputName = "OUT.db",
    .utf8Output = [](const Options &) -> const char * { return "SQLite"; },
    .run = RunSqlite,
};

}  // namespace de4cli
