// What a platform provides de4: everything de4 does differently on POSIX
// systems and on Windows is declared here, and nowhere else in de4 does the
// code ask which platform it is built for.  Each platform defines it in its
// files: platform_posix.cpp, signals_posix.cpp and commands/sqlite_posix.cpp;
// platform_windows.cpp, explorer_windows.cpp, signals_windows.cpp and
// commands/sqlite_windows.cpp (CMakeLists.txt builds a file named *_posix or
// *_windows on its platform only).
#ifndef DE4_CLI_PLATFORM_H
#define DE4_CLI_PLATFORM_H

#include <optional>
#include <string>
#include <vector>

namespace de4cli {

struct Options;     // options.h
struct RunContext;  // command.h

// The arguments after the program's name, in UTF-8 (on Windows from the
// wide command line, whatever the code page).
std::vector<std::string> ProgramArguments(int argc, char **argv);

// Sets up stdout and stderr for the run and puts them back at the end: on
// Windows both write bytes as they are (binary mode), and a stream that is
// a console shows its UTF-8 as characters.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams &) = delete;
  StandardStreams &operator=(const StandardStreams &) = delete;
};

// True when stderr is a terminal (a console), where progress is shown.
bool StderrIsTerminal();
// True when stdout is a terminal (a console), which a workbook is not for.
bool StdoutIsTerminal();

// Windows, started from Explorer in a console of its own with no arguments
// or only existing paths: shows the usage, or writes a workbook of each
// form, then waits for a key; the exit code.  Nothing otherwise (and elsewhere).
std::optional<int> RunFromExplorer(const std::vector<std::string> &arguments, const char *argv0);

// How de4 ends on a signal (POSIX) or a console's Ctrl-C, Ctrl-Break or
// closing (Windows): the named temporary output file is removed and the
// progress line ended, then the program ends as the signal would.  On
// POSIX systems a signal the caller ignores (nohup, a background job) stays
// ignored, and SIGXFSZ is ignored, so that a file-size limit fails the
// write (EFBIG) and de4 ends with a message and nothing left behind.
void HandleSignals();
// Whether a progress line without its line break stands on stderr.
void NoteProgressLineOpen(bool open);

// The cores this process may run on (taskset, a container's share, the
// process's affinity on Windows), as nproc counts them; none when the
// system does not tell.
std::optional<unsigned> AllowedCores();

// Where the filter module is looked for after the directory de4 sits in
// (`here`, empty when unknown): on POSIX systems the library directory of
// the install that de4 sits in, wherever it was moved, then the one it was
// built for; none on Windows, where the module goes beside de4.exe only.
std::vector<std::string> InstallLibraryDirectories(const std::string &here);

// What joins a name onto `directory` as the command line wrote it: nothing
// when it ends in a separator (or, on Windows, a drive's colon), else on
// Windows \ when it holds one, and / otherwise, as on POSIX systems, so
// that the names de4 shows are alike everywhere.
const char *SeparatorAfter(const std::string &directory);

// The help of --encoding (the code pages the build knows: iconv's, or on
// Windows those of the tables) and of --filter (where the module is looked
// for).
extern const char *const kEncodingHelp;
extern const char *const kFilterHelp;

// de4 sqlite (commands/sqlite.cpp) as the build has it: on POSIX systems it
// writes the tables; Windows builds have no SQLite, and there it says what
// does the same and ends as a bad command line does.
struct SqliteBuild {
  const char *summary;  // the help's line
  bool needsOutput;     // -o is required
  int (*run)(const Options &options, RunContext &context);
};
extern const SqliteBuild kSqliteBuild;

}  // namespace de4cli

#endif
