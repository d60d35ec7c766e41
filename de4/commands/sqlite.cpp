// de4 sqlite: one table per file in an SQLite database (-o), named after
// it.  What the command does is the platform's (platform.h): POSIX systems
// write the database (sqlite_posix.cpp); Windows builds, which have no
// SQLite, say what does the same (sqlite_windows.cpp).
#include "de4/command.h"
#include "de4/platform.h"

namespace de4cli {

// Registered in de4/commands.cpp.
extern const CommandSpec kSqliteCommand = {
    .name = "sqlite",
    .synopsis = "sqlite PATH... -o OUT.db",
    .summary = kSqliteBuild.summary,
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--table", "--replace",
                "--busy-timeout"},
    .names = de4reader::NameStyle::Snake,
    .oneOutput = true,
    .blockPerForm = false,
    .extension = nullptr,
    .needsOutput = kSqliteBuild.needsOutput,
    .outputName = "OUT.db",
    .utf8Output = [](const Options &) -> const char * { return "SQLite"; },
    .handOff = true,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = [](const Options &options,
              RunContext &context) { return kSqliteBuild.run(options, context); },
};

}  // namespace de4cli
